// The formula language of scene scripts: compiler, name binding and the left-to-right evaluator.
#pragma once

#include "scripting/Macros.h"

#include <QRect>
#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace pimoli {

class TObject;
class TProcedureInfo;
class TFormula;
class TToken;
struct TProccessInfo;

// Value kinds: every evaluation delivers one together with a number, a text and an object.
inline constexpr uint8_t vkNone = 0;    // nothing produced
inline constexpr uint8_t vkNumber = 2;
inline constexpr uint8_t vkString = 3;
inline constexpr uint8_t vkDate = 4;    // days since 30 December 1899, the fraction the time of day
inline constexpr uint8_t vkBoolean = 5; // the number, 1 or 0
inline constexpr uint8_t vkObject = 6;  // the object; the number holds its reference

// The number that stands for an object value.
inline double ObjectReference(const TObject* Obj)
{
    return double(reinterpret_cast<std::uintptr_t>(Obj));
}

// ---------------------------------------------------------------------------------------------
// What formulas need of the world outside them. The language core reaches the scene, its objects,
// the variable lists and the user functions only through these interfaces, so it runs and is
// tested without a scene. Object pointers are the objects themselves (scene objects are
// TXQObjBase); the core never looks inside them.
// ---------------------------------------------------------------------------------------------

// One script variable, as the fields of its item: all null when there is no such variable.
struct TFormulaVar {
    uint8_t* VarType = nullptr;     // 2 Number, 3 String, 6 Object, 0 none (5 Boolean may occur)
    double* Value = nullptr;        // for an Object variable the number standing for its object
    QString* StValue = nullptr;
    TObject** ObjValue = nullptr;   // not owned
    explicit operator bool() const { return VarType != nullptr; }
};

// A variable list: the local variables of a macro run, or a scene's or the player's list.
class IFormulaVariables {
public:
    virtual ~IFormulaVariables() = default;
    // The list's GetVar: "$" put in front of Name when missing, then the first variable whose
    // name equals it with a..z folded.
    virtual TFormulaVar FindFormulaVar(QStringView Name) = 0;
};

// The scene a formula is bound to and runs in.
class IFormulaScene {
public:
    virtual ~IFormulaScene() = default;

    // The scene itself (a TXQScene), for built-ins of other modules that need more of it.
    virtual TObject* SceneObject() = 0;

    // Objects. GetObjectName is the scene's lookup (a..z folded, objects marked for deletion
    // skipped, groups searched). ObjectGeneration must change whenever an object is freed;
    // formulas then ask ObjectAlive before they reach an object bound earlier.
    virtual TObject* GetObjectName(const QString& Name) = 0;
    virtual uint32_t ObjectGeneration() = 0;
    virtual bool ObjectAlive(TObject* Obj) = 0;
    virtual bool IsSceneObject(TObject* Obj) = 0;            // a TXQObjBase
    virtual TObject* CurrentObj() = 0;
    // TXQObjBase::GetValue of a scene object: the kind, 0 when no class handles Id.
    virtual uint8_t GetObjectValue(TObject* Obj, int Id, double& Value, QString& St, TObject*& RetObj) = 0;
    // A database field of Obj's current record; kind 0, nothing set, when Obj is none or no
    // database object.
    virtual uint8_t GetODFFieldInfo(TObject* Obj, const QString& Name, double& Value, QString& St) = 0;

    // Scene-wide values read by the "@" names.
    virtual double GlobalValue(int Index) = 0;               // 1 .. 3
    virtual double EventValue1() = 0;
    virtual double EventValue2() = 0;
    virtual QString EventString() = 0;
    virtual QString DataPath() = 0;
    virtual QString CharacterPath() = 0;
    virtual QString ScenePath() = 0;
    virtual double PositionX() = 0;                          // 0 or negative
    virtual double PositionY() = 0;
    virtual double GraphX() = 0;                             // the drawing pen
    virtual double GraphY() = 0;
    virtual bool ThisIsSubScene() = 0;
    virtual int ViewWidth() = 0;
    virtual int ViewHeight() = 0;
    virtual bool EnableSizeX() = 0;
    virtual bool EnableSizeY() = 0;
    virtual QRect VisibleBounds() = 0;                       // right = x + width, exclusive
    virtual bool IsPhone() = 0;
    virtual int Width() = 0;
    virtual int Height() = 0;

    // Variables: the scene's GlobalVarList and the player's AppVarList; none when absent.
    virtual IFormulaVariables* GlobalVarList() = 0;
    virtual IFormulaVariables* AppVarList() = 0;

    // User functions. GetFunc is ProcList.GetFunc: the first procedure of that name (a..z folded)
    // whose return type is not 0. CallUserFunction pushes a result entry with the procedure's
    // return type, runs DoProcedure(proc, scene, Info.AniObj, Info.VarList, Call) and pops the
    // entry into the outputs; it returns the entry's return type.
    virtual TProcedureInfo* GetFunc(const QString& Name) = 0;
    virtual uint8_t CallUserFunction(TProcedureInfo* Proc, const TProccessInfo& Info, const TToken& Call,
                                     double& Value, QString& St, TObject*& Obj) = 0;

    // The scene's macro log, and the switch that allows the optional reports.
    virtual void LogMacroLine(const QString& Text) = 0;
    virtual bool MacroDiagnostics() = 0;
};

// The evaluation context.
struct TProccessInfo {
    IFormulaScene* Animator = nullptr;   // the scene
    TObject* AniObj = nullptr;           // the object whose macro runs (THIS); may be none
    IFormulaVariables* VarList = nullptr; // the running macro's local variables; may be none
};

// ---------------------------------------------------------------------------------------------
// The compiled tree.
// ---------------------------------------------------------------------------------------------

// Token types.
inline constexpr uint8_t ttName = 1;          // name operand
inline constexpr uint8_t ttNumber = 2;        // number literal; with a child: group or argument
inline constexpr uint8_t ttString = 3;        // string literal
inline constexpr uint8_t ttFirstFunction = 6; // built-in n has type n + 5
inline constexpr uint8_t ttProc = 161;
inline constexpr uint8_t ttUserFunction = 162;     // called without arguments
inline constexpr uint8_t ttUserFunctionArgs = 163; // called with arguments

// How a name operand finds its object.
inline constexpr uint8_t osBound = 0, osThis = 1, osCurrent = 2, osVariable = 3, osScene = 4;

// Operator codes.
enum TFormulaOperator : uint8_t {
    foNone = 0, foAdd = 1, foSub = 2, foMul = 3, foDiv = 4, foMod = 5, foIntDiv = 6, foPower = 7,
    foAnd = 8, foOr = 9, foNot = 10, foXor = 11, foGreater = 12, foLess = 13, foEqual = 14,
    foNotEqual = 15, foGreaterEqual = 16, foLessEqual = 17,
};

// Property ids with a fixed meaning here.
inline constexpr int16_t FormulaFieldId = 149; // an object name, ".", "$" and a database field

// One operand of a formula with the operator that follows it.
class TToken {
public:
    TToken(double Value, uint8_t AType, const QString& st, TObject* obj, uint8_t AOperator,
           std::unique_ptr<TFormula> ANext);
    ~TToken();
    TToken(const TToken&) = delete;
    TToken& operator=(const TToken&) = delete;

    uint8_t GetValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const;
    // The call of the user function bound to this token (kind 0 when none is bound); the table's
    // FUNC1 and FUNC2 entries run it.
    uint8_t UserFunctionValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const;

    // Binding, set by Prepare. The bound object is re-checked after the scene has freed objects,
    // which may happen while another thread evaluates, hence the atomics.
    mutable std::atomic<TObject*> ttkObj{nullptr};
    uint8_t ttkObjStyle = osBound;
    int16_t ttkFunction = 0;          // property id; 149 a database field; 0 none
    QString ttkFieldname;             // the field name; the name of a user function
    TProcedureInfo* ttkProc = nullptr;
    // Compiled.
    double ttkValue = 0;
    QString ttkString;                // literal text, or the operand's name
    TObject* ttkObject = nullptr;     // object constant, not owned; the compiler leaves it empty
    uint8_t ttkType = 0;
    uint8_t ttkOperator = foNone;
    std::unique_ptr<TFormula> ttkChildExpr;

private:
    friend class TFormula;
    TObject* BoundObject() const;
    uint8_t OperandValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const;

    IFormulaScene* FBoundScene = nullptr;
    QString FVariablePath;            // the part after "$name." that Prepare cut off
    mutable std::atomic<uint32_t> FBoundGeneration{0};
};

// One compiled expression: its tokens in source order, folded left to right.
class TFormula {
public:
    TFormula();
    ~TFormula();
    TFormula(const TFormula&) = delete;
    TFormula& operator=(const TFormula&) = delete;

    void Clear();
    void Add(std::unique_ptr<TToken> Token);
    int Count() const { return int(FList.size()); }
    TToken* GetItems(int Index) const;   // none outside 0 .. Count - 1

    // Binds object names, property ids and user functions against the scene (none: no objects,
    // no functions). Called once after ParseFormula, before the first evaluation.
    void Prepare(IFormulaScene* Ani);
    void PrepareTokens(IFormulaScene* Ani, TFormula* List);

    uint8_t GetValue(const TProccessInfo& Info, double& Value, QString& st, TObject*& obj) const;

private:
    std::vector<std::unique_ptr<TToken>> FList;
};

// Compiler limits: longer operands and deeper nesting are refused.
inline constexpr int MaxFormulaOperand = 500;
inline constexpr int MaxFormulaLevels = 50;    // nested formulas below the root
inline constexpr int MaxFormulaCalls = 50;     // nested calls with arguments

// Compiles Text. A text beyond the limits gives an empty formula (its value is the number 0) and
// sets Refused; Refused is cleared otherwise.
std::unique_ptr<TFormula> ParseFormula(QStringView Text, bool* Refused = nullptr);

// Builds the context and folds Formula; none gives kind 0 and leaves the outputs alone.
uint8_t EvaluateFormula(IFormulaScene* Animator, TObject* AniObj, IFormulaVariables* VarList,
                        const TFormula* Formula, double& Value, QString& st, TObject*& obj);

// A macro item's slot for a compiled formula, with this module's deleter.
void FreeFormula(TFormula* Formula);
TFormulaSlot MakeFormulaSlot(std::unique_ptr<TFormula> Formula);

// ---------------------------------------------------------------------------------------------
// Lexical helpers.
// ---------------------------------------------------------------------------------------------

inline constexpr int FormulaFunctionCount = 158;
// INT .. CANADDTEXT, PROC, FUNC1, FUNC2; function n (1-based) has token type n + 5.
extern const std::array<std::string_view, FormulaFunctionCount> FormulaFunctionNames;

// Position + 5 of Name in the function table (a..z folded): 6 .. 163; 162 when it is not there.
uint8_t FindFormulaFunction(QStringView Name);
// Text without every blank (U+0020) outside double quotes; each '"' toggles the inside state.
QString StripFormulaBlanks(QStringView Text);
// Every character a decimal digit, '-' or '.'; true for the empty text.
bool IsNumberText(QStringView Text);
uint8_t FormulaOperatorCode(QChar Ch);

// The parts of the current local time.
int CurrentHour();
int CurrentMinute();
int CurrentSecond();
int CurrentMillisecond();

} // namespace pimoli
