// The script handle table: handle numbers, every file operation, file searches, arrays, data
// blocks and pictures from database memos, and the folders scripts' file names may reach.
#include "scripting/ScriptFoldersFixture.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace pimoli;

namespace {

using script_test::ReadAll;
using script_test::WriteAll;

// A manager whose relative names lie in Data.
class ObjManager : public script_test::ScriptFolders {
protected:
    // The base class goes first, since it prepares the folders. The function reads Data each time
    // it is called, so it follows the fixture's member and not a copy.
    void SetUp() override
    {
        ScriptFolders::SetUp();
        M.BaseFolder = [this] { return Data; };
    }

    TXQObjectManager M;
};

} // namespace

// Arrays, files and data blocks draw their handles from one sequence. A call meant for one kind
// must therefore refuse a handle of another kind and leave that object in place.
TEST_F(ObjManager, HandlesCountUpFromOneAndEveryKindIsItsOwn)
{
    const int a = M.NewByteArray(4);
    const int f = M.CreateFile(QStringLiteral("a.bin"));
    const int d = M.AddDataFromBuffer(QByteArray("x"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(f, 2);
    EXPECT_EQ(d, 3);
    EXPECT_FALSE(M.CloseFile(a)) << "an array is no file";
    EXPECT_EQ(M.GetArrayLength(a), 4) << "and stays";
    EXPECT_EQ(M.GetArrayLength(d), -1);
    EXPECT_EQ(M.FileFindClose(f), 0);
    // Both calls use a handle of the wrong kind and must do nothing; the file is looked up right
    // after, and the array still holds handle 1 further down.
    M.FreeArray(f);
    M.FreeData(a);
    EXPECT_NE(M.GetFile(f), nullptr);
    EXPECT_TRUE(M.CloseFile(f));
    // Closing the file leaves two objects, so the search starts at 2 + 1 = 3, finds it taken and
    // settles on 4. The freed handle 2 is not handed out again here.
    EXPECT_EQ(M.CreateFile(QStringLiteral("b.bin")), 4)
        << "handles 1 and 3 held: the search starts at the new count, 3, and 3 is taken";
    // An empty table starts again at 1. Arrays of zero or negative length get handle 0, which
    // stands for failure throughout.
    M.Clear();
    EXPECT_EQ(M.NewIntArray(1), 1);
    EXPECT_EQ(M.NewIntArray(0), 0);
    EXPECT_EQ(M.NewByteArray(-5), 0);
}

// The last argument of the value calls is a code and not a byte count: 1 is one byte, 2 an
// unsigned and 3 a signed 16-bit number, 4 a signed 32-bit one. Numbers are stored low byte first.
TEST_F(ObjManager, WritingAndReadingValuesAndTexts)
{
    const int h = M.CreateFile(QStringLiteral("values.bin"));
    ASSERT_EQ(h, 1);
    EXPECT_TRUE(M.FileWriteValue(h, 2.5, 1));   // ties to even: 2
    EXPECT_TRUE(M.FileWriteValue(h, 300, 1));   // low byte: 44
    EXPECT_TRUE(M.FileWriteValue(h, -1, 3));    // FF FF
    EXPECT_TRUE(M.FileWriteValue(h, 65, 2));
    EXPECT_TRUE(M.FileWriteValue(h, -2, 4));
    EXPECT_FALSE(M.FileWriteValue(h, 1, 5)) << "no such size";
    // A text takes exactly the length asked for: "abcde" is filled up to 8 bytes with zeros, and
    // "abcdef" is cut to 3.
    EXPECT_TRUE(M.FileWriteText(h, QStringLiteral("abcde"), 8));
    EXPECT_TRUE(M.FileWriteText(h, QStringLiteral("abcdef"), 3));
    EXPECT_EQ(M.FileSize(h), 2 + 2 + 2 + 4 + 8 + 3);
    // The length 21 is given because the bytes contain zeros, where a plain C string would end.
    // The literal is split after the last FF, as the hex escape would otherwise swallow the
    // letters "abcde" as further digits. The file is read while the handle is still open, so the
    // writes must already have reached it.
    EXPECT_EQ(ReadAll(Data + QStringLiteral("values.bin")),
              QByteArray("\x02\x2C\xFF\xFF\x41\x00\xFE\xFF\xFF\xFF"
                         "abcde\0\0\0abc",
                         21));

    // The position 2.4 is rounded to 2, where the bytes FF FF lie. Read with code 3 they are -1,
    // and with code 2 they are 65535.
    EXPECT_EQ(M.FileSetPosition(h, 2.4), 2);
    EXPECT_EQ(M.FileReadValue(h, 3), -1);
    M.FileSetPosition(h, 2);
    EXPECT_EQ(M.FileReadValue(h, 2), 65535);
    EXPECT_EQ(M.FileReadValue(h, 2), 65);
    EXPECT_EQ(M.FileReadValue(h, 4), -2);
    EXPECT_EQ(M.FileReadValue(h, 7), 0);
    EXPECT_EQ(M.FilePosition(h), 10) << "a size that is none reads nothing";
    // The text ends at its first zero, but the position moves by all 8 bytes, from 10 to 18. That
    // leaves the three bytes of "abc" for the next read, which asks for 10.
    EXPECT_EQ(M.FileReadText(h, 8), QStringLiteral("abcde"));
    EXPECT_EQ(M.FileReadText(h, 10), QStringLiteral("abc")) << "fewer at the end";
    EXPECT_TRUE(M.IsEndOfFile(h));
    // The file has 21 bytes, so one is left at position 20. A 16-bit read gives 0 and not half a
    // number.
    M.FileSetPosition(h, 20);
    EXPECT_EQ(M.FileReadValue(h, 2), 0) << "fewer bytes left than asked";

    // Two-byte characters, low byte first. The z behind the zero character must not appear in the
    // result.
    WriteAll(Data + QStringLiteral("wide.bin"), QByteArray("h\0i\0\0\0z\0", 8));
    const int u = M.OpenFile(QStringLiteral("wide.bin"), false);
    EXPECT_EQ(M.FileReadUnicodeText(u, 4), QStringLiteral("hi"));

    // A bad handle reads and writes nothing.
    EXPECT_EQ(M.FileReadText(0, 4), QString());
    EXPECT_EQ(M.FileReadLn(99), QString());
    EXPECT_EQ(M.FileSize(0), 0);
    EXPECT_EQ(M.FilePosition(0), 0);
    // A bad handle counts as being at the end, so a script loop that reads until the end of the
    // file stops.
    EXPECT_TRUE(M.IsEndOfFile(0));
    EXPECT_FALSE(M.FileWriteLn(0, QStringLiteral("x")));
    EXPECT_FALSE(M.FileWriteText(0, QStringLiteral("x"), 1));
}

// Each call returns one line without its end mark and leaves the position behind that mark. The
// position counts bytes while the text counts characters, so a line with accented letters shows
// whether the two are kept apart.
TEST_F(ObjManager, LinesAdvanceByTheBytesTheyTake)
{
    // ASCII, CR LF; two-byte characters; a lone LF; a lone CR; a last line without an end.
    WriteAll(Data + QStringLiteral("lines.txt"), QByteArray("one\r\nVi\xE1\xBB\x87t\nthree\rfour"));
    const int h = M.OpenFile(QStringLiteral("lines.txt"), false);
    ASSERT_GT(h, 0);
    EXPECT_EQ(M.FileReadLn(h), QStringLiteral("one"));
    // Four letters but six bytes, as the accented one takes three. An advance by four would start
    // the next line in the middle of this one.
    EXPECT_EQ(M.FileReadLn(h), QString::fromUtf8("Vi\xE1\xBB\x87t"));
    EXPECT_EQ(M.FileReadLn(h), QStringLiteral("three"));
    EXPECT_EQ(M.FileReadLn(h), QStringLiteral("four"));
    EXPECT_TRUE(M.IsEndOfFile(h));
    // At the end the result is the same as for an empty line, so only IsEndOfFile tells the two
    // apart.
    EXPECT_EQ(M.FileReadLn(h), QString());

    // The three-byte UTF-8 mark at the start must not become part of the first line.
    WriteAll(Data + QStringLiteral("bom.txt"), QByteArray("\xEF\xBB\xBFx\r\ny"));
    const int b = M.OpenFile(QStringLiteral("bom.txt"), false);
    EXPECT_EQ(M.FileReadLn(b), QStringLiteral("x"));
    EXPECT_EQ(M.FileReadLn(b), QStringLiteral("y"));

    // The two-byte mark FF FE switches the reading to UTF-16. The mark, the two letters, CR and LF
    // take 2 bytes each, so the second line starts at 10.
    WriteAll(Data + QStringLiteral("utf16.txt"), QByteArray("\xFF\xFE" "a\0b\0\r\0\n\0c\0", 12));
    const int w = M.OpenFile(QStringLiteral("utf16.txt"), false);
    EXPECT_EQ(M.FileReadLn(w), QStringLiteral("ab"));
    EXPECT_EQ(M.FilePosition(w), 10);

    // What FileWriteLn writes reads back line by line.
    const int o = M.CreateFile(QStringLiteral("out.txt"));
    EXPECT_TRUE(M.FileWriteLn(o, QStringLiteral("first")));
    EXPECT_TRUE(M.FileWriteLn(o, QStringLiteral("caf\u00E9")));
    EXPECT_EQ(ReadAll(Data + QStringLiteral("out.txt")), QByteArray("first\r\ncaf\xC3\xA9\r\n"));
    // Reading and writing share one position, and after the writes it is at the end. A created
    // file can also be read through the same handle.
    M.FileSetPosition(o, 0);
    EXPECT_EQ(M.FileReadLn(o), QStringLiteral("first"));
    EXPECT_EQ(M.FilePosition(o), 7);
    // The second line takes 3 + 2 bytes of text and 2 for CR LF, which moves the position from 7
    // to 14.
    EXPECT_EQ(M.FileReadLn(o), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(M.FilePosition(o), 14) << "past the two bytes of the accented letter";
    EXPECT_TRUE(M.IsEndOfFile(o));
}

TEST_F(ObjManager, OpeningCreatingAndDeleting)
{
    EXPECT_EQ(M.OpenFile(QStringLiteral("missing.txt"), false), 0);
    // Asking for write access does not make a missing file either; only CreateFile does that.
    EXPECT_EQ(M.OpenFile(QStringLiteral("missing.txt"), true), 0);
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("missing.txt"))) << "opening never creates";
    EXPECT_EQ(M.OpenFile(QStringLiteral("."), false), 0) << "a folder is no file";

    WriteAll(Data + QStringLiteral("old.txt"), QByteArray("old contents"));
    const int r = M.OpenFile(QStringLiteral("old.txt"), false);
    ASSERT_GT(r, 0);
    EXPECT_FALSE(M.FileWriteText(r, QStringLiteral("new"), 3)) << "nothing written";
    EXPECT_FALSE(M.FileWriteValue(r, 1, 1));
    EXPECT_FALSE(M.FileWriteLn(r, QStringLiteral("new")));
    EXPECT_EQ(ReadAll(Data + QStringLiteral("old.txt")), QByteArray("old contents")) << "read-only";
    // The reader has to go first, because a file that is open for reading cannot be opened for
    // writing.
    M.CloseFile(r);
    // Opening for writing keeps the contents and starts at position 0, so three bytes replace
    // "old" and the rest stays.
    const int w = M.OpenFile(QStringLiteral("old.txt"), true);
    M.FileWriteText(w, QStringLiteral("new"), 3);
    M.CloseFile(w);
    EXPECT_EQ(ReadAll(Data + QStringLiteral("old.txt")), QByteArray("new contents"));
    const int c = M.CreateFile(QStringLiteral("old.txt"));
    EXPECT_EQ(M.FileSize(c), 0) << "an existing file is emptied";
    // Lets go of the file just created before it is deleted below.
    M.Clear();

    EXPECT_TRUE(M.FileExists(QStringLiteral("old.txt")));
    EXPECT_TRUE(M.FileDelete(QStringLiteral("old.txt")));
    EXPECT_FALSE(M.FileExists(QStringLiteral("old.txt")));
    EXPECT_FALSE(M.FileDelete(QStringLiteral("old.txt")));
    QDir().mkpath(Data + QStringLiteral("Folder"));
    // The name exists but is a folder, and deleting is for files only.
    EXPECT_FALSE(M.FileDelete(QStringLiteral("Folder")));
    EXPECT_TRUE(QDir(Data + QStringLiteral("Folder")).exists());
}

// One writer excludes every other handle, while readers and created files can be open together.
// The rule holds between managers as well as within one, so what is held cannot be kept in the
// single table.
TEST_F(ObjManager, AFileOpenForWritingIsNotShared)
{
    WriteAll(Data + QStringLiteral("shared.txt"), QByteArray("abc"));
    // Making a link can fail, depending on the system and its rights. The alias checks then drop
    // out and the others still run.
    const bool linked = QFile::link(Data + QStringLiteral("shared.txt"), Data + QStringLiteral("alias.txt"));
    TXQObjectManager other; // another scene's table
    other.BaseFolder = [this] { return Data; };

    const int w = M.OpenFile(QStringLiteral("shared.txt"), true);
    ASSERT_GT(w, 0);
    EXPECT_EQ(M.OpenFile(QStringLiteral("shared.txt"), false), 0);
    EXPECT_EQ(M.OpenFile(QStringLiteral("shared.txt"), true), 0);
    EXPECT_EQ(other.OpenFile(QStringLiteral("shared.txt"), false), 0);
    // Creating would empty the file, so the refusal has to come before the contents are touched,
    // as the next line checks.
    EXPECT_EQ(M.CreateFile(QStringLiteral("shared.txt")), 0);
    EXPECT_EQ(ReadAll(Data + QStringLiteral("shared.txt")), QByteArray("abc")) << "not emptied";
    if (linked) {
        EXPECT_EQ(M.OpenFile(QStringLiteral("alias.txt"), false), 0) << "the same file by another name";
    }
    EXPECT_TRUE(M.FileWriteText(w, QStringLiteral("xy"), 2));
    // Only the writer is counted: the refused calls must not leave handles behind.
    EXPECT_EQ(M.Count(), 1);
    M.CloseFile(w);

    // Read-only handles share the file with each other and with created ones, not with a writer.
    const int r1 = M.OpenFile(QStringLiteral("shared.txt"), false);
    const int r2 = other.OpenFile(QStringLiteral("shared.txt"), false);
    EXPECT_GT(r1, 0);
    EXPECT_GT(r2, 0);
    // The exclusion works in both directions: open readers keep a writer out.
    EXPECT_EQ(M.OpenFile(QStringLiteral("shared.txt"), true), 0);
    EXPECT_EQ(M.FileReadText(r1, 3), QStringLiteral("xyc"));
    if (linked) {
        const int a = M.OpenFile(QStringLiteral("alias.txt"), false);
        EXPECT_GT(a, 0) << "a link inside the folders is opened";
        M.CloseFile(a);
    }
    M.CloseFile(r1);
    EXPECT_EQ(M.OpenFile(QStringLiteral("shared.txt"), true), 0) << "the other table still reads it";
    // The other table still has its reader open here. Creating is allowed beside it, though
    // opening for writing was just refused.
    const int c = M.CreateFile(QStringLiteral("shared.txt"));
    EXPECT_GT(c, 0);
    EXPECT_EQ(M.OpenFile(QStringLiteral("shared.txt"), true), 0);
    // Two holders are left, the reader in the other table and the created file. Both have to go
    // before the file opens for writing.
    other.Clear(); // the other scene emptied
    M.CloseFile(c);
    const int again = M.OpenFile(QStringLiteral("shared.txt"), true);
    EXPECT_GT(again, 0);
    M.Clear();
    EXPECT_GT(other.OpenFile(QStringLiteral("shared.txt"), true), 0) << "emptying the table lets go";
}

// The file held for writing reached by a name it gets while held: a hard link, or a rename.
TEST_F(ObjManager, AFileHeldForWritingIsNotSharedUnderANewName)
{
    WriteAll(Data + QStringLiteral("held.txt"), QByteArray("abc"));
    const int w = M.OpenFile(QStringLiteral("held.txt"), true);
    ASSERT_GT(w, 0);
#ifdef Q_OS_UNIX
    const QByteArray held = QFile::encodeName(Data + QStringLiteral("held.txt"));
    const QByteArray hard = QFile::encodeName(Data + QStringLiteral("hard.txt"));
    // A hard link is a second name for the same file, with nothing in the path to show it.
    // Comparing paths, even with links resolved, would miss it.
    ASSERT_EQ(::link(held.constData(), hard.constData()), 0);
    EXPECT_EQ(M.OpenFile(QStringLiteral("hard.txt"), false), 0) << "a hard link is the same file";
    EXPECT_EQ(M.CreateFile(QStringLiteral("hard.txt")), 0);
    EXPECT_EQ(ReadAll(Data + QStringLiteral("hard.txt")), QByteArray("abc")) << "not emptied";
    QFile::remove(Data + QStringLiteral("hard.txt"));
#endif
    // The path recorded when the file was opened no longer exists after this, so the hold has to
    // follow the file itself.
    ASSERT_TRUE(QFile::rename(Data + QStringLiteral("held.txt"), Data + QStringLiteral("moved.txt")));
    EXPECT_EQ(M.OpenFile(QStringLiteral("moved.txt"), false), 0) << "renamed while held";
    EXPECT_EQ(M.OpenFile(QStringLiteral("moved.txt"), true), 0);
    // The handle still writes to the renamed file: "xy" over "abc" gives the "xyc" that is read
    // below.
    EXPECT_TRUE(M.FileWriteText(w, QStringLiteral("xy"), 2));
    M.CloseFile(w);
    const int r = M.OpenFile(QStringLiteral("moved.txt"), false);
    ASSERT_GT(r, 0);
    EXPECT_EQ(M.FileReadText(r, 3), QStringLiteral("xyc")) << "written before the close";
    M.CloseFile(r);
    EXPECT_EQ(M.Count(), 0);
    EXPECT_GT(M.OpenFile(QStringLiteral("moved.txt"), true), 0) << "the close let go";
}

TEST_F(ObjManager, FileNamesStayInTheScriptFolders)
{
    WriteAll(Outside + QStringLiteral("secret.txt"), QByteArray("secret"));
    WriteAll(User + QStringLiteral("users.inf"), QByteArray("u"));
    QDir().mkpath(Data + QStringLiteral("Part"));
    // Two links out of Data, one to a folder and one to a file. The checks that depend on them run
    // only if both could be made.
    const bool linked = QFile::link(Outside, Data + QStringLiteral("Away")) &&
                        QFile::link(Outside + QStringLiteral("secret.txt"), Data + QStringLiteral("secret.txt"));

    struct TCase {
        QString Name;
        QString Expected; // where it lands; empty: refused
    };
    // Relative names start in Data, and a backslash separates folders like a slash. Going up with
    // ".." is allowed as long as the name ends in a script folder: "../User/users.inf" is
    // accepted, "Part/../../Outside/x.txt" is not. Absolute names follow the same rule.
    const TCase cases[] = {
        {QStringLiteral("new.txt"), Data + QStringLiteral("new.txt")},
        {QStringLiteral("Part\\win.txt"), Data + QStringLiteral("Part/win.txt")},
        {QStringLiteral("../User/users.inf"), User + QStringLiteral("users.inf")},
        {QStringLiteral("..\\User\\u2.txt"), User + QStringLiteral("u2.txt")},
        {User + QStringLiteral("abs.txt"), User + QStringLiteral("abs.txt")},
        {QStringLiteral("../Outside/x.txt"), QString()},
        {QStringLiteral("..\\..\\Outside\\x.txt"), QString()},
        {QStringLiteral("Part/../../Outside/x.txt"), QString()},
        {Outside + QStringLiteral("x.txt"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral(""), QString()},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(M.ScriptPath(c.Name), c.Expected) << c.Name.toStdString();
        // The file is really created, so the path shown by ScriptPath and what CreateFile does
        // with the name must agree. For a refused name the handle is 0, and closing it does
        // nothing.
        const int h = M.CreateFile(c.Name);
        EXPECT_EQ(h != 0, !c.Expected.isEmpty()) << c.Name.toStdString();
        M.CloseFile(h);
    }
    // Opening, testing, deleting and searching each take a name of their own, so each is tried
    // with one that leaves the folders.
    EXPECT_EQ(M.OpenFile(Outside + QStringLiteral("secret.txt"), false), 0);
    EXPECT_FALSE(M.FileExists(QStringLiteral("../Outside/secret.txt")));
    EXPECT_FALSE(M.FileDelete(QStringLiteral("../Outside/secret.txt")));
    EXPECT_EQ(M.FileFindFirst(QStringLiteral("../Outside/*")), 0);
    // These names look as if they lie in Data; the refusal can only come from following the links
    // to where they lead.
    if (linked) {
        // Links inside Data that point out take no script out, neither to read nor to write.
        EXPECT_EQ(M.OpenFile(QStringLiteral("secret.txt"), false), 0);
        EXPECT_EQ(M.OpenFile(QStringLiteral("Away/secret.txt"), true), 0);
        EXPECT_EQ(M.CreateFile(QStringLiteral("Away/planted.txt")), 0);
        EXPECT_EQ(M.CreateFile(QStringLiteral("secret.txt")), 0);
        EXPECT_EQ(M.FileFindFirst(QStringLiteral("Away/*")), 0);
        EXPECT_FALSE(M.FileDelete(QStringLiteral("Away/secret.txt")));
    }
    // Looks at the disk itself, in case a call reported a refusal but had already changed or made
    // a file.
    EXPECT_EQ(ReadAll(Outside + QStringLiteral("secret.txt")), QByteArray("secret"));
    EXPECT_FALSE(QFile::exists(Outside + QStringLiteral("x.txt")));
    EXPECT_FALSE(QFile::exists(Outside + QStringLiteral("planted.txt")));

    // Without a data folder, relative names lie in the first script folder.
    M.BaseFolder = nullptr;
    EXPECT_EQ(M.ScriptPath(QStringLiteral("n.txt")), Data + QStringLiteral("n.txt"));
}

TEST_F(ObjManager, FileSearches)
{
    QDir().mkpath(Data + QStringLiteral("Pics/Sub"));
    WriteAll(Data + QStringLiteral("Pics/a.zqi"), QByteArray("12345"));
    WriteAll(Data + QStringLiteral("Pics/b.ZQI"), QByteArray("1"));
    WriteAll(Data + QStringLiteral("Pics/readme"), QByteArray());

    // The pattern ignores case, so it finds both "a.zqi" and "b.ZQI". The first match is ready at
    // once, without a call to FileFindNext.
    const int s = M.FileFindFirst(QStringLiteral("Pics\\*.zqi"));
    ASSERT_EQ(s, 1);
    EXPECT_EQ(M.FileFindGetName(s), QStringLiteral("a.zqi"));
    // The second argument picks the detail: 1 is the size in bytes, 2 the date, 3 the attributes,
    // where bit 0x10 marks a folder. Any other number tried here, such as 7, gives 0.
    EXPECT_EQ(M.FileFindGetInfo(s, 1), 5);
    EXPECT_EQ(int(M.FileFindGetInfo(s, 3)) & 0x10, 0);
    const double days = M.FileFindGetInfo(s, 2);
    EXPECT_GT(days, 45000) << "a local date-time number of this century";
    EXPECT_EQ(M.FileFindGetInfo(s, 7), 0);
    EXPECT_EQ(M.FileFindNext(s), 1);
    EXPECT_EQ(M.FileFindGetName(s), QStringLiteral("b.ZQI"));
    // Running out of matches does not end the search. The handle stays until FileFindClose, and
    // closing it a second time gives 0.
    EXPECT_EQ(M.FileFindNext(s), 0);
    EXPECT_EQ(M.FileFindGetName(s), QStringLiteral("b.ZQI")) << "the last match stays";
    EXPECT_EQ(M.FileFindClose(s), 1);
    EXPECT_EQ(M.FileFindClose(s), 0);
    EXPECT_EQ(M.FileFindGetName(s), QString());

    QStringList all;
    const int e = M.FileFindFirst(QStringLiteral("Pics/*.*"));
    ASSERT_GT(e, 0);
    // The loop tests at its end because FileFindFirst already holds a match; testing first would
    // skip that one.
    do {
        all << M.FileFindGetName(e);
        if (all.last() == QStringLiteral("Sub")) {
            EXPECT_EQ(int(M.FileFindGetInfo(e, 3)) & 0x10, 0x10);
        }
    } while (M.FileFindNext(e));
    // The order is checked too: the folder comes first and then the files by name. The entries for
    // the folder itself and its parent must not appear.
    EXPECT_EQ(all, (QStringList{"Sub", "a.zqi", "b.ZQI", "readme"})) << "folders and undotted names too";
    EXPECT_EQ(M.FileFindFirst(QStringLiteral("Pics/*.none")), 0);
    // The first search was closed above, so the one handle left is that of the "*.*" search.
    EXPECT_EQ(M.Count(), 1) << "a search that finds nothing keeps no handle";
    EXPECT_EQ(M.FileFindNext(0), 0);
}

TEST_F(ObjManager, ArraysStartZeroedAndKeepTheirBounds)
{
    const int b = M.NewByteArray(3);
    const int i = M.NewIntArray(2);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(M.GetArrayValue(b, k), 0);
    EXPECT_EQ(M.GetArrayValue(i, 1), 0);
    // A byte array keeps the low eight bits without a sign: 300 - 256 = 44, and -1 becomes 255.
    // The integer array keeps -70000, which would not fit in 16 bits.
    M.SetArrayValue(b, 0, 300);
    M.SetArrayValue(b, 2, -1);
    M.SetArrayValue(i, 1, -70000);
    // Writes just before and just behind the array are dropped, and reads there give 0. A script
    // therefore cannot tell an index out of range from a stored 0, except by asking for the
    // length.
    M.SetArrayValue(b, -1, 9);
    M.SetArrayValue(b, 3, 9);
    EXPECT_EQ(M.GetArrayValue(b, 0), 44);
    EXPECT_EQ(M.GetArrayValue(b, 2), 255);
    EXPECT_EQ(M.GetArrayValue(i, 1), -70000);
    EXPECT_EQ(M.GetArrayValue(b, -1), 0);
    EXPECT_EQ(M.GetArrayValue(b, 3), 0);
    EXPECT_EQ(M.GetArrayLength(b), 3);
    M.FreeArray(b);
    // A freed handle gives -1, which no real array can have as its length.
    EXPECT_EQ(M.GetArrayLength(b), -1);
    EXPECT_EQ(M.GetArrayLength(i), 2);
}

// A database of one memo field PIC: record 1 a 6 x 4 PNG (style 12), 2 a text memo, 3 empty.
std::unique_ptr<TODFFile> PictureDatabase(const QString& Path, QByteArray& Png)
{
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftString, QStringLiteral("NAME"), 10, 0);
    s->Add(ftMemo, QStringLiteral("PIC"), 0, 0);
    // Comes after the last field is added and before the structure is handed over to the new file.
    s->UpdatePosition();
    auto odf = TODFFile::CreateNew(Path, std::move(s));
    // A database that could not be made is returned without records. The tests assert that its
    // state is 0 before they use it.
    if (odf->State() != 0) return odf;
    odf->AppendBlank();
    QImage png(6, 4, QImage::Format_ARGB32);
    png.fill(Qt::red);
    // The buffer writes straight into the caller's array, so the caller has the exact bytes of the
    // memo to compare with.
    QBuffer buf(&Png);
    buf.open(QIODevice::WriteOnly);
    png.save(&buf, "PNG");
    // The memo goes into the record that was just appended, so each AppendBlank must come before
    // the memo meant for it.
    odf->SaveToMemo(QStringLiteral("PIC"), Png.constData(), uint32_t(Png.size()), 12);
    odf->AppendBlank();
    odf->SaveToMemo(QStringLiteral("PIC"), "text", 4, 1);
    odf->AppendBlank();
    return odf;
}

TEST_F(ObjManager, MemoDataAndPictures)
{
    QByteArray bytes;
    auto odf = PictureDatabase(Data + QStringLiteral("pics.odf"), bytes);
    ASSERT_EQ(odf->State(), 0);
    odf->Go(1);
    const int d = M.GetMemoData(odf.get(), QStringLiteral("PIC"));
    ASSERT_GT(d, 0);
    // A data block holds the memo as stored, still packed as PNG; only GetMemoDib below turns it
    // into a picture.
    EXPECT_EQ(M.GetData(d)->Bytes(), bytes);
    const int p = M.GetMemoDib(odf.get(), QStringLiteral("PIC"));
    ASSERT_GT(p, 0);
    // The table holds objects of several kinds behind one base type, so the cast also checks that
    // the handle really stands for a picture.
    auto* picture = dynamic_cast<TScriptPicture*>(M.GetObjects(p));
    ASSERT_TRUE(picture && picture->Dib());
    EXPECT_EQ(picture->Dib()->Width(), 6);
    EXPECT_EQ(picture->Dib()->Height(), 4);

    // Of all the calls from here on, only the data block made from the text memo succeeds, which
    // accounts for the + 1 at the end.
    const int before = M.Count();
    odf->Go(2);
    EXPECT_EQ(M.GetMemoDib(odf.get(), QStringLiteral("PIC")), 0) << "a text memo holds no picture";
    EXPECT_GT(M.GetMemoData(odf.get(), QStringLiteral("PIC")), 0);
    odf->Go(3);
    EXPECT_EQ(M.GetMemoDib(odf.get(), QStringLiteral("PIC")), 0);
    EXPECT_EQ(M.GetMemoData(odf.get(), QStringLiteral("PIC")), 0) << "an empty memo";
    EXPECT_EQ(M.GetMemoData(odf.get(), QStringLiteral("NAME")), 0) << "no memo field";
    EXPECT_EQ(M.GetMemoDib(nullptr, QStringLiteral("PIC")), 0);
    EXPECT_EQ(M.GetMemoData(nullptr, QStringLiteral("PIC")), 0);
    EXPECT_EQ(M.Count(), before + 1) << "a failed read keeps no handle";
}

// Loading a memo into an entry of the picture library either replaces the picture and gives 1, or
// gives 0 and leaves the entry as it was. The failing calls come first, while the old 2 x 2
// picture is still there to compare with.
TEST_F(ObjManager, MemoPicturesIntoThePictureLibrary)
{
    QByteArray png;
    auto odf = PictureDatabase(Data + QStringLiteral("lib.odf"), png);
    ASSERT_EQ(odf->State(), 0);
    TXQScene scene;
    auto old = std::make_unique<TDibObject>(true);
    old->SetSize(2, 2);
    ASSERT_EQ(scene.AddDib(std::move(old), QStringLiteral("old")), 0);
    const TDibObject* before = scene.GetDib(0);

    odf->Go(2);
    EXPECT_EQ(scene.LoadDibMemoToEntry(odf.get(), QStringLiteral("PIC"), 0), 0) << "no picture in a text memo";
    // The same pointer and not just the same size, so the old picture was not replaced by a new
    // one. The pointer is not used after the successful load.
    EXPECT_EQ(scene.GetDib(0), before) << "the entry keeps its picture";
    odf->Go(1);
    EXPECT_EQ(scene.LoadDibMemoToEntry(nullptr, QStringLiteral("PIC"), 0), 0);
    EXPECT_EQ(scene.LoadDibMemoToEntry(odf.get(), QStringLiteral("PIC"), 1), 0) << "no entry 1";
    EXPECT_EQ(scene.LoadDibMemoToEntry(odf.get(), QStringLiteral("NAME"), 0), 0);
    EXPECT_EQ(scene.LoadDibMemoToEntry(odf.get(), QStringLiteral("PIC"), 0), 1);
    ASSERT_NE(scene.GetDib(0), nullptr);
    EXPECT_EQ(scene.GetDib(0)->Width(), 6);
    EXPECT_EQ(scene.GetDib(0)->Height(), 4);
    // The size alone would fit an empty picture too; the red pixel shows that the image itself was
    // unpacked.
    EXPECT_EQ(QColor::fromRgba(scene.GetDib(0)->Image()->pixel(1, 1)), QColor(Qt::red));
    // Clean drops pictures from the library, so the loaded one has to count as an entry that
    // stays.
    scene.Clean();
    ASSERT_NE(scene.GetDib(0), nullptr) << "a replaced entry keeps its picture through Clean";
    EXPECT_EQ(scene.GetDib(0)->Width(), 6);
}
