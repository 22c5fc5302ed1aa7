// The data table object (module Talvo.DataTable, scene type 43): an invisible, typed table for
// scripts, with named number and text columns and rows of cells, kept in the property text.
#pragma once

#include "core/DataStringList.h"
#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// Table text (the "Data" property line holds it, ESC in place of each line break; the "Text"
// script property gives it as it is):
//   header   "\" i "=0:" name   (number column)   or   "\" i "=1:" name   (text column), i = 1 ..
//   row      "\" j "=" value    per cell j = 1 ..
// Every line, the last too, is followed by ESC. Values escape CR LF as U+0001 "_", then "\" as
// U+0001 "^"; any other line break in a value is first made a CR LF, so a value never splits its
// row. Column names are not escaped: a name ends at the next backslash.
class TDataColumnInfo {
public:
    uint8_t FType = 0;   // 2 number, 3 text
    QString FName;       // compared with a..z folded
};

using TDataColumns = std::vector<std::unique_ptr<TDataColumnInfo>>;

class TRowDataContent {
public:
    explicit TRowDataContent(const TDataColumns* AColumns); // one default cell per column

    int CellCount() const { return FData.Count(); }
    void Reset();                          // "0" in number cells, the empty text in text cells
    void ReadLine(const QString& ALine);   // the defaults, then the cells the line names
    QString LineText() const;              // without the closing ESC
    // Cells are 1-based; the kind is 0 outside the row.
    uint8_t GetData(int ACol, double& Value, QString& SValue) const;
    void SetData(int ACol, double IValue, const QString& SValue);
    bool Matches(int ACol, const QString& Value) const; // 1-based; numerically in number cells

private:
    const TDataColumns* FColumns;   // the table's, not owned
    TDataStringList FData;          // per cell: its text and its kind
};

class TXQObjDataTable : public TXQObjBase {
public:
    static constexpr uint8_t DataTableStyle = 43;

    TXQObjDataTable(); // Create: no columns, no rows, row and column 0

    QString Text() const;
    void SetTable(const QString& AText);   // lines separated by CR, LF or CR LF
    void ClearData();                      // rows go; columns, row and column stay

    int RowCount() const { return int(FData.size()); }
    int ColCount() const { return int(FColumns.size()); }
    const TDataColumnInfo* Column(int ACol) const;   // 1-based; none outside
    const TRowDataContent* GetRowDatas(int Index) const; // 0-based; none outside
    int Row() const { return FRow; }
    int Col() const { return FCol; }
    // The 1-based column of that name, 0 when none.
    int ColumnOfName(const QString& AColName) const;

    uint8_t GetData(int ACol, int ARow, double& Value, QString& SValue) const;
    uint8_t GetData(const QString& AColName, int ARow, double& Value, QString& SValue) const;
    bool SetData(int ACol, int ARow, double IValue, const QString& SValue);
    bool SetData(const QString& AColName, int ARow, double IValue, const QString& SValue);
    int AddNewRow();
    int InsertNewRowAt(int ARow);   // 0, with nothing inserted, outside 1 .. RowCount + 1
    bool DeleteRow(int ARow);
    int IndexOf(int ACol, const QString& Value) const;   // ACol 0-based
    int IndexOf(const QString& AColName, const QString& Value) const;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* /*ADib*/) override {}
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    bool ValidRow(int ARow) const { return ARow >= 1 && ARow <= RowCount(); }

    TDataColumns FColumns;
    std::vector<std::unique_ptr<TRowDataContent>> FData;
    int FRow = 0;
    int FCol = 0;
};

void RegisterDataTableObject();

} // namespace pimoli
