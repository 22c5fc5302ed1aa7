// The formula functions on database objects and data tables, called from formulas of a scene that
// holds real objects of both kinds, with the wrong-argument cases.
#include "objects/widgets/DataTable.h"
#include "objects/widgets/DatabaseFixture.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/SceneFormulaAdapter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// A picture tracker that keeps the size of every picture it is given.
class TTrackerProbe : public TXQObjBase, public IXQTrackerKind {
public:
    void EnableItem(const QString&, bool) override {}
    // Only the size is copied, so the probe does not depend on how long the picture lives. Each
    // call adds one entry.
    void SetImage(const TDibObject* ADib) override { Sizes << QSize(ADib->Width(), ADib->Height()); }
    QList<QSize> Sizes;
};

// Text may be left out, and then the result's text must be empty. In the tables below kind 2 goes
// with numbers, 3 with texts and 0 with no value.
struct TCall {
    const char* Formula;
    uint8_t Kind;
    double Number;
    const char* Text = "";
};

class DatabaseFunctions : public DatabaseScene {
protected:
    void SetUp() override
    {
        DatabaseScene::SetUp();
        Table = Place<TXQObjDataTable>("Tbl");
        // The first line sets up the columns, N for numbers and W for texts; the three lines after
        // it are the rows, so row 1 is (3.14, Ba).
        Table->SetValue(131, 0, QStringLiteral("\\1=0:N\\2=1:W\r\n\\1=3.14\\2=Ba\r\n\\1=abc\\2=ca\r\n\\1=0\\2=bA"), nullptr);
        Place<TXQObjBase>("Other");
        Tracker = Place<TTrackerProbe>("Trk");
    }

    TFormulaValue Eval(const char* Text)
    {
        QString s = QString::fromUtf8(Text);
        // Formulas are written with ' in place of " to spare the escapes, so none of them can hold
        // a real apostrophe.
        s.replace(u'\'', u'"');
        std::unique_ptr<TFormula> f = ParseFormula(s);
        TFormulaValue v;
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded here and the next line leaves before the null formula is used.
        EXPECT_TRUE(f) << Text;
        if (!f) return v;
        IFormulaScene* scene = SceneFormulas(&Scene);
        f->Prepare(scene);
        v.Kind = EvaluateFormula(scene, nullptr, nullptr, f.get(), v.Number, v.Text, v.Object);
        return v;
    }

    // The calls share one scene and a mismatch does not stop the loop, so one failed change can
    // make later calls fail as well.
    void Check(std::initializer_list<TCall> Calls)
    {
        for (const TCall& c : Calls) {
            const TFormulaValue v = Eval(c.Formula);
            EXPECT_EQ(v.Kind, c.Kind) << c.Formula;
            EXPECT_DOUBLE_EQ(v.Number, c.Number) << c.Formula;
            EXPECT_EQ(v.Text, QString::fromUtf8(c.Text)) << c.Formula;
        }
    }

    TXQObjDataTable* Table = nullptr;
    TTrackerProbe* Tracker = nullptr;
};

} // namespace

// The cell functions take the column, by number or by name in either case, before the row. The row
// count goes 3, 4 (new row), 5 (insert at 1), 6 (insert at 6), 5 (delete 6). An insert may name
// the place just past the last row: with 5 rows, 6 appends and 7 is refused. Column N keeps two
// decimals, so 2.345 is read back as 2.35 and a search for 2.34999 finds it, while 'xyz' is
// searched as 0 and stops at row 1. TABLEDATACLEAR gives 0 even when it works, hence the look at
// RowCount.
TEST_F(DatabaseFunctions, DataTables)
{
    // In order: later calls see what earlier ones changed.
    Check({
        {"GETTABLEDATA(Tbl, 1, 1)", 2, 3.14},
        {"GETTABLEDATA(Tbl, 'w', 2.4)", 3, 0, "ca"},
        {"GETTABLEDATA(Tbl, 'W', 0)", 0, 0},
        {"GETTABLEDATA(Tbl, 'nosuch', 1)", 0, 0},
        {"GETTABLEDATA(Tbl, 3, 1)", 0, 0},
        {"GETTABLEDATA(Tbl, Other, 1)", 2, 0},
        {"GETTABLEDATA(Other, 1, 1)", 2, 0},
        {"GETTABLEDATA(Tbl, 1)", 2, 0},
        {"GETTABLEDATA(Tbl, 1, '1')", 2, 0},

        {"SETTABLEDATA(Tbl, 1, 2, 'x')", 2, 1},
        {"GETTABLEDATA(Tbl, 1, 2)", 2, 0},
        {"SETTABLEDATA(Tbl, 'W', 2, 5)", 2, 1},
        {"GETTABLEDATA(Tbl, 2, 2)", 3, 0, ""},
        {"SETTABLEDATA(Tbl, 'n', 1, 2.345)", 2, 1},
        {"GETTABLEDATA(Tbl, 1, 1)", 2, 2.35},
        {"SETTABLEDATA(Tbl, 9, 1, 5)", 2, 1},
        {"SETTABLEDATA(Tbl, 1, 4, 5)", 2, 0},
        {"Tbl.RowCount", 2, 3},
        {"SETTABLEDATA(Tbl, 1, 1)", 2, 0},
        {"SETTABLEDATA(Other, 1, 1, 1)", 2, 0},

        {"TABLEDATANEWROW(Tbl)", 2, 4},
        {"Tbl.Row", 2, 4},
        {"TABLEDATANEWROW(Other)", 2, 0},
        {"TABLEDATAINSERTROW(Tbl, 1)", 2, 1},
        {"Tbl.Row", 2, 1},
        {"TABLEDATAINSERTROW(Tbl, 7)", 2, 0},
        {"TABLEDATAINSERTROW(Tbl, 0)", 2, 0},
        {"TABLEDATAINSERTROW(Tbl, 6)", 2, 6},
        {"TABLEDATAINSERTROW(Tbl)", 2, 0},
        {"TABLEDATADELETEROW(Tbl, 6)", 2, 1},
        {"TABLEDATADELETEROW(Tbl, 6)", 2, 0},
        {"TABLEDATADELETEROW(Tbl, 0)", 2, 0},
        {"TABLEDATADELETEROW(Tbl, '1')", 2, 0},
        {"Tbl.RowCount", 2, 5},

        // Rows now: (0, ''), (2.35, Ba), (0.00, ''), (0, bA), (0, '').
        {"INDEXOF(Tbl, 1, 2.34999)", 2, 2},
        {"INDEXOF(Tbl, 'n', '2,35')", 2, 2},
        {"INDEXOF(Tbl, 2, 'BA')", 2, 2},
        {"INDEXOF(Tbl, 'W', 'none')", 2, 0},
        {"INDEXOF(Tbl, 1, 'xyz')", 2, 1},
        {"INDEXOF(Tbl, 3, 0)", 2, 0},
        {"INDEXOF(Tbl, 'nosuch', 0)", 2, 0},
        {"INDEXOF(Tbl, 1)", 2, 0},
        {"INDEXOF(Other, 1, 0)", 2, 0},

        {"TABLEDATACLEAR(Tbl)", 2, 0},
        {"Tbl.RowCount", 2, 0},
        {"Tbl.ColCount", 2, 2},
        {"TABLEDATACLEAR(Other)", 2, 0},
    });
}

TEST_F(DatabaseFunctions, DatabaseRecordsAndMemos)
{
    MakeDatabase(Data + QStringLiteral("people.odf"), 3, true);
    {
        // A picture in the memo of record 2.
        TODFFile file(Data + QStringLiteral("people.odf"), 2);
        ASSERT_EQ(file.State(), 0);
        // The sides are unequal, so that a swapped width and height would show.
        QImage image(5, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Only record 2 gets the picture; record 1 keeps its text memo, which the tracker calls
        // below need for contrast.
        file.Go(2);
        ASSERT_EQ(file.SaveToMemo(QStringLiteral("M"), png.constData(), uint32_t(png.size()), 12), 0);
        ASSERT_TRUE(file.Flush());
    }
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    db->SetActive(true);
    TXQObjODF* indexed = PlaceDatabase("Idx", QStringLiteral("people.odf"), true);
    indexed->SetIndexFilename(QStringLiteral("names.idx"));
    indexed->SetActive(true);
    // Never made active, so it serves as the closed database in the cases below.
    PlaceDatabase("Closed", QStringLiteral("people.odf"));
    ASSERT_TRUE(db->ComponentOpen() && indexed->ComponentOpen());

    // The size must be above 0, because 0 is also the answer to a wrong call and would prove
    // nothing.
    const double memoSize = MemoReferenceSize(Data + QStringLiteral("people.odf"), 1);
    ASSERT_GT(memoSize, 0);
    // SEEK and FIND give the number of the first matching record, or 0. L > 15 fits records 2 and
    // 3, so the answer is 2.
    Check({
        {"GETMEMOSIZE(Db, 'M')", 2, memoSize},
        {"GETMEMOSIZE(Db, 'NAME')", 2, 0},
        {"GETMEMOSIZE(Db, 'L')", 2, 0},
        {"GETMEMOSIZE(Db, 'NOPE')", 2, 0},
        {"GETMEMOSIZE(Db)", 2, 0},
        {"GETMEMOSIZE(Db, 'M', 1)", 2, 0},
        {"GETMEMOSIZE(Closed, 'M')", 2, 0},

        {"SEEK(Idx, 'Minh')", 2, 3},
        {"SEEK(Idx, 'An')", 2, 1},
        {"SEEK(Idx, 'Nobody')", 2, 0},
        {"SEEK(Idx, 5)", 2, 0},
        {"SEEK(Idx)", 2, 0},
        {"SEEK(Db, 'An')", 2, 0},          // no index
        {"SEEK(Closed, 'An')", 2, 0},
        {"SEEK(Other, 'An')", 2, 0},

        {"FIND(Db, 'L = 20')", 2, 2},
        {"FIND(Db, 'L > 15')", 2, 2},
        {"FIND(Db, 'L = ' + STR(30))", 2, 3},
        {"FIND(Db, 'L = 99')", 2, 0},
        {"FIND(Db, 1)", 2, 0},
        {"FIND(Db, 'L = 20', 1)", 2, 0},
        {"FIND(Closed, 'L = 20')", 2, 0},

        {"CREATENEWODFFROM(Db, 'empty.odf')", 2, 1},
        {"CREATENEWODFFROM(Db, '')", 2, 0},
        {"CREATENEWODFFROM(Db, '../Outside/x.odf')", 2, 0},
        {"CREATENEWODFFROM(Closed, 'c.odf')", 2, 0},
        {"CREATENEWODFFROM(Db)", 2, 0},
        {"CREATENEWODFFROM(Other, 'o.odf')", 2, 0},
    });
    // The result 0 alone would not show that a refused call left no file behind.
    EXPECT_FALSE(QFile::exists(Outside + QStringLiteral("x.odf")));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("c.odf")));
    {
        TODFFile made(Data + QStringLiteral("empty.odf"), 0);
        ASSERT_EQ(made.State(), 0);
        EXPECT_EQ(made.Reccount(), 0u);
        EXPECT_EQ(made.FieldCount(), 12);
    }

    // Db stands on record 1 for the first tracker call and on record 2 for the next ones. The
    // function gives 0 with or without a picture, so only the probe's list tells the cases apart.
    db->SetValue(150, 1, QString(), nullptr);
    Check({{"LOADMEMODIBTOTRACKER(Trk, Db, 'M')", 2, 0}});
    EXPECT_TRUE(Tracker->Sizes.isEmpty()) << "a text memo holds no picture";
    db->SetValue(150, 2, QString(), nullptr);
    Check({
        {"LOADMEMODIBTOTRACKER(Trk, Db, 'M')", 2, 0},
        {"LOADMEMODIBTOTRACKER(Other, Db, 'M')", 2, 0},
        {"LOADMEMODIBTOTRACKER(Trk, Closed, 'M')", 2, 0},
        {"LOADMEMODIBTOTRACKER(Trk, Db)", 2, 0},
        {"LOADMEMODIBTOTRACKER(Db, 'M')", 2, 0},
    });
    // Exactly one entry: the calls with wrong arguments delivered nothing.
    EXPECT_EQ(Tracker->Sizes, QList<QSize>{QSize(5, 3)});
}

// CREATENEWODFFROM naming a file that an open database object holds, its own or another's (or
// the memo file beside it), gives 0 and leaves the files whole; the objects reopen them as they
// were. Once nothing holds the name, it is replaced.
TEST_F(DatabaseFunctions, CreateNewOdfFromRefusesFilesThatOpenObjectsHold)
{
    MakeDatabase(Data + QStringLiteral("people.odf"), 5);
    MakeDatabase(Data + QStringLiteral("other.odf"), 2);
    PlaceDatabase("Db", QStringLiteral("people.odf"));
    PlaceDatabase("Db2", QStringLiteral("other.odf"));
    // Statements are parted by "|" and each Log adds one line to what Take gives back. Reccount is
    // read after the first refusal to show that Db still works.
    Run("Db.Active := 1|Db2.Active := 1|Log CREATENEWODFFROM(Db, 'people.odf')|Log Db.Reccount"
        "|Log CREATENEWODFFROM(Db, 'other.odf')|Log CREATENEWODFFROM(Db2, 'people.odf')"
        "|Log CREATENEWODFFROM(Db, 'people.dat')|Log CREATENEWODFFROM(Db, 'other.odm')");
    EXPECT_EQ(Take(), (QStringList{"0.00", "5.00", "0.00", "0.00", "0.00", "0.00"}));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("people.dat")));
    // Closing and opening again makes the objects open their files anew, so the counts, the name
    // in the last record and the memo of the first come from what the refused calls left.
    Run("Db.Active := 0|Db.Active := 1|Log Db.Reccount|Db.Recno := 5|Log Db.$NAME|Db.Recno := 1|Log Db.$M"
        "|Db2.Active := 0|Db2.Active := 1|Log Db2.Reccount");
    EXPECT_EQ(Take(), (QStringList{"5.00", "Binh", PropFloatToText(MemoReferenceSize(Data + QStringLiteral("people.odf"), 1)),
                                   "2.00"}));
    // Db2 lets go of other.odf first, so the call that gave 0 above now gives 1, and the reopened
    // file has 0 records instead of 2.
    Run("Db2.Active := 0|Log CREATENEWODFFROM(Db, 'other.odf')|Db2.Active := 1|Log Db2.Active|Log Db2.Reccount");
    EXPECT_EQ(Take(), (QStringList{"1.00", "1.00", "0.00"}));
}
