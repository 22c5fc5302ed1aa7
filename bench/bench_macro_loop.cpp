// Macro loop speed: a For loop doing integer arithmetic and a variable update, run by the macro
// interpreter and, for comparison, the same loop in Lua 5.4 (goal: at least as many iterations per
// second as Lua).
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"
#include "kinds/KindList.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

constexpr int LoopCount = 100000;

// One macro side: a playing scene with the macro analysed once. The general side runs every
// line through the general path (no numeric forms), for comparison.
class TMacroSide {
public:
    TMacroSide(const char* Text, bool General) : FGeneral(General)
    {
        FScene.SetPlaying(true);
        SetMacroFastPaths(!FGeneral);
        FList = ParseMacroText(QString::fromLatin1(Text).replace(u'|', u'\n'));
        AnalyzeMacroList(&FScene, nullptr, FList.get());
        SetMacroFastPaths(true);
    }
    // Runs the macro once; the loop's sum comes back through a scene value.
    double Run()
    {
        SetMacroFastPaths(!FGeneral);
        FList->Execute(nullptr, 0);
        SetMacroFastPaths(true);
        return FScene.GlobalValue1;
    }
    bool Ok() const { return FList != nullptr; }

private:
    bool FGeneral;
    TXQScene FScene;
    std::unique_ptr<TMacroList> FList;
};

// One Lua side: the chunk compiled once, called per run.
class TLuaSide {
public:
    explicit TLuaSide(const char* Text) : FState(luaL_newstate())
    {
        luaL_openlibs(FState);
        FOk = luaL_loadstring(FState, Text) == LUA_OK;
        if (FOk) FChunk = luaL_ref(FState, LUA_REGISTRYINDEX);
    }
    ~TLuaSide() { lua_close(FState); }
    TLuaSide(const TLuaSide&) = delete;
    TLuaSide& operator=(const TLuaSide&) = delete;
    double Run()
    {
        lua_rawgeti(FState, LUA_REGISTRYINDEX, FChunk);
        if (lua_pcall(FState, 0, 1, 0) != LUA_OK) {
            lua_pop(FState, 1);
            return -1;
        }
        const double r = lua_tonumber(FState, -1);
        lua_pop(FState, 1);
        return r;
    }
    bool Ok() const { return FOk; }

private:
    lua_State* FState;
    int FChunk = LUA_NOREF;
    bool FOk = false;
};

struct TPair {
    const char* Name;
    const char* BenchMacro;
    const char* BenchLua;
    const char* Macro;
    const char* Lua;
};

// Each side returns its sum (the first modulo 99991, so that it fits the integer @Value1).
const TPair Pairs[] = {
    {"add", "BM_MacroForAdd", "BM_LuaForAdd",
     "Var $s Number|For $i = 1 to 100000|$s := $s + $i * 2|EndFor|@Value1 := $s % 99991",
     "local s = 0 for i = 1, 100000 do s = s + i * 2 end return s % 99991"},
    {"add and wrap", "BM_MacroForAddIf", "BM_LuaForAddIf",
     "Var $s Number|For $i = 1 to 100000|$s := $s + $i * 2|If $s > 1000000|$s := $s - 1000000|EndIf|EndFor|"
     "@Value1 := $s",
     "local s = 0 for i = 1, 100000 do s = s + i * 2 if s > 1000000 then s = s - 1000000 end end return s"},
};

struct TLoopSides {
    TMacroSide Macro;
    TMacroSide General;
    TLuaSide Lua;
    explicit TLoopSides(const TPair& P) : Macro(P.Macro, false), General(P.Macro, true), Lua(P.Lua) {}
};

TLoopSides& SidesOf(const TPair& P)
{
    static std::vector<std::unique_ptr<TLoopSides>> sides;
    for (size_t i = 0; i < std::size(Pairs); ++i)
        if (&Pairs[i] == &P) {
            if (sides.empty())
                for (const TPair& p : Pairs) sides.push_back(std::make_unique<TLoopSides>(p));
            return *sides[i];
        }
    std::abort();
}

void RegisterBenchmarks()
{
    for (const TPair& p : Pairs) {
        benchmark::RegisterBenchmark(p.BenchMacro, [&p](benchmark::State& state) {
            TMacroSide& side = SidesOf(p).Macro;
            for (auto _ : state) benchmark::DoNotOptimize(side.Run());
            state.SetItemsProcessed(state.iterations() * LoopCount);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(p.BenchLua, [&p](benchmark::State& state) {
            TLuaSide& side = SidesOf(p).Lua;
            for (auto _ : state) benchmark::DoNotOptimize(side.Run());
            state.SetItemsProcessed(state.iterations() * LoopCount);
        })->Unit(benchmark::kMicrosecond);
    }
}

// Seconds per run of Run over N runs.
double TimeOf(const std::function<double()>& Run, int N)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < N; ++i) benchmark::DoNotOptimize(Run());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / N;
}

// Both sides in alternating rounds of about 30 ms, so a busy machine slows both alike; medians.
void PairedRatio(const TPair& P)
{
    TLoopSides& s = SidesOf(P);
    const std::function<double()> macro = [&s] { return s.Macro.Run(); };
    const std::function<double()> lua = [&s] { return s.Lua.Run(); };
    const double m0 = TimeOf(macro, 3), l0 = TimeOf(lua, 3);
    const int nMacro = std::max(3, int(0.03 / std::max(m0, 1e-6)));
    const int nLua = std::max(3, int(0.03 / std::max(l0, 1e-6)));
    std::vector<double> macroRates, luaRates, ratios;
    for (int round = 0; round < 15; ++round) {
        double m, l;
        if (round % 2) {
            l = TimeOf(lua, nLua);
            m = TimeOf(macro, nMacro);
        } else {
            m = TimeOf(macro, nMacro);
            l = TimeOf(lua, nLua);
        }
        macroRates.push_back(LoopCount / m);
        luaRates.push_back(LoopCount / l);
        ratios.push_back(l / m);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double general = LoopCount / TimeOf([&s] { return s.General.Run(); }, std::max(3, nMacro / 8));
    std::printf("%-13s macro %7.1f M it/s   Lua 5.4 %7.1f M it/s   ratio %.2fx (goal >= 1x)   "
                "general path %5.1f M it/s   sums %.0f / %.0f / %.0f\n",
                P.Name, median(macroRates) / 1e6, median(luaRates) / 1e6, median(ratios), general / 1e6,
                s.Macro.Run(), s.General.Run(), s.Lua.Run());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterSceneObjectKinds();
    benchmark::Initialize(&argc, argv);
    for (const TPair& p : Pairs) {
        TLoopSides& s = SidesOf(p);
        if (!s.Macro.Ok() || !s.General.Ok() || !s.Lua.Ok()) {
            std::fprintf(stderr, "%s: the macro or the Lua chunk does not compile\n", p.Name);
            return 1;
        }
    }
    RegisterBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nMacro For loop against Lua 5.4, iterations per second (medians of 15 alternating rounds):\n");
    for (const TPair& p : Pairs) PairedRatio(p);
    benchmark::Shutdown();
    return 0;
}
