// A small scene, objects, variable lists and user functions for the formula tests.
#pragma once

#include "core/GeneralTypes.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/Formulas.h"
#include "scripting/Macros.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pimoli::formula_test {

// Property ids the tests read.
inline constexpr int idXPos = 5;
inline constexpr int idVisible = 9;

// Properties are keyed by id, and an id that was never put in Props reads as kind 0 through
// TFakeScene::GetObjectValue.
struct TFakeObject : TObject {
    QString Name;
    std::map<int, TFormulaValue> Props;   // answered by GetValue
};

// FindFormulaVar hands out the addresses of the last four fields, so a formula works on the
// variable itself. Add fills the struct by position, so the field order must match its list.
struct TFakeVariable {
    QString Name;
    uint8_t VarType = 0;
    double Value = 0;
    QString StValue;
    TObject* ObjValue = nullptr;
};

class TFakeVariables : public IFormulaVariables {
public:
    // Name has to carry its leading '$', because it is stored as given while Get searches with the
    // '$' in front. A second variable of the same name is stored too, but Get stops at the first.
    TFakeVariable& Add(const QString& Name, uint8_t Type, double Value = 0, const QString& St = {},
                       TObject* Obj = nullptr)
    {
        Items.push_back({Name, Type, Value, St, Obj});
        return Items.back();
    }
    TFakeVariable* Get(QStringView Name)
    {
        // Both spellings search for the same name: "x" and "$x" each become "$x".
        const QString n = Name.startsWith(u'$') ? Name.toString() : u'$' + Name.toString();
        for (TFakeVariable& v : Items)
            if (MacroSameText(v.Name, n)) return &v;
        return nullptr;
    }
    TFormulaVar FindFormulaVar(QStringView Name) override
    {
        TFakeVariable* v = Get(Name);
        if (!v) return {};
        // These pointers outlive later calls of Add, since push_back on a deque does not move the
        // elements already in it.
        return {&v->VarType, &v->Value, &v->StValue, &v->ObjValue};
    }
    std::deque<TFakeVariable> Items;   // stable addresses
};

// A user function: its body gets the call's context and token and fills the result.
struct TFakeProc {
    QString Name;
    uint8_t ReturnType = vkNumber;
    std::function<void(const TProccessInfo&, const TToken&, TFormulaValue&)> Body;
    // Counted by CallUserFunction before the body runs, so a body can already see its own call.
    int Calls = 0;
};

// Evaluates argument Index of a user-function call in the caller's context.
inline TFormulaValue CallArgument(const TProccessInfo& Info, const TToken& Call, int Index)
{
    TFormulaValue v;
    // A call without an argument list, or a null item, leaves the result as constructed. Otherwise
    // GetValue fills the fields in place and returns the kind.
    const TToken* t = Call.ttkChildExpr ? Call.ttkChildExpr->GetItems(Index) : nullptr;
    if (t) v.Kind = t->GetValue(Info, v.Number, v.Text, v.Object);
    return v;
}

// The scene owns its objects and user functions, answers most scene values with constants, and
// records each name it is asked for, so that a test can check both a formula's result and the
// lookups made to get it.
class TFakeScene : public TObject, public IFormulaScene {
public:
    // The object sits behind a unique_ptr, so the returned pointer stays valid while the vector
    // grows, until FreeObject removes it.
    TFakeObject* AddObject(const QString& Name)
    {
        Objects.push_back(std::make_unique<TFakeObject>());
        Objects.back()->Name = Name;
        return Objects.back().get();
    }
    // Destroys the object. Current, Database and variables that hold it keep their old pointer; a
    // pointer the scene does not own changes nothing.
    void FreeObject(TFakeObject* Obj)
    {
        for (size_t i = 0; i < Objects.size(); ++i)
            if (Objects[i].get() == Obj) {
                Objects.erase(Objects.begin() + qsizetype(i));
                // Only a real removal changes the number that ObjectGeneration reports; adding
                // objects leaves it alone.
                ++Generation;
                return;
            }
    }
    // The returned reference stays valid as more functions are added, so a test can keep it and
    // read Calls after evaluating.
    TFakeProc& AddProc(const QString& Name, uint8_t ReturnType,
                       std::function<void(const TProccessInfo&, const TToken&, TFormulaValue&)> Body)
    {
        Procs.push_back(std::make_unique<TFakeProc>());
        TFakeProc& p = *Procs.back();
        p.Name = Name;
        p.ReturnType = ReturnType;
        p.Body = std::move(Body);
        return p;
    }

    TObject* SceneObject() override { return this; }

    // Objects.
    TObject* GetObjectName(const QString& Name) override
    {
        // Recorded before the search, so failed lookups are in the list as well.
        LookedUp << Name;
        for (auto& o : Objects)
            if (MacroSameText(o->Name, Name)) return o.get();
        return nullptr;
    }
    uint32_t ObjectGeneration() override { return Generation; }
    bool ObjectAlive(TObject* Obj) override
    {
        // Compares addresses without touching the object, so the question may be asked about one
        // that was already freed.
        for (auto& o : Objects)
            if (o.get() == Obj) return true;
        return false;
    }
    // Unlike ObjectAlive this inspects the object itself, so it needs null or a live pointer. The
    // scene is a TObject too, but not a scene object.
    bool IsSceneObject(TObject* Obj) override { return dynamic_cast<TFakeObject*>(Obj) != nullptr; }
    TObject* CurrentObj() override { return Current; }
    uint8_t GetObjectValue(TObject* Obj, int Id, double& Value, QString& St, TObject*& RetObj) override
    {
        auto* o = dynamic_cast<TFakeObject*>(Obj);
        if (!o) return 0;
        const auto it = o->Props.find(Id);
        // Kind 0 means no value, and the three outputs are then left untouched.
        if (it == o->Props.end()) return 0;
        Value = it->second.Number;
        St = it->second.Text;
        RetObj = it->second.Object;
        return it->second.Kind;
    }
    uint8_t GetODFFieldInfo(TObject* Obj, const QString& Name, double& Value, QString& St) override
    {
        FieldRequests << Name;
        if (Obj != Database) return 0;
        // The match is exact: "Age" gives the number 7, while "age" gives the text "field age".
        if (Name == u"Age") {
            Value = 7;
            return vkNumber;
        }
        St = QStringLiteral("field ") + Name;
        return vkString;
    }

    // Scene values.
    double GlobalValue(int Index) override { return Index * 11.0; }
    double EventValue1() override { return 1.5; }
    double EventValue2() override { return 2.5; }
    QString EventString() override { return QStringLiteral("event"); }
    QString DataPath() override { return QStringLiteral("/data/"); }
    QString CharacterPath() override { return QStringLiteral("/chars/"); }
    QString ScenePath() override { return QStringLiteral("/scenes/"); }
    // The paired values differ, such as -30 and -40 here or 12 and 13 below, so a formula that
    // reads the wrong one of a pair gets a wrong answer.
    double PositionX() override { return -30; }
    double PositionY() override { return -40; }
    double GraphX() override { return 12; }
    double GraphY() override { return 13; }
    bool ThisIsSubScene() override { return true; }
    int ViewWidth() override { return 640; }
    int ViewHeight() override { return 400; }
    bool EnableSizeX() override { return true; }
    bool EnableSizeY() override { return false; }
    QRect VisibleBounds() override { return QRect(10, 20, 300, 200); }
    bool IsPhone() override { return false; }
    int Width() override { return 1024; }
    int Height() override { return 768; }

    IFormulaVariables* GlobalVarList() override { return &Globals; }
    IFormulaVariables* AppVarList() override { return &Apps; }

    // The result is only a handle: it points to a TFakeProc and must go back to CallUserFunction,
    // which reverses the cast, without being read as a TProcedureInfo. A function whose ReturnType
    // is 0 is not found.
    TProcedureInfo* GetFunc(const QString& Name) override
    {
        FuncLookups << Name;
        for (auto& p : Procs)
            if (MacroSameText(p->Name, Name) && p->ReturnType != 0) return reinterpret_cast<TProcedureInfo*>(p.get());
        return nullptr;
    }
    uint8_t CallUserFunction(TProcedureInfo* Proc, const TProccessInfo& Info, const TToken& Call,
                             double& Value, QString& St, TObject*& Obj) override
    {
        auto* p = reinterpret_cast<TFakeProc*>(Proc);
        ++p->Calls;
        TFormulaValue result;   // the result entry: 0, empty, none
        result.Kind = p->ReturnType;
        p->Body(Info, Call, result);
        Value = result.Number;
        St = result.Text;
        Obj = result.Object;
        // The declared type is returned, so a body that changes the kind of its result has no
        // effect on the caller.
        return p->ReturnType;
    }

    void LogMacroLine(const QString& Text) override { Log << Text; }
    bool MacroDiagnostics() override { return Diagnostics; }

    std::vector<std::unique_ptr<TFakeObject>> Objects;
    std::vector<std::unique_ptr<TFakeProc>> Procs;
    TFakeVariables Globals, Apps;
    TObject* Current = nullptr;
    TObject* Database = nullptr;
    uint32_t Generation = 1;
    bool Diagnostics = false;
    // The scene only appends to these lists, so a test that counts the lookups of one step has to
    // clear them or compare sizes.
    QStringList Log, LookedUp, FuncLookups, FieldRequests;
};

// One compiled, bound and evaluated formula.
struct TResult {
    uint8_t Kind = 0;
    double Number = 0;
    QString Text;
    TObject* Object = nullptr;
};

// Scene, This and Vars may be left out for formulas that need none. Prepare binds the formula to
// the scene before it is evaluated. The formula is gone on return, and Object is a plain pointer
// that the result does not own.
inline TResult Evaluate(const QString& Text, TFakeScene* Scene = nullptr, TObject* This = nullptr,
                        IFormulaVariables* Vars = nullptr)
{
    auto f = ParseFormula(Text);
    f->Prepare(Scene);
    TResult r;
    r.Kind = EvaluateFormula(Scene, This, Vars, f.get(), r.Number, r.Text, r.Object);
    return r;
}

} // namespace pimoli::formula_test
