// The data table object: cells and rows, the table text, property text and script properties.
#include "objects/widgets/DataTable.h"

#include "core/GeneralTypes.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/Macros.h"

namespace pimoli {

namespace {

// SetValue, GetValue and GetPropsToList share these ids. The two counts have no case in SetValue,
// so a write to them goes on to the base class.
enum : uint16_t {
    pnData = 115,
    pnText = 131,
    pnRow = 195,
    pnColumn = 196,
    pnColCount = 220,
    pnRowCount = 221,
};

// The kind is kept per column and per cell, and GetValue returns it unchanged as the value kind of
// pnData, where 0 means there is no such cell.
constexpr uint8_t kindNumber = 2;
constexpr uint8_t kindText = 3;

// Neither escaped form contains a backslash or a line break, the characters that give the table
// text its structure, so an escaped value can stand inside a row.
const QString EscapedBreak = QStringLiteral("\x01_");
const QString EscapedBackslash = QStringLiteral("\x01^");
const QString CrLf = QStringLiteral("\r\n");

QString EscapeValue(const QString& Value)
{
    // A lone CR or LF would end the row's line (and the property line) when read back: every
    // line break is written as the one escaped form, CR LF.
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == u'\r' || c == u'\n') {
            out += EscapedBreak;
            // CR LF is taken as one break; without the skip it would be written as two and read
            // back with an extra empty line.
            if (c == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
        } else if (c == u'\\') {
            out += EscapedBackslash;
        } else {
            out += c;
        }
    }
    return out;
}

// Neither replacement produces U+0001, so their order does not matter. A value that held a lone LF
// comes back with CR LF.
QString UnescapeValue(QString Value)
{
    Value.replace(EscapedBreak, CrLf);
    Value.replace(EscapedBackslash, QStringLiteral("\\"));
    return Value;
}

bool Blank(const QString& S) { return MacroTrim(S).isEmpty(); }

// Lines at CR, LF or CR LF.
QStringList SplitLines(const QString& Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines << Text.mid(start, i - start);
        // Stepping over the LF keeps CR LF from yielding an empty line of its own.
        if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break counts when there is some: "a", CR LF, "b", CR LF gives two lines,
    // not three. Empty lines between breaks are kept.
    if (start < n) lines << Text.mid(start);
    return lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

TRowDataContent::TRowDataContent(const TDataColumns* AColumns) : FColumns(AColumns)
{
    // The row takes its cells and kinds from the columns as they stand now and does not grow
    // later, so the column list must be complete before a row is made.
    for (const auto& column : *FColumns) FData.AddData(QString(), column->FType);
    Reset();
}

void TRowDataContent::Reset()
{
    for (int i = 0; i < FData.Count(); ++i)
        FData.SetItems(i, FData.GetData(i) == kindNumber ? QStringLiteral("0") : QString());
}

void TRowDataContent::ReadLine(const QString& ALine)
{
    // Cells the line does not name keep these defaults: in a row of three, \1=5\3=x leaves cell 2
    // at "0" or empty, by its kind.
    Reset();
    const QStringList items = ALine.split(u'\\');
    for (const QString& raw : items) {
        // Unescaping comes after the split, so a backslash inside a value cannot cut it in two.
        // The first "=" ends the cell number, and later ones belong to the value.
        const QString item = UnescapeValue(raw);
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) continue;
        bool ok = false;
        int cell = item.left(eq).toInt(&ok);
        // Cell 0 fails the range test below, so an item without a readable number is dropped.
        if (!ok) cell = 0;
        if (cell >= 1 && cell <= CellCount()) FData.SetItems(cell - 1, item.mid(eq + 1));
    }
}

QString TRowDataContent::LineText() const
{
    // The counterpart of ReadLine: cells "5" and "a" give \1=5\2=a. Default cells are written too.
    QString out;
    for (int i = 0; i < FData.Count(); ++i)
        out += u'\\' + QString::number(i + 1) + u'=' + EscapeValue(FData.GetItems(i));
    return out;
}

// Fills Value for a number cell or SValue for a text cell and leaves the other as it was. Outside
// the row both stay untouched.
uint8_t TRowDataContent::GetData(int ACol, double& Value, QString& SValue) const
{
    if (ACol < 1 || ACol > CellCount()) return 0;
    const uint8_t kind = uint8_t(FData.GetData(ACol - 1));
    if (kind == kindNumber)
        Value = PropTextToFloat(FData.GetItems(ACol - 1), 0);
    else
        SValue = FData.GetItems(ACol - 1);
    return kind;
}

void TRowDataContent::SetData(int ACol, double IValue, const QString& SValue)
{
    if (ACol < 1 || ACol > CellCount()) return;
    // The cell's kind picks the argument that is stored, and the other one is ignored.
    FData.SetItems(ACol - 1, FData.GetData(ACol - 1) == kindNumber ? PropFloatToText(IValue) : SValue);
}

bool TRowDataContent::Matches(int ACol, const QString& Value) const
{
    if (ACol < 1 || ACol > CellCount()) return false;
    const QString cell = FData.GetItems(ACol - 1);
    // Both sides are parsed, so different spellings of one number still match.
    if (FData.GetData(ACol - 1) == kindNumber) return PropTextToFloat(cell, 0) == PropTextToFloat(Value, 0);
    return MacroSameText(cell, Value);
}

// ---------------------------------------------------------------------------------------------
// The table

TXQObjDataTable::TXQObjDataTable() { FStyle = DataTableStyle; }

std::unique_ptr<TXQObjBase> TXQObjDataTable::NewInstance() const { return std::make_unique<TXQObjDataTable>(); }

void TXQObjDataTable::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = DataTableStyle;
    const auto* src = dynamic_cast<const TXQObjDataTable*>(AObj);
    // Copying from itself must stop here, before the clearing below would empty the source as
    // well.
    if (src == this) return;
    FData.clear();
    FColumns.clear();
    FRow = 0;
    FCol = 0;
    // A source of another type leaves an empty table with row and column 0.
    if (!src) return;
    // Columns come first, because each row sizes itself from them when it is made.
    for (const auto& column : src->FColumns) FColumns.push_back(std::make_unique<TDataColumnInfo>(*column));
    for (const auto& row : src->FData) {
        // The new row is tied to this table's columns, not the source's. Its cells travel as row
        // text, the same path as loading.
        auto copy = std::make_unique<TRowDataContent>(&FColumns);
        copy->ReadLine(row->LineText());
        FData.push_back(std::move(copy));
    }
}

const TDataColumnInfo* TXQObjDataTable::Column(int ACol) const
{
    return ACol >= 1 && ACol <= ColCount() ? FColumns[size_t(ACol - 1)].get() : nullptr;
}

const TRowDataContent* TXQObjDataTable::GetRowDatas(int Index) const
{
    return Index >= 0 && Index < RowCount() ? FData[size_t(Index)].get() : nullptr;
}

int TXQObjDataTable::ColumnOfName(const QString& AColName) const
{
    // With duplicate names the first column wins.
    for (int i = 0; i < ColCount(); ++i)
        if (MacroSameText(FColumns[size_t(i)]->FName, AColName)) return i + 1;
    return 0;
}

QString TXQObjDataTable::Text() const
{
    // Without columns the text is empty, even if rows have been added.
    if (FColumns.empty()) return {};
    QString out;
    for (int i = 0; i < ColCount(); ++i) {
        const TDataColumnInfo& column = *FColumns[size_t(i)];
        // A number column Price and a text column Name give \1=0:Price\2=1:Name.
        out += u'\\' + QString::number(i + 1) + QLatin1String(column.FType == kindText ? "=1:" : "=0:") + column.FName;
    }
    out += PropEscChar;
    for (const auto& row : FData) out += row->LineText() + PropEscChar;
    return out;
}

// Splits at CR and LF but not at PropEscChar, so callers holding text made by Text() must replace
// that character first. The current row and column are left alone.
void TXQObjDataTable::SetTable(const QString& AText)
{
    FData.clear();
    FColumns.clear();
    if (Blank(AText)) return;
    const QStringList lines = SplitLines(AText);
    if (lines.isEmpty()) return;

    // The header: markers \1=, \2=, ... in order; the first number missing ends it.
    const QString& header = lines.first();
    qsizetype from = 0;
    for (int a = 1;; ++a) {
        // In \1=0:Price\2=1:Name the first marker is at 0, so from becomes 3, the type digit is at
        // 3, the colon at 4 and the next backslash at 10; the name is the five characters from 5.
        const QString marker = u'\\' + QString::number(a) + u'=';
        const qsizetype at = header.indexOf(marker, from);
        if (at < 0) break;
        from = at + marker.size();
        const qsizetype colon = header.indexOf(u':', from);
        // No colon is left in the header, so no later marker can add a column either.
        if (colon < 0) continue;
        const QChar digit = from < header.size() ? header[from] : QChar();
        const qsizetype end = header.indexOf(u'\\', colon + 1);
        auto column = std::make_unique<TDataColumnInfo>();
        // A digit from 1 to 9 makes a text column; 0 or anything else makes a number column.
        column->FType = digit >= u'1' && digit <= u'9' ? kindText : kindNumber;
        column->FName = header.mid(colon + 1, end < 0 ? -1 : end - colon - 1);
        FColumns.push_back(std::move(column));
    }

    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Blank lines add no row, so the line break that closes the last row does no harm.
        if (Blank(lines[i])) continue;
        auto row = std::make_unique<TRowDataContent>(&FColumns);
        row->ReadLine(lines[i]);
        FData.push_back(std::move(row));
    }
}

void TXQObjDataTable::ClearData() { FData.clear(); }

uint8_t TXQObjDataTable::GetData(int ACol, int ARow, double& Value, QString& SValue) const
{
    return ValidRow(ARow) ? FData[size_t(ARow - 1)]->GetData(ACol, Value, SValue) : 0;
}

uint8_t TXQObjDataTable::GetData(const QString& AColName, int ARow, double& Value, QString& SValue) const
{
    const int col = ColumnOfName(AColName);
    return col ? GetData(col, ARow, Value, SValue) : 0;
}

bool TXQObjDataTable::SetData(int ACol, int ARow, double IValue, const QString& SValue)
{
    if (!ValidRow(ARow)) return false;
    // The result tells whether the row exists. A column outside the row is ignored by the row
    // itself and still gives true.
    FData[size_t(ARow - 1)]->SetData(ACol, IValue, SValue);
    return true;
}

bool TXQObjDataTable::SetData(const QString& AColName, int ARow, double IValue, const QString& SValue)
{
    // An unknown name becomes column 0, which the row ignores.
    return SetData(ColumnOfName(AColName), ARow, IValue, SValue);
}

int TXQObjDataTable::AddNewRow()
{
    FData.push_back(std::make_unique<TRowDataContent>(&FColumns));
    // The new row becomes the current one, so a script can fill it through pnData at once.
    FRow = RowCount();
    return FRow;
}

int TXQObjDataTable::InsertNewRowAt(int ARow)
{
    // Refused like the other row operations refuse a row outside the table.
    if (ARow < 1 || ARow > RowCount() + 1) return 0;
    // ARow equal to RowCount + 1 inserts at the end, like AddNewRow.
    FData.insert(FData.begin() + (ARow - 1), std::make_unique<TRowDataContent>(&FColumns));
    FRow = ARow;
    return ARow;
}

bool TXQObjDataTable::DeleteRow(int ARow)
{
    if (!ValidRow(ARow)) return false;
    // FRow does not follow: with FRow 3 of three rows, deleting row 1 leaves FRow 3 beyond the two
    // that remain, and pnData then reads as kind 0.
    FData.erase(FData.begin() + (ARow - 1));
    return true;
}

int TXQObjDataTable::IndexOf(int ACol, const QString& Value) const
{
    // ACol counts from 0 but the result from 1, with 0 for not found; hence ACol + 1 for Matches.
    for (int i = 0; i < RowCount(); ++i)
        if (FData[size_t(i)]->Matches(ACol + 1, Value)) return i + 1;
    return 0;
}

int TXQObjDataTable::IndexOf(const QString& AColName, const QString& Value) const
{
    const int col = ColumnOfName(AColName);
    return col ? IndexOf(col - 1, Value) : 0;
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjDataTable::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    // Text() ends its lines with PropEscChar, so the whole table fits in one property line.
    AddPropLine(out, "Data", Text());
    return out;
}

void TXQObjDataTable::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Data") {
        // replace() edits in place, so it works on a copy.
        QString text = Value;
        SetTable(text.replace(PropEscChar, CrLf));
    } else {
        TXQObjBase::SetPropText(Key, Value);
    }
}

void TXQObjDataTable::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    // Row and column are stored unchecked; a position outside the table takes effect at the next
    // pnData access, which then reads nothing and writes nothing.
    case pnRow: FRow = RoundInt(IValue); break;
    case pnColumn: FCol = RoundInt(IValue); break;
    case pnData: SetData(FCol, FRow, IValue, SValue); break;
    case pnText: {
        QString text = SValue;
        SetTable(text.replace(PropEscChar, CrLf));
        break;
    }
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDataTable::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnRow: Value = FRow; return vkNumber;
    case pnColumn: Value = FCol; return vkNumber;
    case pnData: return GetData(FCol, FRow, Value, SValue);
    case pnRowCount: Value = RowCount(); return vkNumber;
    case pnColCount: Value = ColCount(); return vkNumber;
    case pnText: SValue = Text(); return vkString;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjDataTable::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (const int id : {pnRow, pnColumn, pnData, pnRowCount, pnColCount, pnText}) AddPropertyToList(List, id);
}

void RegisterDataTableObject()
{
    RegisterSceneObjectKind(TXQObjDataTable::DataTableStyle,
                            SceneObjectKindOf<TXQObjDataTable>("TXQObjDataTable", true));
}

} // namespace pimoli
