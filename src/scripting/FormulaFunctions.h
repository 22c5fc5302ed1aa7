// Built-in formula functions: the dispatch table that later modules fill, the argument access
// they share, and the number, text and date conversions the built-ins are made of.
#pragma once

#include "database/ODFProcs.h"
#include "scripting/Formulas.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace pimoli {

// One evaluated argument.
struct TFormulaValue {
    uint8_t Kind = vkNone;
    double Number = 0;
    QString Text;
    TObject* Object = nullptr;

    bool IsNumber() const { return Kind == vkNumber; }
    bool IsText() const { return Kind == vkString; }
    bool IsObject() const { return Kind == vkObject; }
    // What a function takes when it names no kind: a text's number is 0, only a text has a text.
    double NumberOf() const { return Kind == vkString ? 0.0 : Number; }
    QString TextOf() const { return Kind == vkString ? Text : QString(); }
};

// A call of a built-in: the context and the call token, whose child formula holds one argument
// token per argument.
class TFormulaCall {
public:
    TFormulaCall(const TProccessInfo& AInfo, const TToken& AToken) : FInfo(AInfo), FToken(AToken) {}

    const TProccessInfo& Info() const { return FInfo; }
    const TToken& Token() const { return FToken; }
    IFormulaScene* Scene() const { return FInfo.Animator; }
    int Function() const { return int(FToken.ttkType) - 5; }   // 1 .. 158
    int Count() const;
    // Evaluates argument Index (0-based); kind 0 when there is none.
    TFormulaValue Arg(int Index) const;
    // Folds the whole argument list: the first argument; the number 0 when there is none.
    TFormulaValue Fold() const;

private:
    const TProccessInfo& FInfo;
    const TToken& FToken;
};

// A built-in: fills the outputs (number 0, empty text and no object on entry) and returns the kind.
using TFormulaFunction = uint8_t (*)(const TFormulaCall& Call, double& Value, QString& St, TObject*& Obj);

// Every name of the table, the last three (PROC, FUNC1, FUNC2) being the call forms of procedures
// and user functions.
inline constexpr int FormulaBuiltinCount = FormulaFunctionCount;

// Installs Function as built-in Number (1 .. 158); other numbers are ignored. The modules of the
// database, file, object, list and media functions call it once at program start, before any
// scene runs. Until then such a function gives its default result without evaluating anything.
void RegisterFormulaFunction(int Number, TFormulaFunction Function);
TFormulaFunction FormulaFunction(int Number);       // none outside 1 .. 158
// The result a function gives on wrong arguments, as the table holds it (kind, number).
uint8_t FormulaDefaultResult(int Number, double& Value);
// Runs built-in (Call.Function()); used by the evaluator.
uint8_t RunFormulaFunction(const TFormulaCall& Call, double& Value, QString& St, TObject*& Obj);

// The installers of the built-ins written with the language, run once when the table is first
// used; Store puts one function into the table.
using TFormulaFunctionStore = void (*)(int Number, TFormulaFunction Function);
void InstallBasicFormulaFunctions(TFormulaFunctionStore Store);  // numbers, texts, dates, colours
void InstallOtherFormulaFunctions(TFormulaFunctionStore Store);  // of the later groups: texts,
                                                                 // variables, geometry, host values

// ---- conversions shared by the built-ins ----

// Round to the nearest integer, halves to even, held inside the target range; not-a-number gives 0.
int64_t FormulaRoundInt64(double Value);
int FormulaRoundInt(double Value);
// Longest text a formula builds (SPACE, REPLICATE, LEADSTR, RNDNUMBERS, REPLACE, "+"); longer
// results are cut to it.
inline constexpr qsizetype MaxFormulaTextLength = qsizetype(1) << 20;
// Appends what of Piece still fits under MaxFormulaTextLength.
inline void AppendFormulaText(QString& Out, QStringView Piece)
{
    const qsizetype room = MaxFormulaTextLength - Out.size();
    if (room > 0) Out.append(Piece.left(room));
}

// ByteToBinText (the low 8 bits as "0"/"1" digits) and IntToHexText (8 upper-case hexadecimal
// digits) are the database library's, shared with its expressions.

// Day counts since 30 December 1899 (whole days; the fraction is the time of day).
double DateToDays(const QDate& Date);
// The calendar date of a day count (its whole part, truncated toward zero); false outside
// 1 January 1 .. 31 December 9999 or for not-a-number.
bool DaysToDate(double Days, QDate& Date);
double CurrentDateTimeDays();     // now, local time
double CurrentDateDays();         // today at 0:00

// Result helpers of the built-ins: store the value, give its kind.
namespace builtin {
inline uint8_t Number(double& Value, double V)
{
    Value = V;
    return vkNumber;
}
inline uint8_t Text(QString& St, QString S)
{
    St = std::move(S);
    return vkString;
}
} // namespace builtin

} // namespace pimoli
