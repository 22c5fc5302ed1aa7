// Macro lists: the parsed script of one scene or object event, its rebuilt source text, the
// stored macro record, the statement parser and the interpreter that runs it.
#pragma once

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "scene/ObjRef.h"

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

class TXQScene;
class TXQObjBase;
class TProcedureInfo;
class TVariableList;
class TVariableItem;
class TFormula;
class TToken;
class TDibObject;
class TMacroList;

// Command codes: the 1-based position of the command word in MacroCommandNames(); 0 is a
// comment line.
enum TMacroCommandCode : uint16_t {
    mcComment = 0,
    mcShow, mcHide, mcSwapVisible, mcActive, mcDeactive, mcSwapActive, mcDie, mcShowAndActive,
    mcSetXPos, mcSetYPos, mcSetDib, mcPlayFrames, mcMakeFloat, mcSwapFloat, mcEnableEndEvent,
    mcPlaySound, mcStopSound, mcEnableOnClick, mcEnableCollide, mcSwapCollide, mcRaiseEvent,
    mcIf, mcEndIf, mcFor, mcEndFor, mcWhile, mcEndWhile, mcBreak, mcSet, mcBury, mcNewFrom,
    mcSetCurrent, mcCallProc, mcCallOnClick, mcCallOnAction, mcCallMouseDown, mcCallMouseUp,
    mcCallDrop, mcCallOnMove, mcCallOnEnd, mcCallOnCollide, mcCallOnSoundEnd, mcCallOnUser,
    mcScroll, mcElse, mcFadeIn, mcFadeOut, mcScrollTo, mcRandom, mcCallMainProc, mcMoveTo,
    mcLineTo, mcSetGraph, mcSetGraphOpacity, mcSmoothLineTo, mcSelect, mcCase, mcEndSelect,
    mcCaseElse, mcVar, mcGlobal, mcDrawDib, mcFreeDib, mcFreeData, mcPlaySoundData, mcSetFocus,
    mcPlayMSSound, mcLoopSound, mcStopMSSound, mcPlayFile, mcPlayFileLoop, mcStopFile, mcBarTo,
    mcMoveFront, mcMoveBack, mcMoveAbove, mcMoveBelow, mcReplaceDib, mcDrawDibItem, mcClear,
    mcDeleteItem, mcAddItem, mcFloat, mcDo, mcShowCursor, mcHideCursor, mcAppVar, mcLoadScene,
    mcLoadSubScene, mcClearSubScene, mcRepeat, mcUntil, mcSetArray, mcFreeArray, mcScenePause,
    mcSceneResume, mcSetData, mcSetSubData, mcOdfAppendBlank, mcOdfInsertBlank, mcOdfFlush,
    mcExecute, mcSoundVolume, mcSort, mcRaiseError, mcEnableItem, mcInvalidate, mcLog,
    mcProcessLoop, mcDrawObject, mcPathTo, mcPathFrom, mcRaiseString, mcSetDataString,
    mcSetSubDataString, mcMoveSubSceneBelow, mcDoThread, mcTurnAnimation, mcPlayFramesEx,
};
inline constexpr int MacroCommandCount = 119;
static_assert(mcPlayFramesEx == MacroCommandCount);

// The 119 command words, spelled as scripts and the rebuilt text show them; entry i is code i + 1.
std::span<const char* const> MacroCommandNames();
// The word of a code; empty for 0 or a code outside the table.
QString MacroCommandName(uint16_t Code);

// A compiled parameter expression. The formula module owns the type, so the slot carries the
// deleter of whoever filled it.
using TFormulaDeleter = void (*)(TFormula*);
using TFormulaSlot = std::unique_ptr<TFormula, TFormulaDeleter>;
inline TFormulaSlot NoFormula() { return TFormulaSlot(nullptr, nullptr); }

// The interpreter's own compiled form of a parameter made only of numbers, Number variables and
// arithmetic, and of a For body made only of such lines (see MacroInterpreter.cpp); none for
// everything else.
class TNumericProgram;
using TNumericSlot = std::unique_ptr<TNumericProgram, void (*)(TNumericProgram*)>;
TNumericSlot NoNumericProgram();
class TNumericBlock;
using TNumericBlockSlot = std::unique_ptr<TNumericBlock, void (*)(TNumericBlock*)>;
TNumericBlockSlot NoNumericBlock();

// One run (or queued call) that uses a macro list, linked into the list: the list's destructor
// sets Gone, so a run learns that its list was freed under it (a wait or a command may let the
// scene free its macros).
struct TMacroListWatch {
    bool Gone = false;
    TMacroListWatch* Next = nullptr;
    TMacroListWatch* Prev = nullptr;
    TMacroList* List = nullptr;
};

// One source line of a macro. It is the sender of the scene tasks its line raises.
class TMacroItem : public TObject {
public:
    TMacroItem();
    ~TMacroItem() override;
    TMacroItem(const TMacroItem&) = delete;
    TMacroItem& operator=(const TMacroItem&) = delete;

    // Copies command, target, parameters, bound target, value slots, field name, comment and
    // procedure; not the formulas (the copy must be analysed), parent, line index or last kind.
    void CopyFrom(const TMacroItem* ASource);

    // The line without indentation, and the indentation change that goes with it.
    QString ToText(int& IndentChange) const;
    QString ToText() const;

    // Analysis for the object that will run the line: compiles the parameters and binds the
    // target and the procedure against the scene (Parent).
    void Prepare(TXQObjBase* Obj);
    // Kind of a target name: 1 THIS (Obj0 = Obj), 2 CURRENT, 0 a named object looked up now.
    uint8_t ResolveObjectName(const QString& Text, TXQObjBase* Obj);
    void BindProcedure();
    // Right before the line takes effect: the target object, then both parameters into the slots.
    void ResolveTarget(TXQObjBase* Obj, TVariableList* Vars);
    // The Select key: the target's value as a whole number.
    int64_t TargetIntValue(TVariableList* Vars);
    // Vars, then the scene's variables, then the application's; first match.
    TVariableItem* FindVariable(QStringView AName, TVariableList* Vars) const;
    // One command line whose target and parameters are resolved (not the block commands).
    void ExecuteCommand(TXQObjBase* Obj, TVariableList* Vars);
    // Set and Random on a variable alone; a Set creates a missing local variable.
    void AssignVariable(TVariableList* Vars, QStringView AName, double Number, const QString& Text,
                        TObject* Object);
    void CallProcedure(TXQObjBase* Obj, TVariableList* Vars);        // Do
    void CallProcedureThread(TXQObjBase* Obj, TVariableList* Vars);  // DoThread: at the next step

    const QString& OriginName() const { return FOriginName; }
    void SetOriginName(const QString& Value) { FOriginName = Value; }
    uint8_t LastReturnType() const { return FLastReturnType; }
    void SetLastReturnType(uint8_t Value) { FLastReturnType = Value; }
    TXQScene* Parent() const { return FParent; }
    void SetParent(TXQScene* Value) { FParent = Value; }
    TProcedureInfo* Proc() const { return FProc; }
    void SetProc(TProcedureInfo* Value) { FProc = Value; }
    // A Log line that analysis switched off (the scene is not debugging); its text is kept.
    bool SwitchedOff() const { return FSwitchedOff; }

    uint16_t Command = mcComment;
    QString Name;                    // target; the comment text of a comment line
    QString Parameter1;
    QString Parameter2;
    TObject* Obj0 = nullptr;         // target object (a scene object, a picture...), not owned
    QString StObj0;
    uint8_t objStyle0 = 0;           // 0 named or none, 1 THIS, 2 CURRENT, 3 $variable
    int16_t Fnc0 = 0;                // property id of the target; 149 database field; -1 variable alone
    QString SPara1, SPara2;          // last values of the parameters
    double IPara1 = 0, IPara2 = 0;
    TObject* objPara1 = nullptr;
    TObject* objPara2 = nullptr;
    TFormulaSlot Formula1 = NoFormula();
    TFormulaSlot Formula2 = NoFormula();
    QString Fieldname;
    QString Comment;                 // trailing "//" comment with the blank before it
    int LineIndex = -1;

private:
    friend struct TMacroInterpreter;

    QString FOriginName;
    uint8_t FLastReturnType = 0;
    TXQScene* FParent = nullptr;
    TProcedureInfo* FProc = nullptr;

    // Analysis results the interpreter keeps beside the stored fields.
    bool FSwitchedOff = false;
    QString FTargetVar;              // the variable of a "$" target (Name without its property)
    TXQObjRef<TXQObjBase> FBoundObj; // the object a named target found at analysis
    std::vector<int64_t> FCaseValues; // a Case line's values that can match a key
    TNumericSlot FFast1 = NoNumericProgram();
    TNumericSlot FFast2 = NoNumericProgram();
    // A For line's body in numeric form, made on the first run for the list as it then was.
    TNumericBlockSlot FBlock = NoNumericBlock();
    uint32_t FBlockVersion = 0;
    uint8_t FBlockState = 0;        // 0 not tried, 1 made, 2 the body has other lines
    // The variable a Set on a variable alone found last, valid while nothing else ran.
    TVariableItem* FTargetItem = nullptr;
    uint64_t FTargetEpoch = 0;
    const TVariableList* FTargetVars = nullptr;

    // Every item is linked into one process-wide list, so that objects leaving a scene or a
    // handle table are forgotten by the object slots that outlive the run that filled them.
    friend void ForgetScriptObjects(std::span<TObject* const> Objs);
    TMacroItem* FPrevItem = nullptr;
    TMacroItem* FNextItem = nullptr;
};

// Every script variable and every macro line's object slot that holds one of these objects lets
// go of it. Whoever frees objects a script may hold (scene objects, handle-table entries) calls
// it first; a text result then leaves a line's object slot empty, never naming a freed object.
void ForgetScriptObjects(std::span<TObject* const> Objs);

// A macro: its items in source order, bound to the scene it runs in.
class TMacroList {
public:
    TMacroList();
    ~TMacroList();
    TMacroList(const TMacroList&) = delete;
    TMacroList& operator=(const TMacroList&) = delete;

    int Count() const { return int(FList.size()); }
    int GetCount() const { return Count(); }
    TMacroItem* GetItem(int Index) const;            // none outside the list
    TMacroItem* Items(int Index) const { return GetItem(Index); }
    TXQScene* Parent() const { return FParent; }
    void SetParent(TXQScene* Value) { FParent = Value; }

    void Clear();
    void Assign(const TMacroList* ASource);           // copies without formulas; none empties
    void Add(std::unique_ptr<TMacroItem> Item);
    TMacroItem* AddMacro(uint16_t ACommand, const QString& AName, const QString& APara1,
                         const QString& APara2);
    void Remove(int Index);

    void Analyze(TXQObjBase* Obj);
    bool Analyzed() const { return FAnalyzed; }
    // Changes whenever items are added, removed or analysed.
    uint32_t Version() const { return FVersion; }

    // Runs the macro for Obj (none for scene macros) with event id Style and its implicit
    // variables; nothing without a scene, in design mode, or past MaxEventMacroNesting.
    void Execute(TXQObjBase* Obj, uint8_t Style);
    // Runs the macro with the caller's variables as its locals (none: a fresh list).
    void ExecuteCustom(TXQObjBase* Obj, TVariableList* VarList);
    // The implicit "$" variables of event Style, from the scene's event values.
    void AddEventVariables(uint8_t Style, TVariableList* Vars);

    // The rebuilt source, lines joined by CR LF; numbers the items from StartLineIndex.
    QString Decode(int StartLineIndex);

    // The macro record (drawn at ReadMacroText). False when the device refused the bytes.
    bool Write(QIODevice& Stream, uint8_t AStyle);
    void Write(TByteWriter& Stream, uint8_t AStyle);

private:
    friend struct TMacroInterpreter;

    std::vector<std::unique_ptr<TMacroItem>> FList;
    TXQScene* FParent = nullptr;
    bool FAnalyzed = false;
    uint32_t FVersion = 0;
    TMacroListWatch* FWatches = nullptr;   // runs and queued calls that use this list
};

// Binds a list to its scene and analyses it for Obj; no list does nothing.
void AnalyzeMacroList(TXQScene* Scene, TXQObjBase* Obj, TMacroList* List);

// Macro record (little-endian, packed); the owner reads the id and ReadMacroText the rest:
//   offset  size  field
//   0       1     event id (254 in the same place announces a procedure record instead)
//   1       2     N, unsigned: encoded length + 1 (0 = no macro)
//   3       N     Decode(0), one byte per character, characters above 255 as "&#" code "#",
//                 ending with 0
// N bytes are consumed in every case (as many as there are on a short stream). No list when N is
// 0, the stream is short, the text is empty or a line does not parse.
std::unique_ptr<TMacroList> ReadMacroText(QIODevice& Stream);
std::unique_ptr<TMacroList> ReadMacroText(TByteReader& Stream);
// The same text field alone (procedure records); N = 0 or a short stream gives an empty text.
bool WriteMacroString(QIODevice& Stream, const QString& Text);
void WriteMacroString(TByteWriter& Stream, const QString& Text);
QString ReadMacroString(QIODevice& Stream);
QString ReadMacroString(TByteReader& Stream);
// The bytes of the text field without N: entities, one byte per character, at most 65,534 bytes
// (a longer text is cut after its last whole line that fits).
QByteArray EncodeMacroBytes(const QString& Text);
// Stored record text back to a string: bytes up to the first 0, each the character of the same
// code, then the "&#" code "#" entities undone.
QString DecodeRecordText(const QByteArray& Bytes);

// General number format with 15 significant digits, each "." or "," replaced by DecimalChar
// ("," when it is empty).
QString FloatToTextWithDecimalChar(double Value, QStringView DecimalChar = {});

// An expression with blanks around its operators outside double quotes, as the rebuilt text
// shows it.
QString FormatFormulaText(QStringView Expression);

// Parser.
// 0 after a successful or empty parse; the 1-based last source line of the statement that failed.
// Kept per thread, so a procedure running on a worker does not disturb the main thread's value.
int MacroErrorLine();
// nullptr when a line does not parse or blocks nest deeper than the run state holds.
std::unique_ptr<TMacroList> ParseMacroText(const QString& Text, bool CheckParentheses = false);
inline constexpr int MaxMacroBlockDepth = 20;
int MacroBlockOverflowLine(const TMacroList& List);
std::unique_ptr<TMacroItem> ParseMacroLine(const QString& Line, bool CheckParentheses);
uint16_t FindMacroCommand(QStringView Word);        // 1..119, 0 when unknown
// Parses with the parenthesis check on, binds to Scene and Obj, runs once with id 0, frees.
void RunMacroText(TXQScene* Scene, TXQObjBase* Obj, const QString& Text);

// ---------------------------------------------------------------------------------------------
// The interpreter.

// Runs items First to Last (0-based) of List for Obj with Vars as locals; true when the run passed
// Last, false when it ended early (Break, an Until without Repeat, a Global outside OnInit, a
// nested run that ended early, or a list that is not allowed to run).
bool RunMacroItems(TMacroList* List, TXQObjBase* Obj, TVariableList* Vars, int First, int Last);

// The LineIndex of the line being handled (shared by all runs).
int CurrentMacroLine();
void SetCurrentMacroLine(int Line);
// The switch for the optional reports ("Object not found: ", "There is no function with name ",
// "Variable not found: " of assignments); off, and nothing in the program turns it on.
bool MacroDiagnostics();
void SetMacroDiagnostics(bool Value);
// One line to the scene's OnLog: the current line, ": " and Text in double quotes, or, with an
// empty Text, the current line, ": " and Number in the property-text number form.
void LogMacroLine(TXQScene* Scene, const QString& Text, double Number = 0);

// Nested runs (procedure calls, events raised by commands, texts run by Execute) deeper than
// this end early instead of exhausting the stack.
inline constexpr int MaxMacroRunDepth = 200;
// Event macros raised while this many are running (a move in OnMoved that moves again, objects
// whose events act on each other) are not run: a chain of events ends there, not at the run
// depth, so that each event costs at most this many nested runs.
inline constexpr int MaxEventMacroNesting = 16;

// The numeric forms of lines and For bodies (on by default). Off, every line takes the general
// path; the results are the same, which tests and measurements compare.
void SetMacroFastPaths(bool Enabled);
bool MacroFastPaths();

// One entry of a scene's UserFunctionResultList: the result of the innermost running user
// function, written by a Set on "@Result".
class TUserFunctionResultInfo : public TObject {
public:
    uint8_t ufReturnType = 0;
    double ufValue = 0;
    QString ufStValue;
    TObject* ufObjValue = nullptr;   // not owned
};

// Runs Proc's body for Obj with its parameters bound to the arguments of the call token Params
// (a PROC token or a user-function call, whose child formula holds one token per argument),
// each evaluated in the caller's context (Obj, Vars). No procedure does nothing.
void DoProcedure(TProcedureInfo* Proc, TXQScene* Scene, TXQObjBase* Obj, TVariableList* Vars,
                 const TToken* Params);
// The same, started at the scene's next logic step on the main thread: the arguments are
// evaluated now and the caller goes on at once.
void DoProcedureThread(TProcedureInfo* Proc, TXQScene* Scene, TXQObjBase* Obj, TVariableList* Vars,
                       const TToken* Params);
// What the scene's logic step calls: runs the procedures that DoThread queued for Scene, in the
// order they were queued (procedures queued meanwhile wait for the next call). A queued call whose
// procedure has gone is dropped; one whose object has left the scene runs without THIS.
void RunQueuedThreadProcedures(TXQScene* Scene);
// Drops Scene's queued calls (the scene is emptied or freed).
void ForgetQueuedThreadProcedures(TXQScene* Scene);
int QueuedThreadProcedureCount(TXQScene* Scene);

// A picture as a script value: the object of a kind-6 value that is no scene object. DrawDib
// draws it, FreeDib frees the picture an owning one holds (every later use then sees none).
class TScriptPicture : public TObject {
public:
    explicit TScriptPicture(TDibObject* ABorrowed);
    explicit TScriptPicture(std::unique_ptr<TDibObject> AOwned);
    ~TScriptPicture() override;
    TScriptPicture(const TScriptPicture&) = delete;
    TScriptPicture& operator=(const TScriptPicture&) = delete;

    TDibObject* Dib() const { return FDib; }
    bool OwnsDib() const { return FOwned != nullptr; }
    void FreeDib();   // an owned picture goes; a borrowed one stays its owner's

private:
    TDibObject* FDib = nullptr;
    std::unique_ptr<TDibObject> FOwned;
};
QString NormalizeBlanks(QStringView Line);
bool ParenthesesBalanced(QStringView Text);
int FindTopLevelComma(QStringView Text);             // 0-based, -1 when none

// Script text rules: trimming drops codes 0..32 at both ends; names compare with a..z folded.
QString MacroTrim(QStringView Text);
// Inline: every variable lookup of every run compares names.
inline bool MacroSameText(QStringView A, QStringView B)
{
    const qsizetype n = A.size();
    if (n != B.size()) return false;
    const char16_t* a = A.utf16();
    const char16_t* b = B.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x == y) continue;
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace pimoli
