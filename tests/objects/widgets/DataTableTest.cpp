// Data tables: the table text read and written, cells that hold line breaks and separators, row
// operations and searches, script properties, records and copies.
#include "objects/widgets/DataTable.h"

#include "objects/motion/MotionTestUtil.h"

#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// The character that ends a line in a written table text; CHR(27) produces it in a script.
const QChar Esc(0x1B);

// "\" for backslashes is awkward in C++ literals: the cases write "/" where the text has "\" and
// "#" for ESC.
QString T(const char* Text)
{
    // A case therefore cannot contain a real "/" or "#", as both are always replaced.
    QString s = QString::fromUtf8(Text);
    s.replace(u'/', u'\\');
    s.replace(u'#', Esc);
    return s;
}

// Every cell as text, rows joined by " | ", cells by ",".
QString Cells(const TXQObjDataTable& Table)
{
    QStringList rows;
    for (int r = 1; r <= Table.RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= Table.ColCount(); ++c) {
            double v = 0;
            // Starts empty for each cell, so a cell that yields no text cannot show the text of
            // the one before.
            QString s;
            const uint8_t kind = Table.GetData(c, r, v, s);
            // Kind 2 is a number cell and its value is in v; a text cell has its content in s.
            cells << (kind == 2 ? QString::number(v) : s);
        }
        rows << cells.join(u',');
    }
    return rows.join(QStringLiteral(" | "));
}

// Reads a table text the way the "Text" property does: ESC separates lines too.
void Load(TXQObjDataTable& Table, const QString& Text) { Table.SetValue(131, 0, Text, nullptr); }

QString Columns(const TXQObjDataTable& Table)
{
    // Gives type and name as "2:Score", where 2 is a number column and 3 a text column.
    QStringList out;
    for (int c = 1; c <= Table.ColCount(); ++c)
        out << QString::number(Table.Column(c)->FType) + u':' + Table.Column(c)->FName;
    return out.join(u',');
}

} // namespace

// The first line that is not blank declares the columns as number=type:name, and each later one is
// a row of number=value items. Cells that a row leaves out get 0 in a number column and empty text
// in a text column.
TEST(DataTable, TableTextsAreRead)
{
    struct Case {
        const char* Text;
        const char* Columns;
        const char* Cells;
    };
    // A row counts even when none of its items is usable, as in the case with "/x=1", which yields
    // one row of defaults. CR LF, a lone LF and a lone CR end lines like ESC does, and 2,5 is read
    // as 2.5.
    const Case cases[] = {
        {"/1=0:Score/2=1:Name#/1=12/2=Lan#", "2:Score,3:Name", "12,Lan"},
        {"/1=0:A/3=1:C#/1=5#", "2:A", "5"},                       // the header ends at a gap
        {"/1=1:First/2=0#/1=x/2=y#", "3:First", "x"},             // no colon: no column
        {"/1=7:T/2=x:N#/1=a/2=3#", "3:T,2:N", "a,3"},             // any non-digit is a number column
        {"/1=0:A/2=1:B#/2=x/2=y#", "2:A,3:B", "0,y"},             // the later item wins, defaults stay
        {"/1=0:A/2=1:B#/9=z#", "2:A,3:B", "0,"},                  // cells outside the row are ignored
        {"/1=0:A#  #/1=1##/1=2#", "2:A", "1 | 2"},                // blank lines make no row
        {"/1=0:A#/x=1/=2/1#", "2:A", "0"},                        // bad cell numbers and no "="
        {"/1=1:A#/1=a=b#", "3:A", "a=b"},                         // the value after the first "="
        {"/1=0:A/2=1:B\r\n/1=1.5/2=b\n/1=2,5\r/2=c", "2:A,3:B", "1.5,b | 2.5, | 0,c"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TXQObjDataTable table;
        Load(table, T(c.Text));
        EXPECT_EQ(Columns(table), QString::fromUtf8(c.Columns)) << c.Text;
        EXPECT_EQ(Cells(table), QString::fromUtf8(c.Cells)) << c.Text;
    }
}

// A number cell keeps the text it was read from until it is set. Then it is written with two
// decimals: 12 stays "12" after reading and becomes "12.00" after setting the same value.
TEST(DataTable, TextKeepsNumbersAsWrittenOrAsSet)
{
    TXQObjDataTable table;
    Load(table, T("/1=0:Score/2=1:Name#/1=12/2=Lan#"));
    EXPECT_EQ(table.Text(), T("/1=0:Score/2=1:Name#/1=12/2=Lan#")) << "read cells keep their text";
    EXPECT_TRUE(table.SetData(1, 1, 12, QString()));
    EXPECT_EQ(table.Text(), T("/1=0:Score/2=1:Name#/1=12.00/2=Lan#"));
    // Names are matched without regard to case. A number column uses the number and ignores the
    // text, and a text column does the reverse, so the 2.5 below empties the name.
    EXPECT_TRUE(table.SetData(QStringLiteral("score"), 1, 3.14159, QStringLiteral("ignored")));
    EXPECT_TRUE(table.SetData(2, 1, 2.5, QString()));
    EXPECT_EQ(table.Text(), T("/1=0:Score/2=1:Name#/1=3.14/2=#")) << "a text cell takes the text";
    // The result tells only whether the row exists. An unknown column, by number or by name,
    // changes nothing and still returns true; rows count from 1, so row 0 fails.
    EXPECT_TRUE(table.SetData(7, 1, 1, QString())) << "the row exists";
    EXPECT_TRUE(table.SetData(QStringLiteral("nosuch"), 1, 1, QString()));
    EXPECT_FALSE(table.SetData(1, 2, 1, QString()));
    EXPECT_FALSE(table.SetData(1, 0, 1, QString()));

    Load(table, QString());
    EXPECT_EQ(table.ColCount(), 0);
    table.AddNewRow();
    EXPECT_EQ(table.Text(), QString()) << "no columns, no text, whatever the rows";
}

// Line breaks inside a cell all come back as CR LF, whichever kind went in. "\n\r\r\n" holds three
// breaks (LF, CR, CR LF) and so returns as three CR LF pairs.
TEST(DataTable, CellsWithBreaksAndSeparatorsSurviveTheText)
{
    struct Case {
        const char* Value;
        const char* Back;
    };
    const Case cases[] = {
        {"a\\b", "a\\b"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"lone\nLF", "lone\r\nLF"},
        {"lone\rCR", "lone\r\nCR"},
        {"\n\r\r\n", "\r\n\r\n\r\n"},
        {"\\1=x\\2=y", "\\1=x\\2=y"},
        {"x=y:z", "x=y:z"},
        {"", ""},
    };
    for (const Case& c : cases) {
        TXQObjDataTable table;
        Load(table, T("/1=1:A/2=1:B#"));
        table.AddNewRow();
        table.AddNewRow();
        table.SetData(1, 1, 0, QString::fromUtf8(c.Value));
        // Sits in the last cell, so a separator leaking out of the first one would shift or lose
        // it.
        table.SetData(2, 2, 0, QStringLiteral("end"));
        const QString text = table.Text();
        // One for the header and one for each of the two rows. A break inside the value must not
        // add a fourth or appear as a bare CR or LF.
        EXPECT_EQ(text.count(Esc), 3) << c.Value;
        EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n')) << c.Value;

        TXQObjDataTable back;
        Load(back, text);
        ASSERT_EQ(back.RowCount(), 2) << c.Value;
        double v = 0;
        QString s;
        EXPECT_EQ(back.GetData(1, 1, v, s), 3);
        EXPECT_EQ(s, QString::fromUtf8(c.Back)) << c.Value;
        s.clear();
        back.GetData(2, 2, v, s);
        EXPECT_EQ(s, QStringLiteral("end"));
    }
}

// Columns passed to IndexOf by number count from 0, while rows, its result and GetData count from
// 1. A result of 0 means no match.
TEST(DataTable, RowsAndSearches)
{
    TXQObjDataTable table;
    Load(table, T("/1=0:N/2=1:W#/1=3.14/2=Ba#/1=abc/2=ca#/1=0/2=bA#"));
    EXPECT_EQ(table.IndexOf(0, QStringLiteral("3.140")), 1);
    EXPECT_EQ(table.IndexOf(0, QStringLiteral("3,14")), 1);
    // Number columns compare values and the first hit wins: "xyz" and "abc" are both 0, so row 2
    // is found before the real 0 in row 3. Text columns ignore case but need the whole cell, so
    // "c" does not find "ca".
    EXPECT_EQ(table.IndexOf(0, QStringLiteral("xyz")), 2) << "both read as 0";
    EXPECT_EQ(table.IndexOf(1, QStringLiteral("BA")), 1);
    EXPECT_EQ(table.IndexOf(QStringLiteral("w"), QStringLiteral("CA")), 2);
    EXPECT_EQ(table.IndexOf(QStringLiteral("w"), QStringLiteral("c")), 0);
    EXPECT_EQ(table.IndexOf(5, QStringLiteral("0")), 0);
    EXPECT_EQ(table.IndexOf(QStringLiteral("none"), QStringLiteral("0")), 0);

    EXPECT_FALSE(table.DeleteRow(0));
    EXPECT_FALSE(table.DeleteRow(4));
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.InsertNewRowAt(0), 0);
    EXPECT_EQ(table.InsertNewRowAt(5), 0);
    EXPECT_EQ(table.RowCount(), 3) << "refused rows insert nothing";
    // The new row pushes the later ones down, holds default values and becomes the current row.
    EXPECT_EQ(table.InsertNewRowAt(2), 2);
    EXPECT_EQ(table.Row(), 2);
    EXPECT_EQ(Cells(table), QStringLiteral("3.14,Ba | 0, | 0,ca | 0,bA"));
    EXPECT_EQ(table.InsertNewRowAt(5), 5) << "row count + 1 appends";
    // Four rows remain while the current row stays 5, which is past the end until the next row is
    // added.
    EXPECT_TRUE(table.DeleteRow(1));
    EXPECT_EQ(table.Row(), 5) << "deleting leaves the current row";
    EXPECT_EQ(table.AddNewRow(), 5);
    EXPECT_EQ(table.Row(), 5);
    table.ClearData();
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.ColCount(), 2);
    double v = 0;
    QString s;
    // Kind 0 means there is no such cell.
    EXPECT_EQ(table.GetData(1, 0, v, s), 0);
    EXPECT_EQ(table.GetData(QStringLiteral("n"), 1, v, s), 0);
}

class DataTables : public MotionScene {
protected:
    void SetUp() override
    {
        // The base class has to set up the scene first, because the table is placed into it.
        MotionScene::SetUp();
        Table = Place<TXQObjDataTable>("Tbl");
    }
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        ASSERT_TRUE(m);
        // Names such as Tbl have to be resolved against the scene before the macro can run.
        AnalyzeMacroList(&Scene, Table, m.get());
        m->Execute(Table, 0);
    }
    TXQObjDataTable* Table = nullptr;
};

TEST_F(DataTables, ScriptPropertiesReachTheCurrentCell)
{
    Load(*Table, T("/1=0:N/2=1:W#/1=1/2=a#/1=2/2=b#"));
    // The 7 set through column 2 reaches a text cell, which takes the empty text that comes with a
    // number. That wipes the 'z' and leaves just "/" in the log. Column 1 then takes the 7 as a
    // number.
    Run("Log Tbl.RowCount|Log Tbl.ColCount|Tbl.Row := 2|Tbl.Column := 2|Log Tbl.Data|Tbl.Data := 'z'"
        "|Tbl.Column := 1.5|Tbl.Data := 7|Log Tbl.Data + '/'|Tbl.Column := 1|Tbl.Data := 7|Log Tbl.Data");
    EXPECT_EQ(Take(), (QStringList{"2.00", "2.00", "b", "/", "7.00"})) << "1.5 rounds to column 2, a text column";
    EXPECT_EQ(Cells(*Table), QStringLiteral("1,a | 7,"));

    Run("Tbl.Text := '\\1=1:X' + CHR(27) + '\\1=p' + CHR(13) + CHR(10) + '\\1=q'|Log Tbl.Text");
    EXPECT_EQ(Take(), QStringList{T("/1=1:X#/1=p#/1=q#")});
    // Row 9 does not exist, so the assignment has no cell to go to. An empty text then removes
    // columns and rows together.
    Run("Tbl.Row := 9|Tbl.Data := 'lost'|Tbl.Text := ''");
    EXPECT_EQ(Table->ColCount(), 0);
    EXPECT_EQ(Table->RowCount(), 0);
}

TEST_F(DataTables, RecordRoundTripAndCopies)
{
    Load(*Table, T("/1=0:Score/2=1:Name#/1=12/2=Lan#"));
    Table->AddNewRow();
    // A backslash and both kinds of line break have to survive the scene record as well as the
    // table text.
    Table->SetData(2, 2, 0, QStringLiteral("a\\b\r\nc\nd"));
    Table->SetValue(196, 2, QString(), nullptr);
    const QString text = Table->Text();

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    ASSERT_EQ(again.ObjectList()->Count(), 1);
    auto* back = dynamic_cast<TXQObjDataTable*>(again.ObjectList()->Items(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Style(), 43);
    EXPECT_EQ(back->Text(), text);
    EXPECT_EQ(back->RowCount(), 2);
    EXPECT_EQ(SceneBytes(again), bytes);

    auto* copy = dynamic_cast<TXQObjDataTable*>(Scene.NewFrom(Table));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Text(), text);
    // The copy takes the contents but starts without a current cell.
    EXPECT_EQ(copy->Row(), 0);
    EXPECT_EQ(copy->Col(), 0);
    copy->SetData(1, 1, 99, QString());
    EXPECT_EQ(Table->Text(), text) << "the copy owns its rows";
}
