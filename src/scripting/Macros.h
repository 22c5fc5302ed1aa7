// Macro lists: the parsed script of one scene or object event, its rebuilt source text, the
// stored macro record and the statement parser.
#pragma once

#include "core/Stream.h"

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

class TObject;
class TXQScene;
class TXQObjBase;
class TProcedureInfo;
class TVariableList;
class TFormula;

// Command codes: the 1-based position of the command word in MacroCommandNames(); 0 is a
// comment line (or a line switched off by analysis).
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

// One source line of a macro.
class TMacroItem {
public:
    TMacroItem();
    ~TMacroItem();
    TMacroItem(const TMacroItem&) = delete;
    TMacroItem& operator=(const TMacroItem&) = delete;

    // Copies command, target, parameters, bound target, value slots, field name, comment and
    // procedure; not the formulas (the copy must be analysed), parent, line index or last kind.
    void CopyFrom(const TMacroItem* ASource);

    // The line without indentation, and the indentation change that goes with it.
    QString ToText(int& IndentChange) const;
    QString ToText() const;

    // Analysis for the object that will run the line (the interpreter's step; see Macros.cpp).
    void Prepare(TXQObjBase* Obj);

    const QString& OriginName() const { return FOriginName; }
    void SetOriginName(const QString& Value) { FOriginName = Value; }
    uint8_t LastReturnType() const { return FLastReturnType; }
    void SetLastReturnType(uint8_t Value) { FLastReturnType = Value; }
    TXQScene* Parent() const { return FParent; }
    void SetParent(TXQScene* Value) { FParent = Value; }
    TProcedureInfo* Proc() const { return FProc; }
    void SetProc(TProcedureInfo* Value) { FProc = Value; }

    uint16_t Command = mcComment;
    QString Name;                    // target; the comment text of a comment line
    QString Parameter1;
    QString Parameter2;
    TXQObjBase* Obj0 = nullptr;      // bound target, not owned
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
    QString FOriginName;
    uint8_t FLastReturnType = 0;
    TXQScene* FParent = nullptr;
    TProcedureInfo* FProc = nullptr;
};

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
    // Running belongs to the interpreter (see Macros.cpp).
    void Execute(TXQObjBase* Obj, uint8_t Style);
    void ExecuteCustom(TXQObjBase* Obj, TVariableList* VarList);

    // The rebuilt source, lines joined by CR LF; numbers the items from StartLineIndex.
    QString Decode(int StartLineIndex);

    // The macro record (drawn at ReadMacroText). False when the device refused the bytes.
    bool Write(QIODevice& Stream, uint8_t AStyle);
    void Write(TByteWriter& Stream, uint8_t AStyle);

private:
    std::vector<std::unique_ptr<TMacroItem>> FList;
    TXQScene* FParent = nullptr;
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
QString NormalizeBlanks(QStringView Line);
bool ParenthesesBalanced(QStringView Text);
int FindTopLevelComma(QStringView Text);             // 0-based, -1 when none

// Script text rules: trimming drops codes 0..32 at both ends; names compare with a..z folded.
QString MacroTrim(QStringView Text);
bool MacroSameText(QStringView A, QStringView B);

} // namespace pimoli
