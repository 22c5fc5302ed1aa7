// Script variables ("$" names in three scopes) and user procedures: their data, declarations,
// value conversions and the procedure record of scene files.
#pragma once

#include "core/Stream.h"
#include "scripting/Formulas.h"
#include "scripting/Macros.h"

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace pimoli {

class TObject;

// Variable types (the value kinds of the formula language): vkNumber 2, vkString 3, vkObject 6;
// 0 is no type (such a variable takes no values); vkBoolean 5 comes only from stored procedure
// parameters. There are no Date variables: a date is stored in a Number.

// The type a declaration word names: "Number" 2, "String" 3, "Object" 6 (a..z folded), else 0.
uint8_t VarTypeFromWord(QStringView Word);
// The type of a variable that a Set creates from the kind its expression yielded: a text gives
// String, an object Object, anything else (number, date, boolean, nothing) Number.
uint8_t VarTypeOfKind(uint8_t Kind);

class TVariableItem {
public:
    TVariableItem() = default;   // empty name, type 0, value 0, empty text, no object
    TVariableItem(const QString& AName, uint8_t AType, double AValue, const QString& ASt, TObject* AObj)
        : Name(AName), VarType(AType), Value(AValue), StValue(ASt), ObjValue(AObj) {}

    // A value stored by Set or Random, by the variable's type:
    //   Number  Value = Number and ObjValue = Obj; with an object it becomes an Object variable
    //   String  StValue = Text
    //   Object  ObjValue = Obj, Value = the number standing for it
    //   others  nothing
    void AssignValue(double Number, const QString& Text, TObject* Obj);
    // A procedure argument of kind Kind given to this parameter:
    //   argument   Number param   String param   Boolean param   Object param
    //   number     the number     Text           the number      unchanged
    //   text       0              the text       0               unchanged
    //   object     becomes Object unchanged      unchanged       the object
    //   other      unchanged      unchanged      unchanged       unchanged
    void AssignArgument(uint8_t Kind, double Number, const QString& Text, TObject* Obj);

    QString Name;
    uint8_t VarType = 0;
    double Value = 0;             // for an Object variable the number standing for its object
    QString StValue;
    // Not owned. A scene object held here is cleared (and an Object variable's Value zeroed) when
    // the scene calls ForgetObjectInVariables on its removal, so it reads as no object.
    TObject* ObjValue = nullptr;
};

// An owning list of variables: the locals of a macro run or procedure call, a scene's
// GlobalVarList, the player's AppVarList, the parameters of a procedure or custom macro.
// Every list is known to ForgetObjectInVariables from construction to destruction.
class TVariableList : public IFormulaVariables {
public:
    TVariableList();
    ~TVariableList() override;
    TVariableList(const TVariableList&) = delete;
    TVariableList& operator=(const TVariableList&) = delete;

    int Count() const { return int(FList.size()); }
    TVariableItem* GetItem(int Index) const;   // none outside the list
    TVariableItem* Items(int Index) const { return GetItem(Index); }

    void FreeAll();
    void Add(std::unique_ptr<TVariableItem> Item);
    // Appends exactly these values; no "$" is added and duplicates are not checked.
    TVariableItem* AddVar(const QString& AName, uint8_t AType, double AValue, const QString& ASt,
                          TObject* AObj);
    // "$" put in front when missing, then the first variable of that name with a..z folded.
    TVariableItem* GetVar(QStringView AName) const;
    // Empties the list and fills it with copies of Source's variables (none: just empties).
    void Assign(const TVariableList* Source);

    // Declarations. Var and Global append a fresh variable (value 0, empty, no object) even when
    // the name exists; AppVar (Unique) appends only when GetVar finds no such variable. A name
    // empty after trimming declares nothing. The new variable, or none.
    TVariableItem* Declare(const QString& AName, uint8_t AType, bool Unique = false);

    // Clears every reference to Obj held by this list.
    void ForgetObject(const TObject* Obj);

    TFormulaVar FindFormulaVar(QStringView Name) override;

private:
    friend void ForgetObjectInVariables(const TObject* Obj);
    friend void ForgetObjectsInVariables(std::span<TObject* const> Objs);

    void ForgetObjectLocked(const TObject* Obj);   // the registry's lock held

    // Changed only under the registry's lock (read freely by the list's own thread).
    std::vector<std::unique_ptr<TVariableItem>> FList;
    // Links of the process-wide registry of lists.
    TVariableList* FPrevList = nullptr;
    TVariableList* FNextList = nullptr;
};

// The variable a macro line names: the local list, then the scene's, then the application's
// (each may be none); in each list the first match wins.
TVariableItem* FindVariable(QStringView Name, const TVariableList* Local, const TVariableList* Scene,
                            const TVariableList* App);

// What the scene calls when it frees an object (deletion step, emptying, closing): every variable
// of every list that holds the object lets go of it. Safe from any thread: the walk and every
// change of a list's items (Add, AddVar, Declare, Assign, FreeAll, ForgetObject) take one lock.
// The values inside the items are not locked, like every variable access.
void ForgetObjectInVariables(const TObject* Obj);
void ForgetObjectsInVariables(std::span<TObject* const> Objs);

// Messages of the declarations ("The procedure name has existed!", "Only declare global variables
// in OnInit event!"). They go to the handler when one is set, else to the debug log.
using TMacroMessageHandler = std::function<void(const QString& Msg)>;
void SetMacroMessageHandler(TMacroMessageHandler Handler);
void ReportMacroMessage(const QString& Msg);

// Procedure record (little-endian, packed); the scene reads the marker, Read the rest:
//   field                 size    content
//   marker                1       254
//   name                  string  piName
//   parameter count       2       unsigned
//   per parameter: name   string  with "$"
//   per parameter: type   1       VarType
//   return type           1       0 Sub, 2 Number, 3 String
//   body                  string  Decode(0) of the body, or " " when there is none
// A string is N (2 bytes, unsigned) = encoded length + 1, then N bytes: one byte per character,
// characters above 255 as "&#" code "#", closing 0.
class TProcedureInfo {
public:
    static constexpr uint8_t RecordMarker = 254;

    TProcedureInfo();   // empty name, empty parameter list, Sub, no body
    ~TProcedureInfo();
    TProcedureInfo(const TProcedureInfo&) = delete;
    TProcedureInfo& operator=(const TProcedureInfo&) = delete;

    bool IsFunction() const { return piReturnType != 0; }
    int ParamCount() const { return piParams ? piParams->Count() : 0; }

    // "Sub Name ($a Number, $b String)" or "Function Name ($a Number) : String".
    QString Declaration() const;
    // The same with canvas markup: "~MSub~m ", the name in "~B".."~b", types in "~I".."~i".
    QString FormatDeclaration() const;
    // Declaration, the body indented by two blanks, then "EndSub" or "EndFunction", CR LF
    // between them.
    QString Decode(int StartLineIndex);

    // Write includes the marker. Read starts after it; false when the record is cut short (the
    // procedure is then left empty). An empty or unparsable body gives no body.
    bool Write(QIODevice& Stream);
    void Write(TByteWriter& Stream);
    bool Read(QIODevice& Stream);
    bool Read(TByteReader& Stream);

    // None frees the list; otherwise copies of the given variables replace the current ones.
    void AssignParams(const TVariableList* List);
    // None frees the body; otherwise copies of the given items (without formulas) replace it.
    void AssignMacro(const TMacroList* List);

    // The locals of one call: a copy of each parameter declaration with value 0, empty text and
    // no object, ready for TVariableItem::AssignArgument.
    std::unique_ptr<TVariableList> NewCallParameters() const;

    QString piName;
    std::unique_ptr<TVariableList> piParams;   // owned; may be none after AssignParams(none)
    uint8_t piReturnType = 0;                  // 0 Sub, 2 Number, 3 String
    std::unique_ptr<TMacroList> piMacro;       // owned; none for an empty body

private:
    void Clear();
};

// The user procedures of a scene, in stored order.
class TProcedureList {
public:
    TProcedureList();
    ~TProcedureList();
    TProcedureList(const TProcedureList&) = delete;
    TProcedureList& operator=(const TProcedureList&) = delete;

    int Count() const { return int(FList.size()); }
    TProcedureInfo* GetItem(int Index) const;   // none outside the list
    TProcedureInfo* Items(int Index) const { return GetItem(Index); }
    void FreeAll();
    void Add(std::unique_ptr<TProcedureInfo> Proc);
    int IndexOf(const TProcedureInfo* Proc) const;   // -1 when absent

    // The first procedure of that name (a..z folded); GetFunc only among functions.
    TProcedureInfo* GetProc(QStringView AName) const;
    TProcedureInfo* GetFunc(QStringView AName) const;

    // A procedure from a declaration ("Sub Name (...)", "Function Name (...) : Number"), not
    // added; none when the text is rejected (a name this list already has is reported).
    std::unique_ptr<TProcedureInfo> MakeProcedure(const QString& Declare) const;
    TProcedureInfo* AddProcedure(const QString& Declare);
    TProcedureInfo* InsertProcedure(const QString& Declare, int AtIndex);   // AtIndex clamped
    void DeleteProc(TProcedureInfo* Proc);
    // Each of Procs replaces the one of the same name (name spelling, return type, copies of the
    // parameters and body) or is appended as a copy.
    void ReplaceProcedures(const TProcedureList* Procs);

    // Every procedure's record in list order.
    bool Write(QIODevice& Stream);
    void Write(TByteWriter& Stream);

private:
    std::vector<std::unique_ptr<TProcedureInfo>> FList;
};

// No character of ! # $ & * + , - . / : ; < > ? @ [ ] ^ _ { } and not empty.
bool IsValidProcedureName(QStringView Name);

} // namespace pimoli
