// The macro interpreter: analysis of a line (compiled parameters, bound target and procedure), the
// run over a list with its flat block state, For loops, Select blocks, the waits, the event
// variables of Execute, user procedure calls and the calls queued by DoThread.
//
// Speed. Macros run every frame in many objects, so a line that only does arithmetic on Number
// variables runs without touching a text: at analysis such a parameter also gets a TNumericProgram
// (numbers, "$" variables, groups and the operators other than '^', compiled for a small
// accumulator machine), and its variables are bound to their items once and kept while nothing
// else ran. Anything else that ran since then (a command, a declaration, a general formula, which
// may call functions) moves the variable epoch on, and the next numeric line binds again. A
// program that meets a variable that is missing or not a Number hands the line to the general
// evaluator, which also does the reporting. A For body made only of such lines (TNumericBlock)
// runs as one instruction stream, loop control included. Both give what the general path gives;
// a test runs random formulas and bodies both ways.
#include "scripting/Macros.h"

#include "scene/Scene.h"
#include "scene/Types.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/Formulas.h"
#include "scripting/PropNames.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/Variables.h"

#include <cmath>
#include <deque>

namespace pimoli {

namespace {

// Property ids of scene values that targets and Select keys use.
constexpr int16_t pnValue1 = 78, pnValue2 = 79, pnValue3 = 80, pnEventValue1 = 81, pnEventValue2 = 89;
constexpr int16_t pnHour = 126, pnMinute = 127, pnSecond = 128, pnMilisecond = 129;
constexpr int16_t pnODFField = 149;
constexpr int16_t pnPositionX = 159, pnPositionY = 160, pnCurrentX = 166, pnCurrentY = 167;
constexpr int16_t pnThisIsSubScene = 182, pnViewWidth = 186, pnViewHeight = 187;
constexpr int16_t pnEnableSizeX = 188, pnEnableSizeY = 189;
constexpr int16_t pnBoundLeft = 386, pnBoundTop = 387, pnBoundRight = 388, pnBoundBottom = 389;
constexpr int16_t pnIsPhone = 392, pnTesting = 399, pnSceneWidth = 412, pnSceneHeight = 413, pnDesigning = 440;

int GCurrentMacroLine = 0;
bool GMacroDiagnostics = false;

bool GFastPaths = true;

// Moves on whenever something ran that may have added, removed or retyped variables.
thread_local uint64_t GVarEpoch = 1;
inline void VariablesMayChange() { ++GVarEpoch; }

thread_local int GRunDepth = 0;
thread_local int GEventNesting = 0;

struct TDepthGuard {
    TDepthGuard() { ++GRunDepth; }
    ~TDepthGuard() { --GRunDepth; }
    bool Ok() const { return GRunDepth <= MaxMacroRunDepth; }
};

// What one run needs besides its line range; For bodies and Select cases share their run's.
struct TMacroRunContext {
    TXQScene* Scene = nullptr;
    TSceneFormulaAdapter* Formulas = nullptr;
    TMacroList* List = nullptr;
    TXQObjBase* Obj = nullptr;
    TVariableList* Vars = nullptr;
    TMacroListWatch* Watch = nullptr;
    bool AllowGlobal = false;   // the scene's OnInit macro may declare scene variables
};

// ---------------------------------------------------------------------------------------------
// Numeric code

// One instruction of the numeric machine: an accumulator, a small stack for groups, variables
// by slot. Expressions and the lines of a numeric For body share one instruction stream.
struct TVmInstr {
    uint8_t Op = 0;
    uint8_t Sub = 0;          // the operator of a general or leaf operation; the kind a Set stores
    uint16_t Slot = 0;        // variable slot (the left one of a leaf operation); loop slot
    uint16_t Slot2 = 0;       // the right variable slot of a leaf operation
    int32_t Jump = 0;         // where a jump goes
    int32_t Line = 0;         // the LineIndex of a statement's line
    double K = 0;             // a constant operand
    TMacroItem* Item = nullptr;   // the line a statement belongs to
    // The variables of Slot and Slot2 (a loop's variable), written in when the code is bound.
    TVariableItem* Var = nullptr;
    TVariableItem* Var2 = nullptr;
};

enum : uint8_t {
    // expressions: an operand into the accumulator, or combined with it (K a constant, V a
    // variable, P the accumulator with the stacked left side); a leaf operation of two simple
    // operands (VK, KV, VV) sets the accumulator at once
    vmLoadK, vmLoadV, vmPush,
    vmAddK, vmAddV, vmAddP, vmSubK, vmSubV, vmSubP, vmMulK, vmMulV, vmMulP, vmDivK, vmDivV, vmDivP,
    vmGenK, vmGenV, vmGenP, vmCmpK, vmCmpV, vmCmpP,
    vmLeafVK, vmLeafKV, vmLeafVV, vmAddVK, vmSubVK, vmMulVK, vmAddVV, vmSubVV, vmMulVV,
    vmEnd,
    // the lines of a numeric body
    vmSet, vmJumpIfFalse, vmJumpIfZero, vmJump, vmBreak, vmForFrom, vmForInit, vmForNext,
    // a comparison and the If or While test on it in one instruction
    vmTestK, vmTestV, vmTestLeafVK, vmTestLeafKV, vmTestLeafVV,
    // the usual end of an accumulating Set ("$s := ... + $s") with the Set in one instruction
    vmAddVSet,
};

enum TVmResult : uint8_t { vmDone, vmBroken, vmNotNumber };

// A running numeric For: the value the loop variable took last and where it stops.
struct TVmLoop {
    double From = 0;
    int64_t K = 0, Last = 0, Step = 1;
    TVariableItem* Var = nullptr;
};

// The general fold's operators on two numbers.
inline double ApplyOperator(uint8_t Op, double L, double R)
{
    constexpr double Tolerance = 0.001;
    switch (Op) {
    case foAdd: return L + R;
    case foSub: return L - R;
    case foMul: return L * R;
    case foDiv: return R != 0 ? L / R : L;
    case foMod: {
        const int64_t a = FormulaRoundInt64(L), b = FormulaRoundInt64(R);
        return b == -1 ? 0 : b != 0 ? double(a % b) : L;
    }
    case foIntDiv: {
        const int64_t a = FormulaRoundInt64(L), b = FormulaRoundInt64(R);
        return b == -1 ? -double(a) : b != 0 ? double(a / b) : L;
    }
    case foAnd: return double(FormulaRoundInt64(L) & FormulaRoundInt64(R));
    case foOr: return double(FormulaRoundInt64(L) | FormulaRoundInt64(R));
    case foXor: return double(FormulaRoundInt64(L) ^ FormulaRoundInt64(R));
    case foNot: return double(~FormulaRoundInt64(R));
    case foGreater: return L - R > Tolerance ? 1 : 0;
    case foLess: return R - L > Tolerance ? 1 : 0;
    case foEqual: return std::fabs(L - R) <= Tolerance ? 1 : 0;
    case foNotEqual: return L != R ? 1 : 0;
    case foGreaterEqual: return R - L > Tolerance ? 0 : 1;
    default: return L - R > Tolerance ? 0 : 1;   // foLessEqual
    }
}

// The operators of a leaf operation, the four arithmetic ones without a call.
inline double Leaf(uint8_t Op, double L, double R)
{
    switch (Op) {
    case foAdd: return L + R;
    case foSub: return L - R;
    case foMul: return L * R;
    default: return ApplyOperator(Op, L, R);
    }
}

// A comparison operator on two numbers: 1 or 0.
inline double Compare(uint8_t Op, double L, double R)
{
    constexpr double Tolerance = 0.001;
    switch (Op) {
    case foGreater: return L - R > Tolerance ? 1 : 0;
    case foLess: return R - L > Tolerance ? 1 : 0;
    case foEqual: return std::fabs(L - R) <= Tolerance ? 1 : 0;
    case foNotEqual: return L != R ? 1 : 0;
    case foGreaterEqual: return R - L > Tolerance ? 0 : 1;
    default: return L - R > Tolerance ? 0 : 1;
    }
}

// Runs Code from its first instruction to vmEnd (the accumulator then is Value) or, in a body,
// to the end of its loop. Checked: a variable read that meets no Number variable stops with
// vmNotNumber; unchecked where every variable was found to be one.
template <bool Checked>
[[gnu::noinline]] TVmResult RunVm(const TVmInstr* Code, TVmLoop* Loops, double& Value);

// Writes the variables found for the slots into the instructions that read or write them.
void BindCode(std::vector<TVmInstr>& Code, const std::vector<TVariableItem*>& Vars,
              const std::vector<TVariableItem*>& LoopVars)
{
    for (TVmInstr& in : Code) {
        switch (in.Op) {
        case vmLoadV: case vmAddV: case vmSubV: case vmMulV: case vmDivV: case vmGenV: case vmCmpV:
        case vmLeafVK: case vmLeafKV: case vmSet: case vmTestV: case vmTestLeafVK: case vmTestLeafKV:
            in.Var = Vars[in.Slot];
            break;
        case vmLeafVV: case vmTestLeafVV: case vmAddVV: case vmSubVV: case vmMulVV: case vmAddVSet:
            in.Var = Vars[in.Slot];
            in.Var2 = Vars[in.Slot2];
            break;
        case vmAddVK: case vmSubVK: case vmMulVK:
            in.Var = Vars[in.Slot];
            break;
        case vmForInit:
            in.Var = LoopVars[in.Slot];
            break;
        default:
            break;
        }
    }
}

// Compiles formulas of numbers, plain "$" variables, groups and every operator but '^' into
// machine instructions. Kinds are known at compile time (a fold becomes boolean at its first
// comparison), so the operands the general fold ignores (a boolean after '+' or after a
// comparison, anything after the last operator) are left out; their variables are still named,
// as the general evaluator reads (and reports) them.
class TNumericCompiler {
public:
    TNumericCompiler(std::vector<TVmInstr>& Code, std::vector<QString>& Names) : FCode(Code), FNames(Names) {}

    // False (with Code left as it was) when the formula has anything else.
    bool Compile(const TFormula* F, uint8_t& Kind)
    {
        const size_t size = FCode.size();
        const size_t names = FNames.size();
        if (F && F->Count() > 0 && Fold(F, 0, 0)) {
            Kind = StaticKind(F);
            return true;
        }
        FCode.resize(size);
        FNames.resize(names);
        return false;
    }

    static uint16_t SlotOf(std::vector<QString>& Names, const QString& Name)
    {
        for (size_t i = 0; i < Names.size(); ++i)
            if (MacroSameText(Names[i], Name)) return uint16_t(i);
        Names.push_back(Name);
        return uint16_t(Names.size() - 1);
    }

private:
    static bool IsComparison(uint8_t Op) { return Op >= foGreater && Op <= foLessEqual; }
    static bool IsConstant(const TToken* T) { return !T->ttkChildExpr && T->ttkType == ttNumber; }
    static bool IsVariable(const TToken* T)
    {
        return !T->ttkChildExpr && T->ttkType == ttName && T->ttkObjStyle == osVariable && T->ttkFunction == 0
            && T->ttkString.startsWith(u'$');
    }
    static bool IsGroup(const TToken* T) { return T->ttkChildExpr && (T->ttkType == ttNumber || T->ttkType == ttName); }

    // The kind the general fold gives F when its variables are Number variables.
    static uint8_t StaticKind(const TFormula* F)
    {
        if (F->Count() == 0) return vkNumber;
        const TToken* first = F->GetItems(0);
        uint8_t kind = IsGroup(first) ? StaticKind(first->ttkChildExpr.get()) : vkNumber;
        for (int j = 1; j < F->Count(); ++j)
            if (IsComparison(F->GetItems(j - 1)->ttkOperator)) kind = vkBoolean;
        return kind;
    }

    // The instruction of a formula operator with its operand form (0 K, 1 V, 2 P).
    static TVmInstr Combined(uint8_t Op, int Form)
    {
        TVmInstr in;
        switch (Op) {
        case foAdd: in.Op = uint8_t(vmAddK + Form); break;
        case foSub: in.Op = uint8_t(vmSubK + Form); break;
        case foMul: in.Op = uint8_t(vmMulK + Form); break;
        case foDiv: in.Op = uint8_t(vmDivK + Form); break;
        default:
            in.Op = uint8_t((IsComparison(Op) ? vmCmpK : vmGenK) + Form);
            in.Sub = Op;
            break;
        }
        return in;
    }

    void EmitOperand(TVmInstr In, const TToken* T)
    {
        if (IsConstant(T)) {
            In.K = T->ttkValue;
        } else {
            ++In.Op;   // the V form follows the K form
            In.Slot = SlotOf(FNames, T->ttkString);
        }
        FCode.push_back(In);
    }

    bool CollectNames(const TToken* T, int Depth)
    {
        if (Depth > MaxFormulaLevels) return false;
        if (IsVariable(T)) {
            SlotOf(FNames, T->ttkString);
            return true;
        }
        if (IsConstant(T)) return true;
        if (!IsGroup(T)) return false;
        const TFormula* child = T->ttkChildExpr.get();
        for (int i = 0; i < child->Count(); ++i)
            if (!CollectNames(child->GetItems(i), Depth + 1)) return false;
        return true;
    }

    // The fold of F into the accumulator, left to right as the general evaluator does it.
    bool Fold(const TFormula* F, int Depth, int Stack)
    {
        if (Depth > MaxFormulaLevels || Stack > MaxFormulaLevels || FNames.size() >= 0xFFFF || FCode.size() > 0xFFFFF)
            return false;
        const int n = F->Count();
        if (n == 0) {
            FCode.push_back(TVmInstr{});   // vmLoadK 0
            return true;
        }
        for (int j = 0; j < n; ++j) {
            const TToken* t = F->GetItems(j);
            if (!IsGroup(t) && !IsConstant(t) && !IsVariable(t)) return false;
            if (j + 1 < n && t->ttkOperator == foPower) return false;
        }
        const TToken* t0 = F->GetItems(0);
        const TToken* t1 = n > 1 ? F->GetItems(1) : nullptr;
        const uint8_t op0 = t0->ttkOperator;
        int j = 1;
        const bool leaf = t1 && !IsGroup(t0) && !IsGroup(t1) && op0 != foNone && op0 != foPower
            && (IsVariable(t0) || IsVariable(t1));
        if (leaf) {
            // Two simple operands: one leaf operation.
            TVmInstr in;
            in.Sub = op0;
            if (IsVariable(t0) && IsVariable(t1)) {
                in.Op = vmLeafVV;
                in.Slot = SlotOf(FNames, t0->ttkString);
                in.Slot2 = SlotOf(FNames, t1->ttkString);
            } else if (IsVariable(t0)) {
                in.Op = vmLeafVK;
                in.Slot = SlotOf(FNames, t0->ttkString);
                in.K = t1->ttkValue;
            } else {
                in.Op = vmLeafKV;
                in.Slot = SlotOf(FNames, t1->ttkString);
                in.K = t0->ttkValue;
            }
            // The arithmetic ones without an inner choice.
            const int arith = op0 == foAdd ? 0 : op0 == foSub ? 1 : op0 == foMul ? 2 : -1;
            if (arith >= 0 && in.Op == vmLeafVK) in.Op = uint8_t(vmAddVK + arith);
            else if (arith >= 0 && in.Op == vmLeafVV) in.Op = uint8_t(vmAddVV + arith);
            FCode.push_back(in);
            j = 2;
        } else if (t1 && !IsGroup(t0) && IsGroup(t1)
            && (op0 == foMul || (op0 == foAdd && StaticKind(t1->ttkChildExpr.get()) == vkNumber))) {
            // "a + (...)" and "a * (...)": the group first, then the simple left side, with no stack.
            if (!Fold(t1->ttkChildExpr.get(), Depth + 1, Stack)) return false;
            EmitOperand(Combined(op0, 0), t0);
            j = 2;
        } else if (IsGroup(t0)) {
            if (!Fold(t0->ttkChildExpr.get(), Depth + 1, Stack)) return false;
        } else {
            TVmInstr load;
            load.Op = vmLoadK;
            EmitOperand(load, t0);
        }
        for (; j < n; ++j) {
            const uint8_t op = F->GetItems(j - 1)->ttkOperator;
            const TToken* r = F->GetItems(j);
            const uint8_t kindR = IsGroup(r) ? StaticKind(r->ttkChildExpr.get()) : vkNumber;
            if (op == foNone || (op == foAdd && kindR == vkBoolean) || (IsComparison(op) && kindR == vkBoolean)) {
                if (!CollectNames(r, Depth)) return false;
                continue;
            }
            if (IsGroup(r)) {
                TVmInstr push;
                push.Op = vmPush;
                FCode.push_back(push);
                if (!Fold(r->ttkChildExpr.get(), Depth + 1, Stack + 1)) return false;
                FCode.push_back(Combined(op, 2));
            } else {
                EmitOperand(Combined(op, 0), r);
            }
        }
        return true;
    }

    std::vector<TVmInstr>& FCode;
    std::vector<QString>& FNames;
};

} // namespace

// A line's numeric parameter: its code with the variables it found last, kept while nothing else
// ran since (the variable epoch) and the run's locals are the same list.
class TNumericProgram {
public:
    static TNumericSlot Compile(const TFormula* F)
    {
        if (!GFastPaths) return NoNumericProgram();
        TNumericSlot p(new TNumericProgram, [](TNumericProgram* q) { delete q; });
        TNumericCompiler compiler(p->FCode, p->FNames);
        if (!compiler.Compile(F, p->FKind)) return NoNumericProgram();
        TVmInstr end;
        end.Op = vmEnd;
        p->FCode.push_back(end);
        p->FBound.assign(p->FNames.size(), nullptr);
        return p;
    }

    // The value and kind when every variable is a Number variable now; false hands the parameter
    // to the general evaluator.
    bool Evaluate(const TMacroRunContext& Ctx, double& Value, uint8_t& Kind)
    {
        if ((FEpoch != GVarEpoch || FVars != Ctx.Vars) && !Bind(Ctx)) return false;
        if (RunVm<true>(FCode.data(), nullptr, Value) != vmDone) return false;
        Kind = FKind;
        return true;
    }

private:
    bool Bind(const TMacroRunContext& Ctx)
    {
        const TVariableList* global = Ctx.Scene ? Ctx.Scene->GlobalVarList.get() : nullptr;
        const TVariableList* app = Ctx.Scene ? Ctx.Scene->AppVarList : nullptr;
        for (size_t i = 0; i < FNames.size(); ++i) {
            TVariableItem* item = pimoli::FindVariable(FNames[i], Ctx.Vars, global, app);
            if (!item) {
                FEpoch = 0;
                return false;
            }
            FBound[i] = item;
        }
        BindCode(FCode, FBound, {});
        FEpoch = GVarEpoch;
        FVars = Ctx.Vars;
        return true;
    }

    std::vector<TVmInstr> FCode;
    uint8_t FKind = vkNumber;
    std::vector<QString> FNames;
    std::vector<TVariableItem*> FBound;
    uint64_t FEpoch = 0;
    const TVariableList* FVars = nullptr;
};

TNumericSlot NoNumericProgram() { return TNumericSlot(nullptr, [](TNumericProgram* q) { delete q; }); }

// A For body whose lines are all numeric: Sets of Number variables, If, Else, EndIf, While,
// EndWhile, Repeat, Until and For with numeric parameters, Break and comments, every block
// closed inside the body and every If with one Else at most. On such a text the flat block state
// of a run does what the nesting says, so the body runs as jumps over variables bound once when
// the loop starts: nothing it does can add, remove or retype a variable, end the scene's play or
// free the list. Loop slot 0 is the For the body belongs to; its vmForNext ends the code.
class TNumericBlock {
public:
    std::vector<TVmInstr> Code;
    std::vector<QString> Names;          // variables found in all three lists (all Number)
    std::vector<QString> LoopNames;      // loop variables, found among the locals only
    std::vector<TVariableItem*> Bound;
    std::vector<TVariableItem*> LoopBound;
    std::vector<TVmLoop> Loops;
};

TNumericBlockSlot NoNumericBlock() { return TNumericBlockSlot(nullptr, [](TNumericBlock* b) { delete b; }); }


// ---------------------------------------------------------------------------------------------
// The interpreter proper

namespace {

// The block state of one run. The level tables are written when a level opens and read only
// below the top, so they need no clearing (a run per For step stays cheap).
struct TRunState {
    bool Executing = true;
    bool IfBranch = true;
    bool ElseAllowed = false;
    bool LoopCondition = true;
    int IfDepth = 0;
    int WhileDepth = 0;
    int RepeatDepth = 0;
    bool IfBranchAt[MaxMacroBlockDepth + 1];
    bool IfElseAt[MaxMacroBlockDepth + 1];
    bool WhileConditionAt[MaxMacroBlockDepth + 1];
    int WhileLineAt[MaxMacroBlockDepth + 1];
    int RepeatLineAt[MaxMacroBlockDepth + 1];
};

inline bool StoredLevel(int Depth) { return Depth >= 1 && Depth <= MaxMacroBlockDepth; }

QString WithDollar(const QString& Name) { return Name.startsWith(u'$') ? Name : u'$' + Name; }

// The parameter slots by the kind the formula yielded.
void StoreSlots(uint8_t Kind, double V, QString& S, TObject* O, double& ISlot, QString& SSlot, TObject*& OSlot)
{
    switch (Kind) {
    case vkNumber:
    case vkBoolean:
        ISlot = V;
        OSlot = nullptr;
        break;
    case vkString:
        SSlot = std::move(S);
        break;
    case vkObject:
        OSlot = O;
        ISlot = ObjectReference(O);
        break;
    default:
        ISlot = V;
        SSlot.clear();
        OSlot = nullptr;
        break;
    }
}

} // namespace

struct TMacroInterpreter {
    using Ctx = TMacroRunContext;

    static void Watch(TMacroListWatch& W, TMacroList* List)
    {
        W.List = List;
        W.Gone = !List;
        if (!List) return;
        W.Prev = nullptr;
        W.Next = List->FWatches;
        if (W.Next) W.Next->Prev = &W;
        List->FWatches = &W;
    }

    static void Unwatch(TMacroListWatch& W)
    {
        if (W.Gone || !W.List) return;
        if (W.Prev) W.Prev->Next = W.Next;
        else W.List->FWatches = W.Next;
        if (W.Next) W.Next->Prev = W.Prev;
        W.List = nullptr;
        W.Prev = W.Next = nullptr;
    }

    static TMacroItem* Item(const Ctx& C, int Index) { return C.List->FList[size_t(Index)].get(); }

    // The outermost run over a list: every event, custom macro, procedure call and queued call.
    static bool RunTop(TMacroList* List, TXQObjBase* Obj, TVariableList* Vars, bool AllowGlobal)
    {
        return RunTop(List, Obj, Vars, AllowGlobal, 0, List ? List->Count() - 1 : -1);
    }

    static bool RunTop(TMacroList* List, TXQObjBase* Obj, TVariableList* Vars, bool AllowGlobal, int First,
                       int Last)
    {
        TXQScene* scene = List ? List->FParent : nullptr;
        if (!scene) return false;
        TMacroListWatch watch;
        Watch(watch, List);
        bool result = false;
        {
            // Objects that leave the scene while this run waits stay until the run is over.
            TXQScene::TKeepFreedObjects keep(*scene);
            VariablesMayChange();
            const Ctx ctx{scene, SceneFormulas(scene), List, Obj, Vars, &watch, AllowGlobal};
            result = Run(ctx, First, Last);
        }
        Unwatch(watch);
        VariablesMayChange();
        return result;
    }

    static bool Run(const Ctx& C, int First, int Last);

    // Evaluates parameter N (1 or 2) into its slots; Fresh is the number the formula gave.
    static uint8_t EvalParam(const Ctx& C, TMacroItem& It, int N, double& Fresh)
    {
        TNumericProgram* program = (N == 1 ? It.FFast1 : It.FFast2).get();
        const TFormula* formula = (N == 1 ? It.Formula1 : It.Formula2).get();
        double& I = N == 1 ? It.IPara1 : It.IPara2;
        QString& S = N == 1 ? It.SPara1 : It.SPara2;
        TObject*& O = N == 1 ? It.objPara1 : It.objPara2;
        uint8_t kind = vkNone;
        if (program && program->Evaluate(C, Fresh, kind)) {
            I = Fresh;
            O = nullptr;
            return kind;
        }
        if (!formula) {
            Fresh = 0;
            I = 0;
            S.clear();
            O = nullptr;
            return vkNone;
        }
        double v = 0;
        QString s;
        TObject* o = nullptr;
        kind = EvaluateFormula(C.Formulas, C.Obj, C.Vars, formula, v, s, o);
        VariablesMayChange();
        Fresh = v;
        StoreSlots(kind, v, s, o, I, S, O);
        return kind;
    }

    static TObject* CheckedBound(TXQScene* Scene, TMacroItem& It) { return Scene->Resolve(It.FBoundObj); }

    static const QString& TargetVarName(const TMacroItem& It)
    {
        return It.FTargetVar.isEmpty() ? It.Name : It.FTargetVar;
    }

    static TVariableItem* FindVar(const Ctx& C, QStringView Name)
    {
        return pimoli::FindVariable(Name, C.Vars, C.Scene->GlobalVarList.get(), C.Scene->AppVarList);
    }

    static void ResolveTarget(const Ctx& C, TMacroItem& It)
    {
        TXQScene* scene = C.Scene;
        switch (It.Fnc0) {
        case pnValue1: It.Obj0 = scene->GlobalObject1; break;
        case pnValue2: It.Obj0 = scene->GlobalObject2; break;
        case pnValue3: It.Obj0 = scene->GlobalObject3; break;
        case pnEventValue1:
        case pnEventValue2: It.Obj0 = scene->EventObject; break;
        case -1: {
            const TVariableItem* v = FindVar(C, TargetVarName(It));
            It.Obj0 = v && (v->VarType == vkNumber || v->VarType == vkObject) ? v->ObjValue : nullptr;
            break;
        }
        default:
            switch (It.objStyle0) {
            case 1: It.Obj0 = C.Obj; break;
            case 2: It.Obj0 = scene->CurrentObj; break;
            case 3: {
                const TVariableItem* v = FindVar(C, TargetVarName(It));
                It.Obj0 = v ? v->ObjValue : nullptr;
                break;
            }
            default: It.Obj0 = CheckedBound(scene, It); break;
            }
            break;
        }
        double fresh = 0;
        const uint8_t kind = EvalParam(C, It, 1, fresh);
        EvalParam(C, It, 2, fresh);
        if (It.Command == mcSet) It.FLastReturnType = It.Formula1 ? kind : vkNone;
    }

    // A Set of a Number variable from numeric parameters, without the general path.
    static bool FastSet(const Ctx& C, TMacroItem& It)
    {
        if (!It.FFast1 || It.Fnc0 != -1 || (It.Formula2 && !It.FFast2)) return false;
        TVariableItem* target = It.FTargetItem;
        if (It.FTargetEpoch != GVarEpoch || It.FTargetVars != C.Vars) {
            target = FindVar(C, TargetVarName(It));
            if (!target) return false;
            It.FTargetItem = target;
            It.FTargetEpoch = GVarEpoch;
            It.FTargetVars = C.Vars;
        }
        if (target->VarType != vkNumber) return false;
        double v1 = 0, v2 = 0;
        uint8_t k1 = vkNone, k2 = vkNone;
        if (!It.FFast1->Evaluate(C, v1, k1)) return false;
        if (It.FFast2 && !It.FFast2->Evaluate(C, v2, k2)) return false;
        It.Obj0 = target->ObjValue;
        It.IPara1 = v1;
        It.objPara1 = nullptr;
        if (It.FFast2) {
            It.IPara2 = v2;
            It.objPara2 = nullptr;
        }
        It.FLastReturnType = k1;
        target->Value = v1;
        target->ObjValue = nullptr;
        return true;
    }

    static int64_t TargetIntValue(const Ctx& C, TMacroItem& It)
    {
        TXQScene* scene = C.Scene;
        auto round = [](double V) { return FormulaRoundInt64(V); };
        switch (It.Fnc0) {
        case pnValue1: return scene->GlobalValue1;
        case pnValue2: return scene->GlobalValue2;
        case pnValue3: return scene->GlobalValue3;
        case pnEventValue1: return round(scene->EventValue1());
        case pnEventValue2: return round(scene->EventValue2());
        case pnHour: return CurrentHour();
        case pnMinute: return CurrentMinute();
        case pnSecond: return CurrentSecond();
        case pnMilisecond: return CurrentMillisecond();
        case pnPositionX: return round(std::fabs(scene->PositionX()));
        case pnPositionY: return round(std::fabs(scene->PositionY()));
        case pnCurrentX: return round(scene->GraphX);
        case pnCurrentY: return round(scene->GraphY);
        case pnThisIsSubScene: return scene->ThisIsSubScene ? 1 : 0;
        case pnViewWidth: return scene->ViewWidth();
        case pnViewHeight: return scene->ViewHeight();
        case pnEnableSizeX: return scene->EnableSizeX() ? 1 : 0;
        case pnEnableSizeY: return scene->EnableSizeY() ? 1 : 0;
        case pnBoundLeft: return scene->VisibleBounds().x();
        case pnBoundTop: return scene->VisibleBounds().y();
        case pnBoundRight: return int64_t(scene->VisibleBounds().x()) + scene->VisibleBounds().width();
        case pnBoundBottom: return int64_t(scene->VisibleBounds().y()) + scene->VisibleBounds().height();
        case pnIsPhone: return scene->IsPhone ? 1 : 0;
        case pnTesting:
        case pnDesigning: return 0;
        case pnSceneWidth: return scene->Width();
        case pnSceneHeight: return scene->Height();
        case -1: {
            const TVariableItem* v = FindVar(C, TargetVarName(It));
            if (!v) {
                LogMacroLine(scene, QStringLiteral("Variable not found: ") + It.Name);
                return 0;
            }
            return v->VarType == vkNumber ? round(v->Value) : 0;
        }
        default: {
            auto* obj = dynamic_cast<TXQObjBase*>(It.Obj0);
            if (!obj || It.Fnc0 <= 0) return 0;
            double value = 0;
            QString text;
            TObject* o = nullptr;
            obj->GetValue(uint16_t(It.Fnc0), value, text, o);
            VariablesMayChange();
            return round(value);
        }
        }
    }

    static bool CaseMatches(const TMacroItem& Case, int64_t Key)
    {
        for (int64_t v : Case.FCaseValues)
            if (v == Key) return true;
        return false;
    }

    // A stretch of lines run as a nested run; an empty stretch runs nothing.
    static bool RunBody(const Ctx& C, int First, int Last)
    {
        if (First > Last) return true;
        return Run(C, First, Last) && !C.Watch->Gone;
    }

    static bool RunSelect(const Ctx& C, int At, int& Next)
    {
        TMacroItem& select = *Item(C, At);
        ResolveTarget(C, select);
        const int64_t key = TargetIntValue(C, select);
        int depth = 0;
        int bodyStart = -1;
        bool done = false;
        for (int j = At + 1; j < C.List->Count(); ++j) {
            const TMacroItem& it = *Item(C, j);
            GCurrentMacroLine = it.LineIndex;
            switch (it.Command) {
            case mcSelect:
                ++depth;
                break;
            case mcEndSelect:
                if (--depth < 0) {
                    if (bodyStart >= 0 && !done && !RunBody(C, bodyStart, j - 1)) return false;
                    Next = j + 1;
                    return true;
                }
                break;
            case mcCase:
                if (depth != 0 || done) break;
                if (bodyStart < 0) {
                    if (CaseMatches(it, key)) bodyStart = j + 1;
                } else {
                    if (!RunBody(C, bodyStart, j - 1)) return false;
                    done = true;
                }
                break;
            case mcCaseElse:
                if (depth != 0 || done) break;
                if (bodyStart >= 0) {
                    if (!RunBody(C, bodyStart, j - 1)) return false;
                    done = true;
                } else {
                    bodyStart = j + 1;
                }
                break;
            default:
                break;
            }
        }
        // No EndSelect: the end of the list closes the block, so the scan always ends.
        if (bodyStart >= 0 && !done && !RunBody(C, bodyStart, C.List->Count() - 1)) return false;
        Next = C.List->Count();
        return true;
    }

    static bool RunFor(const Ctx& C, int At, int& Next)
    {
        TMacroItem& item = *Item(C, At);
        const QString name = WithDollar(item.Name);
        auto loopVariable = [&C, &name]() {
            TVariableItem* var = C.Vars->GetVar(name);
            if (!var) {
                var = C.Vars->AddVar(name, vkNumber, 0, QString(), nullptr);
                VariablesMayChange();
            }
            return var;
        };
        TVariableItem* var = loopVariable();
        double from = 0, to = 0;
        EvalParam(C, item, 1, from);
        EvalParam(C, item, 2, to);

        int depth = 0;
        int end = -1;
        for (int j = At; j < C.List->Count() && end < 0; ++j) {
            const uint16_t command = Item(C, j)->Command;
            if (command == mcFor) ++depth;
            else if (command == mcEndFor && --depth == 0) end = j;
        }
        if (end < 0) {
            Next = C.List->Count();   // the rest of the list is skipped and the run ends
            return true;
        }
        Next = end + 1;
        if (At == 0 && end == 1) return true;

        const int64_t first = FormulaRoundInt64(from);
        const int64_t last = FormulaRoundInt64(to);
        const int64_t step = first < last ? 1 : -1;

        // A numeric body runs without the general path: nothing in it can stop the scene or
        // free the list, so the checks of a nested run are made once.
        if (TNumericBlock* block = BlockOf(C, item, At + 1, end - 1); block && BindBlock(C, *block)) {
            if (!C.Scene->MacrosMayRun() || C.Watch->Gone) return false;
            TVmLoop& loop = block->Loops[0];
            loop.K = first;
            loop.Last = last;
            loop.Step = step;
            loop.Var = block->LoopBound[0];
            loop.Var->Value = double(first);
            double unused = 0;
            return RunVm<false>(block->Code.data(), block->Loops.data(), unused) == vmDone;
        }

        uint64_t epoch = GVarEpoch;
        for (int64_t k = first;; k += step) {
            if (epoch != GVarEpoch) {
                // Something else ran: the loop variable is looked up again rather than trusted.
                var = loopVariable();
                epoch = GVarEpoch;
            }
            var->Value = double(k);
            if (!Run(C, At + 1, end - 1) || C.Watch->Gone) return false;
            if (k == last) break;
        }
        return true;
    }

    // ---- numeric For bodies ----

    static void SetSlots(TMacroItem& It, double V)
    {
        It.IPara1 = V;
        It.objPara1 = nullptr;
    }

    static void SetSlots(TMacroItem& It, double V, uint8_t Kind, TObject* Target)
    {
        It.Obj0 = Target;
        It.IPara1 = V;
        It.objPara1 = nullptr;
        It.FLastReturnType = Kind;
    }

    static void SetForSlots(TMacroItem& It, double From, double To)
    {
        It.IPara1 = From;
        It.objPara1 = nullptr;
        It.IPara2 = To;
        It.objPara2 = nullptr;
    }

    static bool Ignorable(const TMacroItem& It)
    {
        switch (It.Command) {
        case mcComment: case mcCase: case mcEndSelect: case mcCaseElse: return true;
        default: return It.FSwitchedOff;
        }
    }

    // The line that closes the block opened at Open within Last, with blocks inside it closed in
    // order; for an If also its Else (-1 without). -1 when it does not close so, or an If inside
    // has two Elses.
    static int CloseOf(TMacroList* L, int Open, int Last, int& ElseAt)
    {
        struct TLevel {
            uint16_t Opener;
            bool Else;
        };
        std::vector<TLevel> open{{L->FList[size_t(Open)]->Command, false}};
        ElseAt = -1;
        for (int j = Open + 1; j <= Last; ++j) {
            const TMacroItem& it = *L->FList[size_t(j)];
            if (Ignorable(it)) continue;
            const uint16_t c = it.Command;
            uint16_t opener = 0;
            switch (c) {
            case mcIf: case mcWhile: case mcRepeat: case mcFor:
                open.push_back({c, false});
                continue;
            case mcElse:
                if (open.back().Opener != mcIf || open.back().Else) return -1;
                open.back().Else = true;
                if (open.size() == 1) ElseAt = j;
                continue;
            case mcEndIf: opener = mcIf; break;
            case mcEndWhile: opener = mcWhile; break;
            case mcUntil: opener = mcRepeat; break;
            case mcEndFor: opener = mcFor; break;
            default: continue;
            }
            if (open.back().Opener != opener) return -1;
            open.pop_back();
            if (open.empty()) return j;
        }
        return -1;
    }

    static bool Emit(TNumericBlock& B, const TFormula* F, uint8_t& Kind)
    {
        TNumericCompiler compiler(B.Code, B.Names);
        return !F ? false : compiler.Compile(F, Kind);
    }

    static void EmitStatement(TNumericBlock& B, uint8_t Op, TMacroItem* Item, int Jump = 0, uint16_t Slot = 0,
                              uint8_t Sub = 0)
    {
        TVmInstr in;
        in.Op = Op;
        in.Item = Item;
        in.Jump = Jump;
        in.Slot = Slot;
        in.Sub = Sub;
        in.Line = Item ? Item->LineIndex : 0;
        // A test right after a comparison with a constant or a variable becomes one instruction.
        if (Op == vmJumpIfFalse && !B.Code.empty()) {
            TVmInstr& last = B.Code.back();
            uint8_t fused = 0;
            switch (last.Op) {
            case vmCmpK: fused = vmTestK; break;
            case vmCmpV: fused = vmTestV; break;
            case vmLeafVK: fused = vmTestLeafVK; break;
            case vmLeafKV: fused = vmTestLeafKV; break;
            case vmLeafVV: fused = vmTestLeafVV; break;
            default: break;
            }
            if (fused) {
                last.Op = fused;
                last.Item = Item;
                last.Line = in.Line;
                last.Jump = Jump;
                return;
            }
        }
        B.Code.push_back(in);
    }

    // Lines A..B into the block's code.
    static bool CompileRange(TMacroList* L, int A, int B, TNumericBlock& Block)
    {
        std::vector<TVmInstr>& code = Block.Code;
        for (int i = A; i <= B;) {
            TMacroItem& it = *L->FList[size_t(i)];
            if (Ignorable(it)) {
                ++i;
                continue;
            }
            uint8_t kind = vkNumber;
            int elseAt = -1;
            switch (it.Command) {
            case mcSet:
                if (it.Fnc0 != -1 || it.Formula2 || !Emit(Block, it.Formula1.get(), kind)) return false;
                EmitStatement(Block, vmSet, &it, 0, TNumericCompiler::SlotOf(Block.Names, TargetVarName(it)), kind);
                if (code.size() >= 2 && code[code.size() - 2].Op == vmAddV) {
                    // "... + $x" then the Set: one instruction, the target moving to Slot2.
                    TVmInstr& add = code[code.size() - 2];
                    const TVmInstr set = code.back();
                    code.pop_back();
                    add.Op = vmAddVSet;
                    add.Slot2 = set.Slot;
                    add.Sub = set.Sub;
                    add.Item = set.Item;
                    add.Line = set.Line;
                }
                ++i;
                break;
            case mcBreak:
                EmitStatement(Block, vmBreak, &it);
                ++i;
                break;
            case mcIf: {
                const int end = CloseOf(L, i, B, elseAt);
                if (end < 0 || it.Formula2 || !Emit(Block, it.Formula1.get(), kind)) return false;
                EmitStatement(Block, vmJumpIfFalse, &it);
                const size_t test = code.size() - 1;
                if (!CompileRange(L, i + 1, (elseAt >= 0 ? elseAt : end) - 1, Block)) return false;
                if (elseAt >= 0) {
                    const size_t jump = code.size();
                    EmitStatement(Block, vmJump, L->FList[size_t(elseAt)].get());
                    code[test].Jump = int(code.size());
                    if (!CompileRange(L, elseAt + 1, end - 1, Block)) return false;
                    code[jump].Jump = int(code.size());
                } else {
                    code[test].Jump = int(code.size());
                }
                i = end + 1;
                break;
            }
            case mcWhile: {
                const int end = CloseOf(L, i, B, elseAt);
                const int start = int(code.size());
                if (end < 0 || it.Formula2 || !Emit(Block, it.Formula1.get(), kind)) return false;
                EmitStatement(Block, vmJumpIfFalse, &it);
                const size_t test = code.size() - 1;
                if (!CompileRange(L, i + 1, end - 1, Block)) return false;
                EmitStatement(Block, vmJump, L->FList[size_t(end)].get(), start);
                code[test].Jump = int(code.size());
                i = end + 1;
                break;
            }
            case mcRepeat: {
                const int end = CloseOf(L, i, B, elseAt);
                if (end < 0) return false;
                TMacroItem& until = *L->FList[size_t(end)];
                const int start = int(code.size());
                if (!CompileRange(L, i + 1, end - 1, Block)) return false;
                if (until.Formula2 || !Emit(Block, until.Formula1.get(), kind)) return false;
                EmitStatement(Block, vmJumpIfZero, &until, start);
                i = end + 1;
                break;
            }
            case mcFor: {
                const int end = CloseOf(L, i, B, elseAt);
                if (end < 0) return false;
                // Every For of the body has a loop slot of its own, also for a name used again.
                const auto loop = uint16_t(Block.LoopNames.size());
                Block.LoopNames.push_back(WithDollar(it.Name));
                if (!Emit(Block, it.Formula1.get(), kind)) return false;
                EmitStatement(Block, vmForFrom, &it, 0, loop);
                if (!Emit(Block, it.Formula2.get(), kind)) return false;
                EmitStatement(Block, vmForInit, &it, 0, loop);
                const int body = int(code.size());
                if (!CompileRange(L, i + 1, end - 1, Block)) return false;
                EmitStatement(Block, vmForNext, L->FList[size_t(end)].get(), body, loop);
                i = end + 1;
                break;
            }
            default:
                return false;
            }
        }
        return true;
    }

    // The numeric form of the body (lines First..Last) of the For For, made once per version of
    // the list; none when the body has other lines.
    static TNumericBlock* BlockOf(const Ctx& C, TMacroItem& For, int First, int Last)
    {
        if (!GFastPaths) return nullptr;
        if (For.FBlockState != 0 && For.FBlockVersion == C.List->FVersion) return For.FBlock.get();
        For.FBlock.reset();
        For.FBlockVersion = C.List->FVersion;
        For.FBlockState = 2;
        TNumericBlockSlot block(new TNumericBlock, [](TNumericBlock* b) { delete b; });
        block->LoopNames.push_back(WithDollar(For.Name));   // loop slot 0: this For
        if (!CompileRange(C.List, First, Last, *block) || block->Names.size() > 0xFFFF
            || block->LoopNames.size() > 0xFFFF)
            return nullptr;
        EmitStatement(*block, vmForNext, C.List->FList[size_t(Last + 1)].get(), 0, 0);
        block->Loops.resize(block->LoopNames.size());
        For.FBlock = std::move(block);
        For.FBlockState = 1;
        return For.FBlock.get();
    }

    // Every variable the body uses, found now: false when one is missing or is not a Number
    // variable (the body then takes the general path, which also reports).
    static bool BindBlock(const Ctx& C, TNumericBlock& B)
    {
        B.Bound.resize(B.Names.size());
        for (size_t i = 0; i < B.Names.size(); ++i) {
            TVariableItem* v = FindVar(C, B.Names[i]);
            // A Number variable that still holds an object (an Object value put in by a caller)
            // would turn into an Object variable when assigned: such a body takes the general path.
            if (!v || v->VarType != vkNumber || v->ObjValue) return false;
            B.Bound[i] = v;
        }
        B.LoopBound.resize(B.LoopNames.size());
        for (size_t i = 0; i < B.LoopNames.size(); ++i)
            if (!(B.LoopBound[i] = C.Vars->GetVar(B.LoopNames[i]))) return false;
        BindCode(B.Code, B.Bound, B.LoopBound);
        return true;
    }

    static bool Condition(const Ctx& C, TMacroItem& It)
    {
        double fresh = 0;
        EvalParam(C, It, 1, fresh);
        return fresh != 0;   // a NaN counts as true
    }
};

namespace {

template <bool Checked>
inline bool Read(const TVariableItem* Var, double& V)
{
    if (Checked && Var->VarType != vkNumber) return false;
    V = Var->Value;
    return true;
}

// Kept out of the callers: inlined into the large run loop it gets worse registers.
template <bool Checked>
[[gnu::noinline]] TVmResult RunVm(const TVmInstr* Code, TVmLoop* Loops, double& Value)
{
    double acc = 0;
    double stack[MaxFormulaLevels + 2];
    int sp = 0;
    for (const TVmInstr* pc = Code;;) {
        const TVmInstr& in = *pc++;
        double v, w;
        switch (in.Op) {
        case vmLoadK: acc = in.K; break;
        case vmLoadV:
            if (!Read<Checked>(in.Var, acc)) return vmNotNumber;
            break;
        case vmPush: stack[sp++] = acc; break;
        case vmAddK: acc += in.K; break;
        case vmAddV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc += v;
            break;
        case vmAddP: acc = stack[--sp] + acc; break;
        case vmSubK: acc -= in.K; break;
        case vmSubV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc -= v;
            break;
        case vmSubP: acc = stack[--sp] - acc; break;
        case vmMulK: acc *= in.K; break;
        case vmMulV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc *= v;
            break;
        case vmMulP: acc = stack[--sp] * acc; break;
        case vmDivK:
            if (in.K != 0) acc /= in.K;
            break;
        case vmDivV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            if (v != 0) acc /= v;
            break;
        case vmDivP: {
            const double l = stack[--sp];
            acc = acc != 0 ? l / acc : l;
            break;
        }
        case vmGenK: acc = ApplyOperator(in.Sub, acc, in.K); break;
        case vmGenV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = ApplyOperator(in.Sub, acc, v);
            break;
        case vmGenP: {
            const double l = stack[--sp];
            acc = ApplyOperator(in.Sub, l, acc);
            break;
        }
        case vmCmpK: acc = Compare(in.Sub, acc, in.K); break;
        case vmCmpV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Compare(in.Sub, acc, v);
            break;
        case vmCmpP: {
            const double l = stack[--sp];
            acc = Compare(in.Sub, l, acc);
            break;
        }
        case vmLeafVK:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Leaf(in.Sub, v, in.K);
            break;
        case vmLeafKV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Leaf(in.Sub, in.K, v);
            break;
        case vmLeafVV:
            if (!Read<Checked>(in.Var, v) || !Read<Checked>(in.Var2, w)) return vmNotNumber;
            acc = Leaf(in.Sub, v, w);
            break;
        case vmAddVK:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = v + in.K;
            break;
        case vmSubVK:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = v - in.K;
            break;
        case vmMulVK:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = v * in.K;
            break;
        case vmAddVV:
            if (!Read<Checked>(in.Var, v) || !Read<Checked>(in.Var2, w)) return vmNotNumber;
            acc = v + w;
            break;
        case vmSubVV:
            if (!Read<Checked>(in.Var, v) || !Read<Checked>(in.Var2, w)) return vmNotNumber;
            acc = v - w;
            break;
        case vmMulVV:
            if (!Read<Checked>(in.Var, v) || !Read<Checked>(in.Var2, w)) return vmNotNumber;
            acc = v * w;
            break;
        case vmEnd:
            Value = acc;
            return vmDone;

        case vmAddVSet:
            // acc + the variable into the Set's target (Var2), both in one step.
            acc += in.Var->Value;
            [[fallthrough]];
        case vmSet:
            // Bound targets hold no object (see BindBlock), so none is cleared here.
            GCurrentMacroLine = in.Line;
            TMacroInterpreter::SetSlots(*in.Item, acc, in.Sub, nullptr);
            (in.Op == vmSet ? in.Var : in.Var2)->Value = acc;
            break;
        case vmTestK: acc = Compare(in.Sub, acc, in.K); goto test;
        case vmTestV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Compare(in.Sub, acc, v);
            goto test;
        case vmTestLeafVK:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Leaf(in.Sub, v, in.K);
            goto test;
        case vmTestLeafKV:
            if (!Read<Checked>(in.Var, v)) return vmNotNumber;
            acc = Leaf(in.Sub, in.K, v);
            goto test;
        case vmTestLeafVV:
            if (!Read<Checked>(in.Var, v) || !Read<Checked>(in.Var2, w)) return vmNotNumber;
            acc = Leaf(in.Sub, v, w);
            goto test;
        case vmJumpIfFalse:
        test:
            GCurrentMacroLine = in.Line;
            TMacroInterpreter::SetSlots(*in.Item, acc);
            if (!(acc != 0)) pc = Code + in.Jump;   // a NaN counts as true
            break;
        case vmJumpIfZero:
            GCurrentMacroLine = in.Line;
            TMacroInterpreter::SetSlots(*in.Item, acc);
            if (acc == 0) pc = Code + in.Jump;
            break;
        case vmJump: pc = Code + in.Jump; break;
        case vmBreak: return vmBroken;
        case vmForFrom:
            GCurrentMacroLine = in.Line;
            Loops[in.Slot].From = acc;
            break;
        case vmForInit: {
            TVmLoop& loop = Loops[in.Slot];
            TMacroInterpreter::SetForSlots(*in.Item, loop.From, acc);
            loop.K = FormulaRoundInt64(loop.From);
            loop.Last = FormulaRoundInt64(acc);
            loop.Step = loop.K < loop.Last ? 1 : -1;
            loop.Var = in.Var;
            loop.Var->Value = double(loop.K);
            break;
        }
        case vmForNext: {
            TVmLoop& loop = Loops[in.Slot];
            if (loop.K == loop.Last) {
                if (in.Slot == 0) return vmDone;   // the loop the body belongs to has ended
                break;
            }
            loop.K += loop.Step;
            loop.Var->Value = double(loop.K);
            pc = Code + in.Jump;
            break;
        }
        default:
            return vmDone;
        }
    }
}

} // namespace

bool TMacroInterpreter::Run(const Ctx& C, int First, int Last)
{
    TXQScene* scene = C.Scene;
    if (!scene || !scene->MacrosMayRun() || C.Watch->Gone) return false;
    const TDepthGuard depth;
    if (!depth.Ok()) return false;

    TRunState st;
    int i = First;
    for (;;) {
        if (i < 0 || i >= C.List->Count()) return false;
        TMacroItem* item = Item(C, i);
        GCurrentMacroLine = item->LineIndex;
        int next = i + 1;
        switch (item->FSwitchedOff ? uint16_t(mcComment) : item->Command) {
        case mcComment:
        case mcCase:
        case mcEndSelect:
        case mcCaseElse:
        case mcEndFor:
            break;

        case mcIf: {
            const int d = ++st.IfDepth;
            if (st.Executing) {
                const bool condition = Condition(C, *item);
                if (StoredLevel(d)) {
                    st.IfBranchAt[d] = condition;
                    st.IfElseAt[d] = !condition;
                }
                st.IfBranch = condition;
                st.ElseAllowed = !condition;
                st.Executing = condition && st.LoopCondition;
            } else {
                if (StoredLevel(d)) st.IfBranchAt[d] = st.IfElseAt[d] = false;
                st.ElseAllowed = false;
            }
            break;
        }
        case mcElse:
            if (st.ElseAllowed) {
                if (StoredLevel(st.IfDepth)) st.IfBranchAt[st.IfDepth] = true;
                st.IfBranch = true;
                st.Executing = st.LoopCondition;
            } else {
                st.Executing = false;
                if (StoredLevel(st.IfDepth)) st.IfBranchAt[st.IfDepth] = false;
            }
            break;
        case mcEndIf: {
            const int d = --st.IfDepth;
            if (d == 0) {
                st.IfBranch = true;
                st.ElseAllowed = false;
            } else if (d > 0) {
                st.IfBranch = StoredLevel(d) && st.IfBranchAt[d];
                st.ElseAllowed = StoredLevel(d) && st.IfElseAt[d];
            }
            st.Executing = st.IfBranch && st.LoopCondition;
            break;
        }

        case mcWhile: {
            const int d = ++st.WhileDepth;
            if (st.Executing) {
                ResolveTarget(C, *item);
                const bool condition = item->IPara1 != 0;
                if (StoredLevel(d)) {
                    st.WhileConditionAt[d] = condition;
                    st.WhileLineAt[d] = i;
                }
                st.LoopCondition = condition;
                st.Executing = st.IfBranch && condition;
            } else if (StoredLevel(d)) {
                st.WhileConditionAt[d] = false;
                st.WhileLineAt[d] = i;
            }
            break;
        }
        case mcEndWhile: {
            const int d = st.WhileDepth--;
            if (st.LoopCondition && st.Executing && StoredLevel(d)) {
                next = st.WhileLineAt[d];
            } else {
                const int top = st.WhileDepth;
                st.LoopCondition = top >= 1 ? StoredLevel(top) && st.WhileConditionAt[top] : true;
                st.Executing = st.IfBranch && st.LoopCondition;
            }
            break;
        }

        case mcRepeat:
            if (st.Executing) {
                const int d = ++st.RepeatDepth;
                if (StoredLevel(d)) st.RepeatLineAt[d] = i;
            }
            break;
        case mcUntil:
            if (st.Executing) {
                ResolveTarget(C, *item);
                if (st.RepeatDepth < 1) return false;
                if (item->IPara1 == 0 && StoredLevel(st.RepeatDepth)) next = st.RepeatLineAt[st.RepeatDepth] + 1;
                else --st.RepeatDepth;
            }
            break;

        case mcFor:
            if (st.Executing && !RunFor(C, i, next)) return false;
            break;
        case mcSelect:
            if (st.Executing && !RunSelect(C, i, next)) return false;
            break;
        case mcBreak:
            if (st.Executing) return false;
            break;

        case mcVar:
            C.Vars->Declare(item->Name, VarTypeFromWord(item->Parameter1));
            VariablesMayChange();
            break;
        case mcGlobal:
            if (!C.AllowGlobal) {
                ReportMacroMessage(QStringLiteral("Only declare global variables in OnInit event!"));
                return false;
            }
            if (scene->GlobalVarList) scene->GlobalVarList->Declare(item->Name, VarTypeFromWord(item->Parameter1));
            VariablesMayChange();
            break;
        case mcAppVar:
            if (scene->AppVarList) scene->AppVarList->Declare(item->Name, VarTypeFromWord(item->Parameter1), true);
            VariablesMayChange();
            break;

        case mcDo:
            if (st.Executing) {
                item->CallProcedure(C.Obj, C.Vars);
                VariablesMayChange();
            }
            break;
        case mcDoThread:
            if (st.Executing) {
                item->CallProcedureThread(C.Obj, C.Vars);
                VariablesMayChange();
            }
            break;
        case mcProcessLoop:
            if (st.Executing) {
                // Frames run while the macro waits; the run holds the scene's freed objects.
                if (TXQPlayerAbstract* player = scene->Player()) player->ProcessLoop();
                VariablesMayChange();
            }
            break;

        default:
            if (!st.Executing) break;
            if (item->Command == mcSet && FastSet(C, *item)) break;
            ResolveTarget(C, *item);
            item->ExecuteCommand(C.Obj, C.Vars);
            VariablesMayChange();
            break;
        }
        if (C.Watch->Gone) return false;
        i = next;
        if (i > Last) return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Module values and the log

void SetMacroFastPaths(bool Enabled) { GFastPaths = Enabled; }
bool MacroFastPaths() { return GFastPaths; }

int CurrentMacroLine() { return GCurrentMacroLine; }
void SetCurrentMacroLine(int Line) { GCurrentMacroLine = Line; }
bool MacroDiagnostics() { return GMacroDiagnostics; }
void SetMacroDiagnostics(bool Value) { GMacroDiagnostics = Value; }

void LogMacroLine(TXQScene* Scene, const QString& Text, double Number)
{
    if (!Scene || !Scene->OnLog) return;
    QString msg = QString::number(GCurrentMacroLine) + QStringLiteral(": ");
    if (!Text.isEmpty()) msg += u'"' + Text + u'"';
    else msg += PropFloatToText(Number);
    Scene->OnLog(Scene, msg);
}

bool RunMacroItems(TMacroList* List, TXQObjBase* Obj, TVariableList* Vars, int First, int Last)
{
    TVariableList fresh;
    return TMacroInterpreter::RunTop(List, Obj, Vars ? Vars : &fresh, false, First, Last);
}

// ---------------------------------------------------------------------------------------------
// Analysis

void TMacroItem::Prepare(TXQObjBase* Obj)
{
    TXQScene* scene = FParent;
    TSceneFormulaAdapter* formulas = SceneFormulas(scene);
    Obj0 = nullptr;
    FBoundObj.Reset();
    Formula1.reset();
    Formula2.reset();
    FFast1.reset();
    FFast2.reset();
    FSwitchedOff = false;
    FTargetVar.clear();
    FCaseValues.clear();
    FTargetItem = nullptr;
    FTargetEpoch = 0;
    FTargetVars = nullptr;

    // A Log line runs only in a debugging scene. The line keeps its command so that its text
    // is rebuilt unchanged.
    if (Command == mcLog && scene && !scene->Debugging) {
        FSwitchedOff = true;
        return;
    }
    if (Command == mcComment && Name.startsWith(QStringLiteral("//"))) return;
    if (Command == mcVar || Command == mcGlobal || Command == mcAppVar) return;
    if (Command == mcDo || Command == mcDoThread) {
        BindProcedure();
        return;
    }

    auto compile = [formulas](const QString& Text) {
        std::unique_ptr<TFormula> f = ParseFormula(Text);
        f->Prepare(formulas);
        return MakeFormulaSlot(std::move(f));
    };
    if (Command == mcCase) {
        // The key matches a value that is written as the key's own decimal text.
        for (QStringView part : QStringView(Parameter1).split(u',')) {
            bool ok = false;
            const qlonglong v = part.toLongLong(&ok);
            if (ok && QString::number(v) == part) FCaseValues.push_back(v);
        }
    } else if (!Parameter1.isEmpty()) {
        Formula1 = compile(Parameter1);
    }
    if (!Parameter2.isEmpty()) Formula2 = compile(Parameter2);
    if (Command == mcLog) return;

    Fnc0 = 0;
    objStyle0 = 0;
    Fieldname.clear();
    auto property = [this](QStringView Part) {
        if (Part.startsWith(u'$')) {
            Fieldname = Part.mid(1).toString();
            Fnc0 = pnODFField;
        } else {
            Fnc0 = int16_t(FindPropertyIndex(Part));
        }
    };
    const QString& name = Name;
    const qsizetype dot = name.indexOf(u'.');
    if (name.isEmpty()) {
        Fnc0 = 0;
    } else if (name.startsWith(u'$')) {
        objStyle0 = 3;
        if (dot < 0) {
            Fnc0 = -1;
            FTargetVar = name;
        } else {
            FTargetVar = name.left(dot);
            property(QStringView(name).mid(dot + 1));
        }
    } else if (name.startsWith(u'@')) {
        Fnc0 = int16_t(FindPropertyIndex(name));
    } else if (dot < 0) {
        objStyle0 = ResolveObjectName(name, Obj);
    } else {
        objStyle0 = ResolveObjectName(MacroTrim(QStringView(name).left(dot)), Obj);
        property(MacroTrim(QStringView(name).mid(dot + 1)));
    }
    FFast1 = TNumericProgram::Compile(Formula1.get());
    FFast2 = TNumericProgram::Compile(Formula2.get());
}

uint8_t TMacroItem::ResolveObjectName(const QString& Text, TXQObjBase* Obj)
{
    if (MacroSameText(Text, u"THIS")) {
        Obj0 = Obj;
        return 1;
    }
    if (MacroSameText(Text, u"CURRENT")) {
        Obj0 = nullptr;
        return 2;
    }
    TXQScene* scene = FParent;
    TXQObjBase* found = scene && !Text.isEmpty() ? scene->GetObjectName(Text) : nullptr;
    FBoundObj = found;
    Obj0 = found;
    if (!found && scene && MacroDiagnostics() && !Text.isEmpty() && !MacroSameText(Text, u"NULL"))
        LogMacroLine(scene, QStringLiteral("Object not found: ") + Text);
    return 0;
}

void TMacroItem::BindProcedure()
{
    Formula1.reset();
    Formula2.reset();
    FProc = FParent && FParent->ProcList ? FParent->ProcList->GetProc(Name) : nullptr;
    if (!FProc) return;
    if (MacroTrim(Parameter1).isEmpty()) return;
    std::unique_ptr<TFormula> f = ParseFormula(QStringLiteral("Proc(") + Parameter1 + u')');
    f->Prepare(SceneFormulas(FParent));
    Formula1 = MakeFormulaSlot(std::move(f));
}

// ---------------------------------------------------------------------------------------------
// Line operations outside a run

namespace {

struct TLooseRun {
    TMacroListWatch Watch;
    TMacroRunContext Ctx;
    TLooseRun(TXQScene* Scene, TXQObjBase* Obj, TVariableList* Vars)
    {
        Ctx = TMacroRunContext{Scene, SceneFormulas(Scene), nullptr, Obj, Vars, &Watch, false};
    }
};

} // namespace

void TMacroItem::ResolveTarget(TXQObjBase* Obj, TVariableList* Vars)
{
    if (!FParent) return;
    TVariableList fresh;
    const TLooseRun run(FParent, Obj, Vars ? Vars : &fresh);
    TMacroInterpreter::ResolveTarget(run.Ctx, *this);
}

int64_t TMacroItem::TargetIntValue(TVariableList* Vars)
{
    if (!FParent) return 0;
    TVariableList fresh;
    const TLooseRun run(FParent, nullptr, Vars ? Vars : &fresh);
    return TMacroInterpreter::TargetIntValue(run.Ctx, *this);
}

TVariableItem* TMacroItem::FindVariable(QStringView AName, TVariableList* Vars) const
{
    return pimoli::FindVariable(AName, Vars, FParent ? FParent->GlobalVarList.get() : nullptr,
                                FParent ? FParent->AppVarList : nullptr);
}

void TMacroItem::AssignVariable(TVariableList* Vars, QStringView AName, double Number, const QString& Text,
                                TObject* Object)
{
    TVariableItem* var = FindVariable(AName, Vars);
    if (!var) {
        if (Command != mcSet || !Vars) {
            if (MacroDiagnostics()) LogMacroLine(FParent, QStringLiteral("Variable not found: ") + AName.toString());
            return;
        }
        var = Vars->AddVar(WithDollar(AName.toString()), VarTypeOfKind(FLastReturnType), 0, QString(), nullptr);
        VariablesMayChange();
    }
    var->AssignValue(Number, Text, Object);
}

// ---------------------------------------------------------------------------------------------
// Procedures

namespace {

// The locals of a call: the declared parameters with the arguments evaluated in the caller's
// context.
std::unique_ptr<TVariableList> CallParameters(TProcedureInfo* Proc, TXQScene* Scene, TXQObjBase* Obj,
                                              TVariableList* Vars, const TToken* Params)
{
    auto locals = Proc->NewCallParameters();
    const TFormula* args = Params ? Params->ttkChildExpr.get() : nullptr;
    if (!args) return locals;
    const TProccessInfo info{SceneFormulas(Scene), Obj, Vars};
    const int n = std::min(args->Count(), locals->Count());
    for (int i = 0; i < n; ++i) {
        double v = 0;
        QString s;
        TObject* o = nullptr;
        const uint8_t kind = args->GetItems(i)->GetValue(info, v, s, o);
        VariablesMayChange();
        locals->GetItem(i)->AssignArgument(kind, v, s, o);
    }
    return locals;
}

// A body bound to another scene or never analysed is analysed before it runs.
TMacroList* CallableBody(TProcedureInfo* Proc, TXQScene* Scene)
{
    TMacroList* body = Proc->piMacro.get();
    if (body && (body->Parent() != Scene || !body->Analyzed())) AnalyzeMacroList(Scene, nullptr, body);
    return body;
}

bool ProcedureLives(TXQScene* Scene, const TProcedureInfo* Proc)
{
    return Proc && Scene && Scene->ProcList && Scene->ProcList->IndexOf(Proc) >= 0;
}

} // namespace

void DoProcedure(TProcedureInfo* Proc, TXQScene* Scene, TXQObjBase* Obj, TVariableList* Vars, const TToken* Params)
{
    if (!Proc || !Scene) return;
    std::unique_ptr<TVariableList> locals = CallParameters(Proc, Scene, Obj, Vars, Params);
    if (TMacroList* body = CallableBody(Proc, Scene)) TMacroInterpreter::RunTop(body, Obj, locals.get(), false);
}

void TMacroItem::CallProcedure(TXQObjBase* Obj, TVariableList* Vars)
{
    TXQScene* scene = FParent;
    TProcedureInfo* proc = FProc;
    if (!ProcedureLives(scene, proc)) return;
    auto entry = std::make_unique<TUserFunctionResultInfo>();
    entry->ufReturnType = proc->piReturnType;
    const TUserFunctionResultInfo* mine = entry.get();
    scene->UserFunctionResultList.push_back(std::move(entry));
    // The line may be gone when the body returns (its list freed meanwhile): only locals below.
    DoProcedure(proc, scene, Obj, Vars, Formula1 ? Formula1->GetItems(0) : nullptr);
    auto& stack = scene->UserFunctionResultList;
    for (auto it = stack.end(); it != stack.begin();) {
        --it;
        if (it->get() == mine) {
            stack.erase(it);
            break;
        }
    }
}

// ---- calls queued by DoThread ----

namespace {

struct TQueuedCall {
    TXQScene* Scene = nullptr;
    TProcedureInfo* Proc = nullptr;
    TMacroListWatch Body;   // tells when the procedure's body is freed before the call runs
    TXQObjRef<TXQObjBase> Obj; // resolved by the scene when the call runs
    std::unique_ptr<TVariableList> Params;

    TQueuedCall() = default;
    TQueuedCall(const TQueuedCall&) = delete;
    TQueuedCall& operator=(const TQueuedCall&) = delete;
    ~TQueuedCall() { TMacroInterpreter::Unwatch(Body); }
};

// Main thread only, like every macro run.
std::deque<std::unique_ptr<TQueuedCall>>& Queue()
{
    static std::deque<std::unique_ptr<TQueuedCall>> queue;
    return queue;
}

} // namespace

void DoProcedureThread(TProcedureInfo* Proc, TXQScene* Scene, TXQObjBase* Obj, TVariableList* Vars,
                       const TToken* Params)
{
    if (!Proc || !Scene) return;
    auto call = std::make_unique<TQueuedCall>();
    call->Params = CallParameters(Proc, Scene, Obj, Vars, Params);
    TMacroList* body = CallableBody(Proc, Scene);
    if (!body) return;
    call->Scene = Scene;
    call->Proc = Proc;
    call->Obj = Obj;
    TMacroInterpreter::Watch(call->Body, body);
    Queue().push_back(std::move(call));
}

void TMacroItem::CallProcedureThread(TXQObjBase* Obj, TVariableList* Vars)
{
    if (!ProcedureLives(FParent, FProc)) return;
    DoProcedureThread(FProc, FParent, Obj, Vars, Formula1 ? Formula1->GetItems(0) : nullptr);
}

void RunQueuedThreadProcedures(TXQScene* Scene)
{
    if (!Scene) return;
    // This step's calls; calls queued while they run wait for the next step.
    std::vector<std::unique_ptr<TQueuedCall>> due;
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->Scene == Scene) {
            due.push_back(std::move(*it));
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& call : due) {
        if (call->Body.Gone || !ProcedureLives(Scene, call->Proc)) continue;
        TXQObjBase* obj = Scene->Resolve(call->Obj);
        TMacroList* body = call->Body.List;
        TMacroInterpreter::Unwatch(call->Body);
        TMacroInterpreter::RunTop(body, obj, call->Params.get(), false);
    }
}

void ForgetQueuedThreadProcedures(TXQScene* Scene)
{
    auto& queue = Queue();
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->Scene == Scene) it = queue.erase(it);
        else ++it;
    }
}

int QueuedThreadProcedureCount(TXQScene* Scene)
{
    int n = 0;
    for (const auto& call : Queue())
        if (call->Scene == Scene) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Lists

void TMacroList::AddEventVariables(uint8_t Style, TVariableList* Vars)
{
    TXQScene* scene = FParent;
    if (!scene || !Vars) return;
    const double v1 = scene->EventValue1();
    const double v2 = scene->EventValue2();
    auto number = [Vars](const char* Name, double Value) {
        Vars->AddVar(QString::fromLatin1(Name), vkNumber, Value, QString(), nullptr);
    };
    auto mouse = [&]() {
        number("$MouseX", v1);
        number("$MouseY", v2);
    };
    switch (Style) {
    case 2:
        number("$Dx", v1);
        number("$Dy", v2);
        number("$EndPath", scene->EventValue3());
        break;
    case 4: case 5: case 35: case 36: case 37:
        mouse();
        break;
    case 6:
        Vars->AddVar(QStringLiteral("$CollidedObject"), vkObject, ObjectReference(scene->EventObject), QString(),
                     scene->EventObject);
        number("$CollidedEdge", v2);
        break;
    case 8:
        Vars->AddVar(QStringLiteral("$DropOnObject"), vkObject, v1, QString(), scene->EventObject);
        break;
    case 9:
        number("$SoundID", v1);
        break;
    case 15:
        number("$DataID", v1);
        Vars->AddVar(QStringLiteral("$DataText"), vkString, 0, scene->EventString(), nullptr);
        break;
    case 17:
        number("$OldFrame", v1);
        number("$NewFrame", v2);
        break;
    case 18: case 61:
        Vars->AddVar(QStringLiteral("$Key"), vkString, v1, scene->EventString(), nullptr);
        break;
    case 21: {
        mouse();
        bool ok = false;
        const int delta = scene->EventString().toInt(&ok, 10);
        number("$Delta", ok ? delta : 0);
        break;
    }
    case 22:
        Vars->AddVar(QStringLiteral("$Object"), vkObject, v1, QString(), scene->EventObject);
        number("$ItemIndex", v2);
        break;
    case 25: {
        const TMouseGestureInfo& g = scene->LastGestureInfo();
        mouse();
        number("$SwipeX", g.SwipingX ? g.VelocityX : 0);
        number("$SwipeY", g.SwipingY ? g.VelocityY : 0);
        number("$Handled", 0);
        break;
    }
    case 31:
        number("$ScrollX", v1);
        number("$ScrollY", v2);
        break;
    case 34:
        number("$ApplicationID", v1);
        number("$ApplicationValue", v2);
        Vars->AddVar(QStringLiteral("$ApplicationString"), vkString, 0, scene->EventString(), nullptr);
        break;
    default:
        break;
    }
}

void TMacroList::Execute(TXQObjBase* Obj, uint8_t Style)
{
    TXQScene* scene = FParent;
    if (!scene || scene->Designing || GEventNesting >= MaxEventMacroNesting) return;
    struct TNesting {
        TNesting() { ++GEventNesting; }
        ~TNesting() { --GEventNesting; }
    } nesting;
    TVariableList locals;
    AddEventVariables(Style, &locals);
    const bool init = !Obj && scene->macroOnInit.get() == this;
    TMacroInterpreter::RunTop(this, Obj, &locals, init);
    // Hand-back through the scene only: this list may be gone by now.
    switch (Style) {
    case 18:
        if (const TVariableItem* v = locals.GetVar(u"$Key")) scene->SetEventString(v->StValue);
        break;
    case 25:
        if (const TVariableItem* v = locals.GetVar(u"$Handled")) scene->SetEventValue1(v->Value);
        break;
    case 34:
        if (const TVariableItem* v = locals.GetVar(u"$ApplicationValue"))
            scene->SetEventValue2(double(FormulaRoundInt64(v->Value)));
        break;
    default:
        break;
    }
}

void TMacroList::ExecuteCustom(TXQObjBase* Obj, TVariableList* VarList)
{
    if (!FParent) return;
    TVariableList fresh;
    TMacroInterpreter::RunTop(this, Obj, VarList ? VarList : &fresh, false);
}

} // namespace pimoli
