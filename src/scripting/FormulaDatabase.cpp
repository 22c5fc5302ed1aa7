// The formula functions on database objects and data tables. Each takes its arguments one at a
// time and gives its default result at the first one that is missing or of the wrong kind.
#include "scripting/FormulaDatabase.h"

#include "core/XQDibObj.h"
#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include "objects/widgets/DataTable.h"
#include "objects/widgets/ODFObj.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/FormulaFunctions.h"

#include <mutex>

namespace pimoli {

using namespace builtin;

namespace {

// Gives formulas access to database objects and data tables. RegisterDatabaseFunctions ties
// function numbers to handlers; a formula call then reaches its handler with the arguments in C.
// The handler resolves the object first and then the remaining arguments, makes one call on the
// database file, tracker or table, and hands the result back through V or St, with the return
// value giving the kind of result. No state is kept here between calls: what changes lives in the
// objects.
uint8_t Default(const TFormulaCall& C, double& V) { return FormulaDefaultResult(C.Function(), V); }

// ---- database objects ----

// The database object of argument Index, when its file is open.
IXQDatabaseKind* OpenDatabaseArg(const TFormulaCall& C, int Index)
{
    const TFormulaValue obj = C.Arg(Index);
    auto* database = obj.IsObject() ? dynamic_cast<IXQDatabaseKind*>(obj.Object) : nullptr;
    // The order matters: a failed cast stops the chain before the object is used, and the file
    // pointer is tested last so that DatabaseAndText can hand it on.
    return database && database->ComponentOpen() && database->DatabaseFile() ? database : nullptr;
}

// Exactly Arguments arguments: the open database object at Index, then a text; none otherwise.
TODFFile* DatabaseAndText(const TFormulaCall& C, int Arguments, int Index, QString& Text)
{
    // The count must match exactly, so a call with one argument too many is refused as well,
    // before any argument is fetched.
    if (C.Count() != Arguments) return nullptr;
    IXQDatabaseKind* database = OpenDatabaseArg(C, Index);
    if (!database) return nullptr;
    const TFormulaValue text = C.Arg(Index + 1);
    if (!text.IsText()) return nullptr;
    // Text is written only when everything before it has succeeded; on a null result the caller's
    // string is unchanged.
    Text = text.Text;
    return database->DatabaseFile();
}

uint8_t FnSeek(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QString key;
    TODFFile* file = DatabaseAndText(C, 2, 0, key);
    // Wrong arguments and a closed database give a plain 0 here, not the function's default
    // result.
    return Number(V, file ? file->Seek(key) : 0);
}

uint8_t FnFind(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // The text is the database's own search expression.
    QString expression;
    TODFFile* file = DatabaseAndText(C, 2, 0, expression);
    return Number(V, file ? double(file->Find(expression)) : 0);
}

uint8_t FnGetMemoSize(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    QString field;
    const TODFFile* file = DatabaseAndText(C, 2, 0, field);
    // A null item stands for two cases, no open file and a field name the structure doesn't have.
    // Once it is known to be non-null, file is non-null too and can be used below without another
    // test.
    const TStructItem* item = file ? file->GetStructOfName(field) : nullptr;
    // Only a memo field holds a memo reference.
    if (!item || item->FieldType() != ftMemo) return Number(V, 0);
    return Number(V, file->GetFm(field).mfSize);
}

uint8_t FnLoadMemoDibToTracker(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // DatabaseAndText tests the same count again, but only after the tracker argument has been
    // fetched. Testing it here first keeps a call of the wrong length from evaluating anything.
    if (C.Count() != 3) return Default(C, V);
    const TFormulaValue target = C.Arg(0);
    auto* tracker = target.IsObject() ? dynamic_cast<IXQTrackerKind*>(target.Object) : nullptr;
    if (!tracker) return Default(C, V);
    QString field;
    // The arguments are tracker, database, field, so the database is looked for at index 1 and the
    // field name at index 2.
    const TODFFile* file = DatabaseAndText(C, 3, 1, field);
    if (!file) return Default(C, V);
    // The tracker keeps a copy; the picture read goes with this call.
    if (const std::unique_ptr<TDibObject> dib = ReadMemoDib(file, field)) tracker->SetImage(dib.get());
    // The result is 0 whether or not the memo held a picture. Without one, SetImage is not called.
    return Number(V, 0);
}

uint8_t FnCreateNewODFFrom(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    if (C.Count() != 2) return Default(C, V);
    const TFormulaValue obj = C.Arg(0);
    // The cast is to the concrete TXQObjODF, not to the interface the other functions use, and the
    // object need not be open: CreateNewODF alone decides whether the call succeeds.
    auto* database = obj.IsObject() ? dynamic_cast<TXQObjODF*>(obj.Object) : nullptr;
    if (!database) return Default(C, V);
    const TFormulaValue name = C.Arg(1);
    if (!name.IsText()) return Default(C, V);
    return Number(V, database->CreateNewODF(name.Text) ? 1 : 0);
}

// ---- data tables ----

TXQObjDataTable* TableArg(const TFormulaCall& C)
{
    if (C.Count() < 1) return nullptr;
    const TFormulaValue obj = C.Arg(0);
    return obj.IsObject() ? dynamic_cast<TXQObjDataTable*>(obj.Object) : nullptr;
}

// A column argument: a 1-based number or a column name.
struct TColumnArg {
    // Stays false when the argument is missing or is neither number nor text. When true, ByName
    // tells which of Index and Name holds the column.
    bool Valid = false;
    int Index = 0;
    QString Name;
    bool ByName = false;
};

// Only the kind of the argument is checked; a column number is passed on whatever its range.
TColumnArg ColumnArg(const TFormulaCall& C, int Index)
{
    TColumnArg column;
    if (Index >= C.Count()) return column;
    const TFormulaValue v = C.Arg(Index);
    if (v.IsNumber()) {
        column.Valid = true;
        column.Index = FormulaRoundInt(v.Number);
    } else if (v.IsText()) {
        column.Valid = true;
        column.ByName = true;
        column.Name = v.Text;
    }
    return column;
}

// Row is left as it was when the result is false, so callers must test the result and not the
// value.
bool RowArg(const TFormulaCall& C, int Index, int& Row)
{
    if (Index >= C.Count()) return false;
    const TFormulaValue v = C.Arg(Index);
    if (!v.IsNumber()) return false;
    Row = FormulaRoundInt(v.Number);
    return true;
}

uint8_t FnGetTableData(const TFormulaCall& C, double& V, QString& St, TObject*&)
{
    const TXQObjDataTable* table = TableArg(C);
    if (!table) return Default(C, V);
    const TColumnArg column = ColumnArg(C, 1);
    int row = 0;
    if (!column.Valid || !RowArg(C, 2, row)) return Default(C, V);
    // GetData receives both outputs, and its return value goes straight back as the kind of
    // result, so a cell can answer as a number or as a text.
    return column.ByName ? table->GetData(column.Name, row, V, St) : table->GetData(column.Index, row, V, St);
}

uint8_t FnSetTableData(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjDataTable* table = TableArg(C);
    if (!table) return Default(C, V);
    const TColumnArg column = ColumnArg(C, 1);
    int row = 0;
    // The tests run from left to right, so column and row are evaluated even if the value turns
    // out to be missing.
    if (!column.Valid || !RowArg(C, 2, row) || C.Count() < 4) return Default(C, V);
    const TFormulaValue value = C.Arg(3);
    // The value travels as a pair: 12.5 is passed as 12.5 with an empty text, anything else as 0
    // with its TextOf.
    const double number = value.IsNumber() ? value.Number : 0;
    const QString text = value.IsNumber() ? QString() : value.TextOf();
    const bool done = column.ByName ? table->SetData(column.Name, row, number, text)
                                    : table->SetData(column.Index, row, number, text);
    return Number(V, done ? 1 : 0);
}

uint8_t FnTableDataNewRow(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjDataTable* table = TableArg(C);
    return table ? Number(V, table->AddNewRow()) : Default(C, V);
}

uint8_t FnTableDataRow(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjDataTable* table = TableArg(C);
    int row = 0;
    if (!table || !RowArg(C, 1, row)) return Default(C, V);
    // Function 121 inserts and answers with the number InsertNewRowAt gives; 122 deletes and
    // answers 1 or 0.
    if (C.Function() == 121) return Number(V, table->InsertNewRowAt(row));
    return Number(V, table->DeleteRow(row) ? 1 : 0);
}

uint8_t FnTableDataClear(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    // The answer is the default result with or without a table, so a script can't learn from it
    // whether anything was cleared.
    if (TXQObjDataTable* table = TableArg(C)) table->ClearData();
    return Default(C, V);
}

uint8_t FnIndexOf(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    const TXQObjDataTable* table = TableArg(C);
    if (!table) return Default(C, V);
    const TColumnArg column = ColumnArg(C, 1);
    if (!column.Valid || C.Count() < 3) return Default(C, V);
    const TFormulaValue value = C.Arg(2);
    // IndexOf searches by text, so a number is first turned into its text form.
    const QString text = value.IsNumber() ? PropFloatToText(value.Number) : value.TextOf();
    // A column number is lowered by one here, so a script's column 3 is searched as 2, while
    // GetData and SetData take the script's number unchanged. Names need no shift.
    return Number(V, column.ByName ? table->IndexOf(column.Name, text) : table->IndexOf(column.Index - 1, text));
}

} // namespace

void RegisterDatabaseFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Numbers 121 and 122 share a handler that tells them apart by C.Function(). Another
        // number pointed at it would need its own branch, or it would delete rows.
        const std::pair<int, TFormulaFunction> functions[] = {
            {47, FnSeek},           {48, FnFind},          {106, FnGetTableData},   {119, FnSetTableData},
            {120, FnTableDataNewRow}, {121, FnTableDataRow}, {122, FnTableDataRow},  {123, FnTableDataClear},
            {125, FnIndexOf},       {145, FnGetMemoSize},  {149, FnLoadMemoDibToTracker},
            {150, FnCreateNewODFFrom},
        };
        for (const auto& [number, function] : functions) RegisterFormulaFunction(number, function);
    });
}

} // namespace pimoli
