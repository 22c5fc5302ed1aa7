// Scene frame costs: one logic step and one draw step over a page of picture objects (a third of
// them outside the view), and reading a scene file of such objects. A frame has 30 ms for both
// scenes.
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

using namespace pimoli;

namespace {

// Times a scene filled by one shared builder. Each benchmark builds its scene before its timed
// loop, so setup stays out of the figures. The logic and draw runs reuse one playing scene, while
// the read run saves the scene to memory once and loads it into a fresh scene on each pass.
constexpr uint8_t BenchStyle = 210;

class TBenchObj : public TXQObjBase {
public:
    TBenchObj() { FStyle = BenchStyle; }
    // The sign flips before each move, so x goes 100, 99, 100 and so on; objects never drift,
    // however many iterations run.
    void Action(TXQDibContext*) override { SetXPos(XPos() + (Step = -Step)); }
    float Step = 1;
};

void Build(TXQScene& Scene, int Objects)
{
    RegisterSceneObjectKind(BenchStyle, SceneObjectKindOf<TBenchObj>("TBenchObj", true));
    Scene.SetDibAttr(640, 400);
    Scene.SetViewTo(640, 400);
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    image->fill(0x80FF8000);
    dib->AssignBitmap(image, true);
    Scene.AddDib(std::move(dib), QString());
    for (int i = 0; i < Objects; ++i) {
        auto* obj = new TBenchObj;
        obj->SetObjName(QStringLiteral("Obj_%1").arg(i));
        obj->SetParent(&Scene);
        obj->SetID(0);
        Scene.AssignDibToObject(obj, 0);
        obj->SetSize(32, 32);
        // x wraps at 960 against a view 640 wide: object 17 lands at 629, object 18 at 666, past
        // the right edge.
        obj->SetPosition(float((i * 37) % 960), float((i * 53) % 400));
        obj->macroOnAction = ParseMacroText(QStringLiteral("Show Obj_1"));
        Scene.AddObject(obj);
    }
    Scene.BeforePlay();
    Scene.SetPlaying(true);
    Scene.SetSceneReady(true);
}

void BM_LogicStep(benchmark::State& State)
{
    TXQScene scene;
    Build(scene, int(State.range(0)));
    TXQDibContext ctx(640, 400);
    for (auto _ : State) scene.DoAction(&ctx);
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_LogicStep)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_DrawStep(benchmark::State& State)
{
    TXQScene scene;
    Build(scene, int(State.range(0)));
    TXQDibContext ctx(640, 400);
    for (auto _ : State) {
        // Clearing is inside the timed loop, so its cost counts towards the draw figure.
        ctx.Clear();
        scene.DoDraw(&ctx);
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_DrawStep)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ReadSceneFile(benchmark::State& State)
{
    TXQScene source;
    Build(source, int(State.range(0)));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    source.SaveToStream(out);
    out.close();
    for (auto _ : State) {
        // Scene construction and destruction are timed along with the load; the new buffer starts
        // reading at byte 0.
        TXQScene scene;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(scene.LoadFromStream(in));
    }
    State.SetBytesProcessed(State.iterations() * bytes.size());
}
BENCHMARK(BM_ReadSceneFile)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform plugin when constructed; a
    // value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt removes its own options from argv first, so the check below doesn't reject them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
