// Database objects: fields of every type read and written by scripts, where files are looked for,
// opening and closing, record moves and commands, records and copies.
#include "objects/widgets/DatabaseFixture.h"

#include "database/ODFComps.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::test;

namespace {

struct TFieldRead {
    uint8_t Kind = 0;
    double Number = 0;
    QString Text;
};

TFieldRead ReadField(TXQScene& Scene, TXQObjODF* Db, const char* Name)
{
    TFieldRead r;
    r.Kind = Scene.GetODFFieldInfo(Db, QString::fromLatin1(Name), r.Number, r.Text);
    return r;
}

} // namespace

class DatabaseObjects : public DatabaseScene {};

TEST_F(DatabaseObjects, EveryFieldTypeThroughScripts)
{
    MakeDatabase(Data + QStringLiteral("people.odf"));
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    Run("Db.Active := 1");
    ASSERT_TRUE(db->ComponentOpen());
    const double memoSize = MemoReferenceSize(Data + QStringLiteral("people.odf"), 1);
    ASSERT_GT(memoSize, 0);

    struct Case {
        const char* Field;
        const char* Assign;   // the right side of Db.$Field := ...
        uint8_t Kind;         // read back
        double Number;
        QString Text;
    };
    const Case cases[] = {
        {"NAME", "'Hoa ' + 'Mai'", 3, 0, QStringLiteral("Hoa Mai")},
        {"NAME", "'Café'", 3, 0, QStringLiteral("Café")},
        {"NAME", "'€5'", 3, 0, QString(QChar(0x80)) + u'5'},   // the ANSI byte widened as it is
        {"INITIAL", "'Xyz'", 3, 0, QStringLiteral("X")},
        {"INITIAL", "''", 3, 0, QString(QChar(0))},
        {"B", "200.4", 2, 200, {}},
        {"W", "65535", 2, 65535, {}},
        {"I", "-2.5", 2, -2, {}},                       // halves to even
        {"L", "123456.5", 2, 123456, {}},
        // Real and extended fields take whole numbers too, halves to even.
        {"R", "2.7", 2, 3, {}},
        {"R", "2.5", 2, 2, {}},
        {"R", "-3.5", 2, -4, {}},
        {"E", "0.125", 2, 0, {}},
        {"E", "2.5", 2, 2, {}},
        {"E", "3000000000.5", 2, 3E9, {}},              // beyond the integer range, still whole
        {"E", "-1000000 / 3", 2, -333333, {}},
        {"OK", "1", 5, 1, {}},
        {"OK", "0.4", 5, 0, {}},
        {"U", "'Việt Nam'", 3, 0, QStringLiteral("Việt Nam")},
        {"D", "5", 0, 0, {}},                           // dates have neither reader nor writer
        {"M", "99", 2, memoSize, {}},                          // a memo gives its size and takes nothing
    };
    for (const Case& c : cases) {
        Run((std::string("Db.$") + c.Field + " := " + c.Assign).c_str());
        const TFieldRead r = ReadField(Scene, db, c.Field);
        EXPECT_EQ(r.Kind, c.Kind) << c.Field << " := " << c.Assign;
        EXPECT_DOUBLE_EQ(r.Number, c.Number) << c.Field << " := " << c.Assign;
        EXPECT_EQ(r.Text, c.Text) << c.Field << " := " << c.Assign;
    }
    // The file's own setters keep fractions: the rounding is the script's.
    db->DatabaseFile()->SetFr(QStringLiteral("R"), 2.7);
    EXPECT_NEAR(ReadField(Scene, db, "R").Number, 2.7, 1e-9);
    Run("Db.$R := Db.$R");
    EXPECT_EQ(ReadField(Scene, db, "R").Number, 3);

    // Scripts read the fields by the same names, and the values reach the file.
    Run("Db.$NAME := 'Lan'|Db.$L := 7|odfFlush Db|Db.Active := 0|Db.Active := 1"
        "|Log Db.$NAME|Log Db.$L|Log Db.$R|Log Db.$E * 3|Log Db.$U|Log Db.$M|Log Db.$OK");
    EXPECT_EQ(Take(), (QStringList{"Lan", "7.00", "3.00", "-999999.00", "Việt Nam", PropFloatToText(memoSize), "0.00"}));
}

TEST_F(DatabaseObjects, UnknownFieldsAreLogged)
{
    MakeDatabase(Data + QStringLiteral("people.odf"));
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    db->SetActive(true);
    Run("Log Db.$NOPE|Db.$Nope2 := 1");
    EXPECT_EQ(Take(), (QStringList{"Field not found: NOPE", "0.00", "Field not found: Nope2"}));
    db->SetActive(false);
    Run("Log Db.$NOPE|Db.$NOPE := 1");
    EXPECT_EQ(Take(), QStringList{"0.00"}) << "a closed database reads nothing and logs nothing";
}

TEST_F(DatabaseObjects, FilesAreFoundInsideTheScriptFoldersOnly)
{
    QDir().mkpath(Data + QStringLiteral("sub"));
    QDir().mkpath(Data + QStringLiteral("scene"));
    MakeDatabase(Data + QStringLiteral("a.odf"), 1);
    MakeDatabase(Data + QStringLiteral("sub/a.odf"), 2);
    MakeDatabase(Data + QStringLiteral("scene/s.odf"), 3);
    MakeDatabase(Outside + QStringLiteral("a.odf"), 4);
    MakeDatabase(Outside + QStringLiteral("o.odf"), 5);
    Scene.ScenePath = Data + QStringLiteral("scene/");

    struct Case {
        QString Path;
        const char* Filename;
        int Reccount;   // of the file opened, 0 when none
    };
    const Case cases[] = {
        {QString(), "a.odf", 1},
        {QString(), "sub\\a.odf", 1},                 // the bare name, from the data folder
        {QStringLiteral("sub"), "a.odf", 2},          // a folder relative to the data folder
        {Data + QStringLiteral("sub\\"), "x\\a.odf", 2},
        {QString(), "s.odf", 3},                      // the scene folder
        {Outside, "o.odf", 0},                        // outside: not opened
        {Outside, "a.odf", 1},                        // ... and the data folder's file is taken
        {QStringLiteral("../Outside"), "o.odf", 0},
        {QString(), "../Outside/o.odf", 0},
        {QString(), "missing.odf", 0},
        {QString(), "", 0},
    };
    for (const Case& c : cases) {
        TXQObjODF* db = PlaceDatabase("Db", QString::fromUtf8(c.Filename));
        db->SetODFPath(c.Path);
        db->SetActive(true);
        EXPECT_EQ(db->Active(), c.Reccount > 0) << c.Path.toStdString() << " " << c.Filename;
        double n = -1;
        QString s;
        TObject* o = nullptr;
        db->GetValue(151, n, s, o);
        EXPECT_EQ(n, c.Reccount) << c.Path.toStdString() << " " << c.Filename;
        Scene.ObjectList()->Remove(db);
    }
}

// A scene or data folder written as a link and ".." stands, for the check and for the opening,
// in the folder it names; the system alone would take it to the link's parent outside. Each
// folder is searched where it is checked: x.odf lies outside and in the data folder, y.odf in
// the folder the written name stands in and in the data folder.
TEST_F(DatabaseObjects, FoldersThroughALinkAndBackAreSearchedWhereTheyAreChecked)
{
    ASSERT_TRUE(QDir().mkpath(Outside + QStringLiteral("deep")));
    ASSERT_TRUE(QDir().mkpath(Data + QStringLiteral("dd")));
    ASSERT_TRUE(QFile::link(Outside + QStringLiteral("deep"), Data + QStringLiteral("up")));
    const QString back = Data + QStringLiteral("up/../");
    MakeDatabase(Outside + QStringLiteral("x.odf"), 5);
    MakeDatabase(Data + QStringLiteral("dd/x.odf"), 3);
    MakeDatabase(Data + QStringLiteral("y.odf"), 2);
    MakeDatabase(Data + QStringLiteral("dd/y.odf"), 3);
    ASSERT_TRUE(QFileInfo(back + QStringLiteral("x.odf")).isFile()) << "the system reads the folder as Outside";

    struct Case {
        const char* Which;
        QString ScenePath, DataPath;
        const char* Filename;
        int Reccount;   // of the file opened, 0 when none
    };
    const Case cases[] = {
        {"scene folder", back, Data + QStringLiteral("dd/"), "x.odf", 3},   // then the data folder
        {"scene folder", back, Data + QStringLiteral("dd/"), "y.odf", 2},
        {"data folder", Data + QStringLiteral("dd/none/"), back, "x.odf", 0},
        {"data folder", Data + QStringLiteral("dd/none/"), back, "y.odf", 2},
    };
    for (const Case& c : cases) {
        Scene.ScenePath = c.ScenePath;
        Scene.DataPath = c.DataPath;
        TXQObjODF* db = PlaceDatabase("Db", QString::fromUtf8(c.Filename));
        db->SetODFPath(QStringLiteral("none"));   // a folder without the file: the search goes on
        db->SetActive(true);
        double n = -1;
        QString s;
        TObject* o = nullptr;
        db->GetValue(151, n, s, o);
        EXPECT_EQ(n, c.Reccount) << c.Which << " " << c.Filename;
        Scene.ObjectList()->Remove(db);
    }
}

TEST_F(DatabaseObjects, MemoFilesAreFoundInsideTheScriptFoldersOnly)
{
    // Each data file a real copy of one inside; its memo file itself, or a link to the memo
    // file of a database inside or outside the script folders.
    MakeDatabase(Data + QStringLiteral("in.odf"), 1);
    MakeDatabase(Outside + QStringLiteral("out.odf"), 1);
    struct Case {
        const char* Name;
        QString LinkTo;  // empty: the memo file is its own
        bool Opens;
    };
    const Case cases[] = {
        {"own", QString(), true},
        {"linkin", Data + QStringLiteral("in.odm"), true},
        {"linkout", Outside + QStringLiteral("out.odm"), false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        ASSERT_TRUE(QFile::copy(Data + QStringLiteral("in.odf"), Data + name + QStringLiteral(".odf")));
        const QString memo = Data + name + QStringLiteral(".odm");
        ASSERT_TRUE(c.LinkTo.isEmpty() ? QFile::copy(Data + QStringLiteral("in.odm"), memo) : QFile::link(c.LinkTo, memo));
        TXQObjODF* db = PlaceDatabase("Db", name + QStringLiteral(".odf"));
        db->SetActive(true);
        EXPECT_EQ(db->Active(), c.Opens) << c.Name;
        Run("Log GETMEMOTEXT(GETOBJECT('Db'), 'M')");
        EXPECT_EQ(Take(), QStringList{c.Opens ? "memo" : "0.00"}) << c.Name; // a closed database reads nothing
        Scene.ObjectList()->Remove(db);
    }
}

TEST_F(DatabaseObjects, IndexesAreFoundLikeTheirFiles)
{
    QDir().mkpath(Data + QStringLiteral("idx"));
    MakeDatabase(Data + QStringLiteral("idx/people.odf"), 3, true);
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    db->SetODFPath(QStringLiteral("idx"));
    db->SetIndexFilename(QStringLiteral("names.idx"));
    Run("Db.Active := 1|Db.Recno := 3|Log Db.$NAME");
    EXPECT_EQ(Take(), QStringList{"An"}) << "the index is not looked for in the database's folder";
    Run("Db.IndexPath := 'idx'|Db.Active := 0|Db.Active := 1|Log Db.$NAME|Db.Recno := 3|Log Db.$NAME");
    EXPECT_EQ(Take(), (QStringList{"An", "Minh"})) << "in the index's order";
    Run("Db.IndexFilename := 'none.idx'|Db.Active := 0|Db.Active := 1|Log Db.$NAME");
    EXPECT_EQ(Take(), QStringList{"Lan"}) << "a missing index opens the file without one";
}

TEST_F(DatabaseObjects, RecordsCommandsAndReadOnlyFiles)
{
    MakeDatabase(Data + QStringLiteral("people.odf"));
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    Run("Log Db.Recno|Log Db.Reccount|Db.Recno := 2|odfAppendBlank Db|Log Db.Reccount");
    EXPECT_EQ(Take(), (QStringList{"0.00", "0.00", "0.00"})) << "closed: nothing moves, nothing is added";

    Run("Db.Active := 1|Log Db.Recno|Db.Recno := 2.5|Log Db.Recno|Log Db.$NAME|Db.Recno := 9|Log Db.Recno"
        "|Db.Deleted := 1|Log Db.Deleted|odfAppendBlank Db|Log Db.Reccount|Log Db.Recno|Db.$NAME := 'New'"
        "|Db.Recno := 2|odfInsertBlank Db|Log Db.Reccount|Db.$NAME := 'Ins'|odfFlush Db|Db.Reccount := 1|Log Db.Reccount");
    EXPECT_EQ(Take(), (QStringList{"1.00", "2.00", "Minh", "2.00", "1.00", "4.00", "4.00", "5.00", "5.00"}));
    Run("Db.Active := 0|Db.Active := 1|Db.Recno := 2|Log Db.$NAME|Log Db.Deleted|Db.Recno := 5|Log Db.$NAME");
    EXPECT_EQ(Take(), (QStringList{"Ins", "0.00", "New"}));

    // Read-only: the record buffer takes the value, the file does not.
    Run("Db.Active := 0|Db.ReadOnly := 1|Db.Active := 1|Db.$NAME := 'Gone'|Log Db.$NAME|odfFlush Db"
        "|Db.Active := 0|Db.Active := 1|Log Db.$NAME");
    EXPECT_EQ(Take(), (QStringList{"Gone", "Lan"}));
    EXPECT_FALSE(db->AppendBlank());
}

TEST_F(DatabaseObjects, StoredActiveFlagOpensNothing)
{
    MakeDatabase(Data + QStringLiteral("people.odf"));
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"), true);
    db->SetActive(true);
    ASSERT_TRUE(db->ComponentOpen());
    const QByteArray bytes = SceneBytes(Scene);

    TXQScene again;
    again.SetDataPath(Data);
    ASSERT_TRUE(LoadScene(again, bytes));
    auto* back = dynamic_cast<TXQObjODF*>(again.ObjectList()->Items(0));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Active());
    EXPECT_FALSE(back->ComponentOpen()) << "read from the scene file: closed";
    back->SetActive(true);
    EXPECT_FALSE(back->ComponentOpen()) << "already on";
    back->SetActive(false);
    back->SetActive(true);
    EXPECT_TRUE(back->ComponentOpen());
}

TEST_F(DatabaseObjects, RecordRoundTripAndCopies)
{
    MakeDatabase(Data + QStringLiteral("people.odf"));
    TXQObjODF* db = PlaceDatabase("Db", QStringLiteral("people.odf"));
    db->SetODFPath(QStringLiteral("a\\b"));
    db->SetIndexPath(QStringLiteral("c"));
    db->SetIndexFilename(QStringLiteral("n.idx"));
    EXPECT_EQ(db->Style(), 38);
    EXPECT_EQ(db->ID(), -1);
    const QString props = db->GetPropText();
    EXPECT_TRUE(props.endsWith(QStringLiteral("Path:a\\b\rFilename:people.odf\rIdxPath:c\rIdxFile:n.idx\rReadOnly:0\r")))
        << props.toStdString();

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    auto* back = dynamic_cast<TXQObjODF*>(again.ObjectList()->Items(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ODFPath(), QStringLiteral("a\\b"));
    EXPECT_EQ(back->IndexFilename(), QStringLiteral("n.idx"));
    EXPECT_FALSE(back->ReadOnly());
    EXPECT_EQ(SceneBytes(again), bytes);

    db->SetODFPath(QString());
    db->SetActive(true);
    ASSERT_TRUE(db->ComponentOpen());
    auto* copy = dynamic_cast<TXQObjODF*>(Scene.NewFrom(db));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->Active());
    EXPECT_FALSE(copy->ComponentOpen()) << "a copy starts closed";
    EXPECT_EQ(copy->Filename(), QStringLiteral("people.odf"));
    EXPECT_EQ(copy->IndexPath(), QStringLiteral("c"));
    EXPECT_FALSE(copy->ReadOnly());

    // Script properties of the settings.
    Run("Db_copy.ODFPath := 'p'|Db_copy.Filename := 'f'|Db_copy.IndexPath := 'ip'|Db_copy.IndexFilename := 'if'"
        "|Db_copy.ReadOnly := 0.5|Log Db_copy.ODFPath + Db_copy.Filename + Db_copy.IndexPath + Db_copy.IndexFilename"
        "|Log Db_copy.ReadOnly");
    EXPECT_EQ(Take(), (QStringList{"pfipif", "1.00"}));

    EXPECT_FALSE(db->CreateNewODF(QString()));
    EXPECT_FALSE(copy->CreateNewODF(QStringLiteral("x.odf"))) << "closed";
}
