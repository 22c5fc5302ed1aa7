// The formula functions and commands over a scene's script handles: files written and read back
// by scripts, arrays, file searches, the default results, and names that leave the script folders.
#include "ScriptSceneFixture.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// A database object over a file the test owns.
class TDatabaseProbe : public TXQObjBase, public IXQDatabaseKind {
public:
    uint8_t GetField(const QString&, double&, QString&) override { return 0; }
    void SetField(const QString&, double, const QString&) override {}
    // The database counts as open exactly while File is set, so a test opens it by assigning the
    // pointer.
    bool DatabaseActive() const override { return File != nullptr; }
    bool ComponentOpen() const override { return File != nullptr; }
    TODFFile* DatabaseFile() const override { return File; }
    // Not owned: the test keeps the file in its own unique_ptr.
    TODFFile* File = nullptr;
};

using ScriptFiles = script_test::ScriptScene;

} // namespace

TEST_F(ScriptFiles, AScriptWritesAFileAndReadsItBack)
{
    // The path is Notes\..\notes.txt: backslashes work as separators and ".." is resolved, so the
    // file lands in Data itself although no Notes folder was made. The result 1 is the handle.
    EXPECT_EQ(Eval("FILECREATE('Notes\\..\\notes.txt')"), 1);
    EXPECT_TRUE(QFile::exists(Data + QStringLiteral("notes.txt"))) << "relative to the data folder";
    // A number is written as rounded text: 12.6 becomes "13", as the read below shows.
    EXPECT_EQ(Eval("FILEWRITELN(1, 12.6)"), 1);
    EXPECT_EQ(Eval("FILEWRITELN(1, 'two')"), 1);
    // Writes the number 65 as two bytes, not as digits.
    EXPECT_EQ(Eval("FILEWRITE(1, 65, 2)"), 1);
    // The last argument limits the length: only "abc" of "abcdef" is written.
    EXPECT_EQ(Eval("FILEWRITETEXT(1, 'abcdef', 3)"), 1);
    // "13" and "two" each with a two-byte line end make 4 and 5, then 2 bytes for the number and 3
    // for the text: 14.
    EXPECT_EQ(Eval("FILESIZE(1)"), 4 + 5 + 2 + 3);
    // Also moves to the start, which the reads below need, since writing left the position at the
    // end.
    EXPECT_EQ(Eval("FILEPOSITION(1, 0)"), 14) << "the position before the move";
    EXPECT_EQ(Text("FILEREADLN(1)"), QStringLiteral("13"));
    EXPECT_EQ(Text("FILEREADLN(1)"), QStringLiteral("two"));
    EXPECT_EQ(Eval("FILEREAD(1, 2)"), 65);
    // Asking for 9 characters with 3 left gives those 3 and no error.
    EXPECT_EQ(Text("FILEREADTEXT(1, 9)"), QStringLiteral("abc"));
    EXPECT_EQ(Eval("FILEEOF(1)"), 1);
    // The same file may be open twice: handle 1 is still open, so this reader gets 2.
    EXPECT_EQ(Eval("FILEOPEN('notes.txt', 0)"), 2);
    EXPECT_EQ(Eval("FILECLOSE(1)"), 1);
    EXPECT_EQ(Eval("FILEOPEN('notes.txt', 1)"), 0) << "handle 2 reads it: not opened for writing";
    EXPECT_EQ(Eval("FILECREATE('other.txt')"), 3) << "handle 2 held: 1 is not reused yet";
    // Handle 1 was closed above, and closing it again gives 0.
    EXPECT_EQ(Eval("FILECLOSE(1)"), 0);
    EXPECT_EQ(Eval("FILEEXISTS('notes.txt')"), 1);
    // Drops the handles still open, 2 and 3, so that nothing holds notes.txt when it is deleted.
    Scene.ObjectManager()->Clear();
    EXPECT_EQ(Eval("FILEDELETE('notes.txt')"), 1);
    EXPECT_EQ(Eval("FILEEXISTS('notes.txt')"), 0);
}

TEST_F(ScriptFiles, DefaultsOnBadHandlesAndArguments)
{
    struct TCase {
        const char* Formula;
        double Expected;
    };
    // The default depends on the function and on the kind of mistake. FILEEOF gives 1 for handle
    // 0, so a loop that reads to the end stops, but 0 for a text argument. ARRAYLEN gives -1 for
    // an unknown handle, but 0 for text.
    const TCase cases[] = {
        {"FILEOPEN('missing.txt', 0)", 0}, {"FILESIZE(0)", 0},       {"FILEEOF(0)", 1},
        {"FILEEOF('x')", 0},               {"FILEFINDNEXT(0)", 0},   {"FILEFINDNEXT()", -1},
        {"FILEEXISTS()", -1},              {"FILEEXISTS(3)", -1},    {"FILECLOSE(7)", 0},
        {"FILEWRITE(0, 1, 1)", 0},         {"FILEREAD(0, 1)", 0},    {"ARRAYLEN(12345)", -1},
        {"ARRAYLEN('x')", 0},              {"NEWBYTEARRAY(0)", 0},   {"NEWINTARRAY('x')", 0},
        {"FILEFINDFIRST('*.none')", 0},    {"FILECREATE(5)", 0},     {"FILEDELETE('missing')", 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(Eval(c.Formula), c.Expected) << c.Formula;
    EXPECT_EQ(Text("FILEREADTEXT(0, 4)"), QString());
    EXPECT_EQ(Text("FILEREADLN(0)"), QString());
    // None of the failed calls may leave a handle behind.
    EXPECT_EQ(Scene.ObjectManager()->Count(), 0);
}

TEST_F(ScriptFiles, ArraysThroughFunctionsAndCommands)
{
    // A byte element keeps the low eight bits: 300 - 256 = 44. Index 3 is past the end of a
    // three-element array, and setting it must change nothing. The integer array keeps the sign of
    // -5.
    Run("AppVar $a Number|$a := NEWBYTEARRAY(3)|SetArray $a 0, 300|SetArray $a 3, 9|AppVar $i Number|"
        "$i := NEWINTARRAY(2)|SetArray $i 1, -5");
    EXPECT_EQ(App.GetVar(u"$a")->Value, 1);
    EXPECT_EQ(App.GetVar(u"$i")->Value, 2);
    EXPECT_EQ(Eval("ARRAY($a, 0)"), 44);
    EXPECT_EQ(Eval("ARRAY($a, 1)"), 0) << "arrays start zeroed";
    // The length used as an index is one past the last element; reading there gives 0, not the 9
    // that was offered to it.
    EXPECT_EQ(Eval("ARRAY($a, ARRAYLEN($a))"), 0);
    EXPECT_EQ(Eval("ARRAY($a, -1)"), 0);
    EXPECT_EQ(Eval("ARRAY($i, 1)"), -5);
    EXPECT_EQ(Eval("ARRAYLEN($i)"), 2);
    Run("FreeArray $a");
    // A freed array answers -1 like an unknown handle, while the other array keeps its number and
    // contents.
    EXPECT_EQ(Eval("ARRAYLEN($a)"), -1);
    EXPECT_EQ(Eval("ARRAYLEN($i)"), 2);
}

TEST_F(ScriptFiles, SearchesAndNamesOutside)
{
    QDir().mkpath(Data + QStringLiteral("Set"));
    for (const char* name : {"Set/a.txt", "Set/b.txt"}) {
        // Leaving each round destroys f, which closes the file, so its three bytes are on disk
        // before the search reads the size.
        QFile f(Data + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    EXPECT_EQ(Eval("FILEFINDFIRST('Set\\*.txt')"), 1);
    // FILEFINDFIRST already stands on the first match, so the information can be read before any
    // FILEFINDNEXT.
    EXPECT_EQ(Text("FILEFINDINFO(1)"), QStringLiteral("a.txt"));
    // Information 1 is the size, 3 bytes; 0, used below, is the name, the same as leaving the
    // argument out.
    EXPECT_EQ(Eval("FILEFINDINFO(1, 1)"), 3);
    EXPECT_EQ(Eval("FILEFINDINFO(1, 7)"), 0);
    EXPECT_EQ(Eval("FILEFINDINFO(1, 'x')"), 0);
    EXPECT_EQ(Eval("FILEFINDNEXT(1)"), 1);
    EXPECT_EQ(Text("FILEFINDINFO(1, 0)"), QStringLiteral("b.txt"));
    EXPECT_EQ(Eval("FILEFINDNEXT(1)"), 0);
    // Running out of matches doesn't close the search: its handle is still there to be closed.
    EXPECT_EQ(Eval("FILEFINDCLOSE(1)"), 1);

    for (const char* formula : {"FILECREATE('../Outside/x.txt')", "FILECREATE('..\\Outside\\x.txt')",
                                "FILEFINDFIRST('../Outside/*')", "FILEEXISTS('../Data/../Outside')"})
        EXPECT_EQ(Eval(formula), 0) << formula;
    // The file is really there and named by its full path, so the 0 from FILEDELETE means refused,
    // not missing.
    const QString outside = Outside + QStringLiteral("x.txt");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(Eval(("FILEDELETE('" + outside.toStdString() + "')").c_str()), 0);
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ScriptFiles, MemoPicturesAndDataByHandle)
{
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QStringLiteral("PIC"), 0, 0);
    st->UpdatePosition();
    auto file = TODFFile::CreateNew(Data + QStringLiteral("m.odf"), std::move(st));
    ASSERT_EQ(file->State(), 0);
    // Five pixels wide, so its width tells it from the 1 by 1 picture placed in entry 0.
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    file->AppendBlank();
    file->SaveToMemo(QStringLiteral("PIC"), png.constData(), uint32_t(png.size()), 12);
    // Record 1 holds the picture and record 2 has an empty memo; file->Go chooses which one the
    // formulas see.
    file->AppendBlank();

    auto* db = new TDatabaseProbe;
    db->SetObjName(QStringLiteral("Db"));
    db->SetParent(&Scene);
    Scene.ObjectList()->Add(db);
    // Fills entry 0, so that LOADMEMODIBTOENTRY has one entry to replace and entry 1 doesn't
    // exist.
    auto old = std::make_unique<TDibObject>(true);
    old->SetSize(1, 1);
    Scene.AddDib(std::move(old), QString());

    file->Go(1);
    EXPECT_EQ(Eval("GETMEMODIB(GETOBJECT('Db'), 'PIC')"), 0) << "the database is closed";
    db->File = file.get();
    EXPECT_EQ(Eval("GETMEMODIB(GETOBJECT('Db'), 'PIC')"), 1);
    EXPECT_EQ(Eval("GETMEMODATA(GETOBJECT('Db'), 'PIC')"), 2);
    // The data handle holds the memo's bytes as stored, still PNG, not a decoded picture.
    EXPECT_EQ(Scene.ObjectManager()->GetData(2)->Bytes(), png);
    EXPECT_EQ(Eval("GETMEMODIB(GETOBJECT('Db'), 'PIC', 1)"), 0) << "exactly two arguments";
    EXPECT_EQ(Eval("LOADMEMODIBTOENTRY(GETOBJECT('Db'), 'PIC', 1)"), 0) << "no entry 1";
    EXPECT_EQ(Eval("LOADMEMODIBTOENTRY(GETOBJECT('Db'), 'PIC', 0)"), 1);
    EXPECT_EQ(Scene.GetDib(0)->Width(), 5);
    file->Go(2);
    EXPECT_EQ(Eval("GETMEMODIB(GETOBJECT('Db'), 'PIC')"), 0) << "no picture, no handle";
    EXPECT_EQ(Eval("GETMEMODATA(GETOBJECT('Db'), 'PIC')"), 0);
    EXPECT_EQ(Eval("LOADMEMODIBTOENTRY(GETOBJECT('Db'), 'PIC', 0)"), 0);
    // Loading from an empty memo fails without touching the entry: it keeps the picture from
    // record 1.
    EXPECT_EQ(Scene.GetDib(0)->Width(), 5);
    EXPECT_EQ(Scene.ObjectManager()->Count(), 2);
}

TEST_F(ScriptFiles, MemoTextsOfTheCurrentRecord)
{
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QStringLiteral("NOTE"), 0, 0);
    st->UpdatePosition();
    auto file = TODFFile::CreateNew(Data + QStringLiteral("t.odf"), std::move(st));
    ASSERT_EQ(file->State(), 0);
    const QByteArray text("Xin chao");
    file->AppendBlank();
    file->SaveToMemo(QStringLiteral("NOTE"), text.constData(), uint32_t(text.size()), 1 /* text */);
    file->AppendBlank();
    // Only the first four bytes of a PNG: enough to make a memo whose type isn't text.
    file->SaveToMemo(QStringLiteral("NOTE"), "\x89PNG", 4, 12 /* PNG */);

    auto* db = new TDatabaseProbe;
    db->SetObjName(QStringLiteral("Db"));
    db->SetParent(&Scene);
    Scene.ObjectList()->Add(db);
    file->Go(1);
    EXPECT_EQ(Text("GETMEMOTEXT(GETOBJECT('Db'), 'NOTE')"), QString()) << "the database is closed";
    db->File = file.get();
    EXPECT_EQ(Text("GETMEMOTEXT(GETOBJECT('Db'), 'NOTE')"), QStringLiteral("Xin chao"));
    EXPECT_EQ(Text("GETMEMOTEXT(GETOBJECT('Db'))"), QString()) << "exactly two arguments";
    // An unknown field gives the same empty text as a closed database, so a script can't tell them
    // apart by the result.
    EXPECT_EQ(Text("GETMEMOTEXT(GETOBJECT('Db'), 'NOSUCH')"), QString());
    file->Go(2);
    EXPECT_EQ(Text("GETMEMOTEXT(GETOBJECT('Db'), 'NOTE')"), QString()) << "a picture memo holds no text";
}

TEST_F(ScriptFiles, BuffersTheHostHandsOver)
{
    EXPECT_EQ(Eval("REQUIREBUFFER(1, 2)"), 0) << "no host";
    // This host answers only Id 7, with the number as text; for another Id the buffer stays empty.
    Scene.OnRequireBuffer = [](TObject*, int Id, int Data, QByteArray& Buffer) {
        if (Id == 7) Buffer = QByteArray::number(Data);
    };
    // 42.4 reaches the host as the whole number 42. The handle is 1, so the refused call before
    // used up no number.
    EXPECT_EQ(Eval("REQUIREBUFFER(7, 42.4)"), 1);
    EXPECT_EQ(Scene.ObjectManager()->GetData(1)->Bytes(), QByteArray("42"));
    EXPECT_EQ(Eval("REQUIREBUFFER(8, 1)"), 0) << "the host gave none";
    EXPECT_EQ(Eval("REQUIREBUFFER(7)"), 0);
    EXPECT_EQ(Scene.ObjectManager()->Count(), 1);
}
