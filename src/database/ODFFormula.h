// Database expressions: search and replace expressions over the fields of the current record.
#pragma once

#include "core/CheckedRef.h"
#include "core/GeneralTypes.h"
#include <QString>
#include <memory>
#include <vector>

namespace pimoli {

class TODFFile;
class TODFFormula;
class TStructItem;

// Value kinds of an evaluation.
enum : int { fkNothing = 0, fkNumber = 2, fkText = 3, fkDate = 4, fkLogical = 5 };

// Token types: 1 field reference, 2 number or group, 3 text literal, 6..57 function, 0 a call of
// a name that is no function.
enum : uint8_t { ttField = 1, ttNumber = 2, ttText = 3, ttFirstFunction = 6, ttLastFunction = 57 };

// One operand and the operator written after it (0 none, 1 "+" .. 17 "<=").
class TODFToken : public TObject {
public:
    TODFToken(TODFFile* aodf, double Value, uint8_t AType, const QString& st, uint8_t AOperator,
              std::unique_ptr<TODFFormula> ANext);
    ~TODFToken() override;
    int GetValue(double& Value, QString& st) const;
    // The file the token reads, while it is alive; none once it was destroyed.
    TODFFile* File() const;
    // A field reference's field: the one at place ttkValue of its file's structure as it is
    // now, while that file is open.
    const TStructItem* Field() const;

    // The file parsed for, or for "prefix.field" the file the prefix chose.
    TCheckedRef<TODFFile> ODF;
    double ttkValue;
    QString ttkString;
    uint8_t ttkType;
    uint8_t ttkOperator;
    // Set once parsed: evaluating this operand moves no record pointer (no SUM below it), so
    // an evaluation whose result cannot change may skip it.
    bool ttkPure = false;
    std::unique_ptr<TODFFormula> ttkChildExpr;

private:
    int FunctionValue(double& Value, QString& st) const;
};

// An expression: its operands in written order, combined left to right with no precedence
// between operators ("*" and "/" included); parentheses, "^" runs and arguments group.
class TODFFormula : public TObject {
public:
    void Clear() { FList.clear(); }
    TODFToken* Add(std::unique_ptr<TODFToken> Token);
    int Count() const { return int(FList.size()); }
    TODFToken* GetItems(int Index) const;
    TODFToken* Last() const { return FList.empty() ? nullptr : FList.back().get(); }
    int GetValue(double& Value, QString& st) const;

private:
    std::vector<std::unique_ptr<TODFToken>> FList;
};

// Never fails: what it does not understand becomes operands of value 0 or nothing at all.
// Field references default to ODF (which may be nil: they then read 0).
std::unique_ptr<TODFFormula> ParseODFFormula(TODFFile* ODF, const QString& Text);

// The number at the start of Text: blanks, sign, digits, fraction, exponent; 0 without digits.
double ODFValText(QStringView Text);

} // namespace pimoli
