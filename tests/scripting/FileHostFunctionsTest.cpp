// The built-ins on files, file searches, texts, the scene's global variables and the host, in a
// real scene: every function with right and wrong arguments, the folders file names may reach,
// and texts that come back from a file as the script wrote them.
#include "ScriptSceneFixture.h"

#include "scene/ObjManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>

using namespace pimoli;
using namespace pimoli::script_test;

namespace {

// Makes a script text literal. Quotes within the text are not escaped, so names passed here must
// not contain one.
std::string Quoted(const QString& Text) { return "'" + Text.toStdString() + "'"; }

// Places the script scene in the Data folder, so that relative file names in the formulas start
// from there.
class FileHostFunctions : public ScriptScene {
protected:
    void SetUp() override
    {
        ScriptScene::SetUp();
        // File names are appended directly to Data throughout, so it has to end with a separator.
        Scene.ScenePath = Data;
        Scene.SceneFilename = Data + QStringLiteral("Start.gmf");
    }

    // Declares a user function and gives it a body, with "|" standing for a line break. A
    // declaration that is not accepted yields null and ends this helper before the pointer is
    // used.
    void Proc(const char* Declare, const char* Body)
    {
        TProcedureInfo* p = Scene.ProcList->AddProcedure(QString::fromUtf8(Declare));
        ASSERT_TRUE(p) << Declare;
        QString body = QString::fromUtf8(Body);
        body.replace(u'|', u'\n');
        p->piMacro = ParseMacroText(body);
    }
};

// One formula with its whole expected value. Number and text are both compared, so a text result
// must leave Number at 0 and a numeric result must leave Text empty.
struct TRow {
    const char* Formula;
    uint8_t Kind;
    double Number;
    const char* Text = "";
};

} // namespace

// The reads on handle 1 depend on each other. Byte 65 is read, size 7 is refused without moving,
// then 66 follows, and size 3 takes FF FF as the signed -1, leaving position 4. Setting a position
// returns the old one: FILEPOSITION(1, 2) gives 13 and moves to 2, where size 2 reads the same
// bytes as 65535. From 11 only two bytes are left, so a read of size 4 gives 0.
TEST_F(FileHostFunctions, EveryFunctionWithRightAndWrongArguments)
{
    // in.bin: "AB", FF FF, "xyz" NUL "q", UTF-16 "hi".
    WriteAll(Data + QStringLiteral("in.bin"), QByteArray("AB\xFF\xFFxyz\0qh\0i\0", 13));
    // SCENEEXISTS replaces the extension, so 'Next.txt' and 'Next' both find this file.
    WriteAll(Data + QStringLiteral("Next.gmf"), "scene");
    QDir().mkpath(Data + QStringLiteral("Set"));
    // The lengths differ on purpose: the search reports 3 for a.txt, which tells it apart from
    // b.txt with 2. The expected order is a before b.
    WriteAll(Data + QStringLiteral("Set/a.txt"), "abc");
    WriteAll(Data + QStringLiteral("Set/b.txt"), "de");
    // One variable of each kind, so the getters meet fitting and unfitting ones. The later rows
    // change $g to 9 and then check that a text leaves the 9 in place.
    Scene.GlobalVarList->AddVar(QStringLiteral("$g"), vkNumber, 3, {}, nullptr);
    Scene.GlobalVarList->AddVar(QStringLiteral("$gs"), vkString, 0, QStringLiteral("global"), nullptr);
    Scene.GlobalVarList->AddVar(QStringLiteral("$go"), vkObject, 0, {}, nullptr);
    // Any other name leaves V as it came in. The comparison is case-sensitive, so 'showapp' gets
    // no answer and the formula gives 0.
    Scene.OnQueryValue = [](TObject*, const QString& Id, float& V) {
        if (Id == QStringLiteral("ShowApp")) V = 1;
    };
    Scene.OnQueryString = [](TObject*, const QString& Id, QString& V) {
        if (Id == QStringLiteral("Username")) V = QStringLiteral("An");
    };
    // Only id 7 fills the buffer. For id 8 it stays empty, and the formula returns 0 instead of a
    // handle.
    Scene.OnRequireBuffer = [](TObject*, int Id, int, QByteArray& Buffer) {
        if (Id == 7) Buffer = "data";
    };
    // FUNC1 is declared and FUNC2 is not: calling the first gives 7, calling the second gives a
    // value of no kind.
    Proc("Function FUNC1 : Number", "@Result := 7");
    Proc("Function Twice ($n Number) : Number", "@Result := $n*2");

    // In order: the rows share the scene's handle table.
    const TRow rows[] = {
        // opening and reading
        {"FILEOPEN('missing.txt', 0)", vkNumber, 0},
        {"FILEOPEN('in.bin')", vkNumber, 0},
        {"FILEOPEN(1, 0)", vkNumber, 0},
        {"FILEOPEN('in.bin', 0)", vkNumber, 1},
        {"FILESIZE(1)", vkNumber, 13},
        {"FILEREAD(1, 1)", vkNumber, 65},
        {"FILEREAD(1, 7)", vkNumber, 0},
        {"FILEREAD(1, 1)", vkNumber, 66},
        {"FILEREAD(1, 3)", vkNumber, -1},
        {"FILEPOSITION(1)", vkNumber, 4},
        {"FILEREADTEXT(1, 5)", vkString, 0, "xyz"},
        {"FILEREADUTEXT(1, 2)", vkString, 0, "hi"},
        {"FILEEOF(1)", vkNumber, 1},
        {"FILEPOSITION(1, 2)", vkNumber, 13},
        {"FILEREAD(1, 2)", vkNumber, 65535},
        {"FILEEOF(1)", vkNumber, 0},
        {"FILEREAD(1)", vkNumber, 0},
        {"FILEREADTEXT(1)", vkString, 0},
        {"FILEREADTEXT('x', 2)", vkString, 0},
        {"FILEREADUTEXT(1, 0-1)", vkString, 0},
        {"FILEPOSITION(1, 11)", vkNumber, 4},
        {"FILEREAD(1, 4)", vkNumber, 0},        // fewer bytes left than the size needs
        {"FILEEOF()", vkNumber, 0},
        {"FILEEOF('x')", vkNumber, 0},
        // a file open for reading takes nothing, and says so
        {"FILEWRITE(1, 1, 1)", vkNumber, 0},
        {"FILEWRITETEXT(1, 'a', 1)", vkNumber, 0},
        {"FILEWRITELN(1, 'a')", vkNumber, 0},
        // creating and writing
        {"FILECREATE('out.txt')", vkNumber, 2},
        {"FILECREATE(5)", vkNumber, 0},
        {"FILEWRITE(2, 65, 2)", vkNumber, 1},
        {"FILEWRITE(2, 1, 5)", vkNumber, 0},
        {"FILEWRITE(2, 1)", vkNumber, 0},
        {"FILEWRITE(2, 'x', 1)", vkNumber, 0},
        {"FILEWRITETEXT(2, 'abc', 5)", vkNumber, 1},
        {"FILEWRITETEXT(2, 5, 5)", vkNumber, 0},
        {"FILEWRITETEXT(2, 'abc')", vkNumber, 0},
        {"FILEWRITELN(2, 12.6)", vkNumber, 1},
        {"FILEWRITELN(2, 'two')", vkNumber, 1},
        {"FILEWRITELN(2, 2>1)", vkNumber, 0},   // neither number nor text
        {"FILEWRITELN(2)", vkNumber, 0},
        {"FILEWRITELN(0, 'x')", vkNumber, 0},
        {"FILESIZE(2)", vkNumber, 2 + 5 + 4 + 5},
        {"FILEPOSITION(2, 7)", vkNumber, 16},
        {"FILEREADLN(2)", vkString, 0, "13"},
        {"FILEREADLN(2)", vkString, 0, "two"},
        {"FILEREADLN(2)", vkString, 0},
        {"FILEEOF(2)", vkNumber, 1},
        {"FILEEXISTS('out.txt')", vkNumber, 1},
        {"FILEEXISTS('nope')", vkNumber, 0},
        {"FILEEXISTS()", vkNumber, -1},
        {"FILEEXISTS(1)", vkNumber, -1},
        // closing
        {"FILECLOSE(2)", vkNumber, 1},
        {"FILECLOSE(2)", vkNumber, 0},
        {"FILECLOSE('x')", vkNumber, 0},
        {"FILESIZE(2)", vkNumber, 0},
        {"FILEREADLN(2)", vkString, 0},
        {"FILEEOF(2)", vkNumber, 1},
        {"FILEPOSITION(2)", vkNumber, 0},
        {"FILEOPEN('out.txt', 1)", vkNumber, 2},   // with 1 held, the lowest from the new count
        // deleting and scenes
        {"FILEDELETE('out.txt')", vkNumber, 1},
        {"FILEEXISTS('out.txt')", vkNumber, 0},
        {"FILEDELETE('out.txt')", vkNumber, 0},
        {"FILEDELETE(1)", vkNumber, 0},
        {"SCENEEXISTS('Next.txt')", vkNumber, 1},
        {"SCENEEXISTS('Next')", vkNumber, 1},
        {"SCENEEXISTS('None.gmf')", vkNumber, 0},
        {"SCENEEXISTS(1)", vkNumber, 0},
        // searches
        {"FILEFINDFIRST('Set\\*.txt')", vkNumber, 3},
        {"FILEFINDINFO(3)", vkString, 0, "a.txt"},
        {"FILEFINDINFO(3, 1)", vkNumber, 3},
        {"FILEFINDINFO(3, 3)", vkNumber, 0x20},
        {"FILEFINDINFO(3, 7)", vkNumber, 0},
        {"FILEFINDINFO(3, 'x')", vkNumber, 0},
        {"FILEFINDINFO(1)", vkString, 0},        // a file is no search
        {"FILEFINDINFO('x')", vkString, 0},
        {"FILEFINDNEXT(3)", vkNumber, 1},
        {"FILEFINDINFO(3, 0)", vkString, 0, "b.txt"},
        {"FILEFINDNEXT(3)", vkNumber, 0},
        {"FILEFINDNEXT(1)", vkNumber, 0},
        {"FILEFINDNEXT()", vkNumber, -1},
        {"FILEFINDNEXT('x')", vkNumber, -1},
        {"FILEFINDCLOSE(3)", vkNumber, 1},
        {"FILEFINDCLOSE(3)", vkNumber, 0},
        {"FILEFINDFIRST('Set\\*.none')", vkNumber, 0},
        {"FILEFINDFIRST(1)", vkNumber, 0},
        {"FILEFINDFIRST('Set\\*')", vkNumber, 3},
        // texts
        {"STRDELETE('Hello', 0, 2)", vkString, 0, "llo"},
        {"STRDELETE('Hello', 9, 2)", vkString, 0, "Hello"},
        {"STRDELETE('Hello', 2)", vkNone, 0},
        {"STRDELETE(5, 1, 1)", vkString, 0},
        {"SETCHARINSTRING('cat', 1, 'b')", vkString, 0, "bat"},
        {"SETCHARINSTRING('cat', 4, 'b')", vkString, 0, "cat"},
        {"SETCHARINSTRING('cat', 2, 0)", vkString, 0, "c t"},
        {"SETCHARINSTRING('cat', 2, 66.4)", vkString, 0, "cBt"},
        {"SETCHARINSTRING('cat', 2)", vkString, 0},
        {"HEXTODEC('1F')", vkNumber, 31},
        {"HEXTODEC(31)", vkNumber, 0},
        {"HEXTODEC()", vkNumber, 0},
        {"RNDNUMBERS(4, 4, 1)", vkString, 0, "4,"},
        {"RNDNUMBERS(1, 2)", vkString, 0},
        {"RNDNUMBERS(1, 'x', 1)", vkString, 0},
        {"VALUEOF('a = 2,5', 'A')", vkNumber, 2.5},
        {"VALUEOF('a=1')", vkNumber, 0},
        {"VALUEOF(1, 'a')", vkNumber, 0},
        {"ISSAMEEXPRESS('3+2=5', '2+3=5')", vkNumber, 1},
        {"ISSAMEEXPRESS('5-2=3', '2-5=3')", vkNumber, 0},
        {"ISSAMEEXPRESS(1, '1')", vkNumber, 0},
        // the scene's global variables
        {"GLOBALVAREXISTS('g')", vkNumber, 1},
        {"GLOBALVAREXISTS('nosuch')", vkNumber, 0},
        {"GLOBALVAREXISTS()", vkNumber, 0},
        {"GETGLOBALVARINT('$g')", vkNumber, 3},
        {"GETGLOBALVARINT('$gs')", vkNumber, 0},
        {"GETGLOBALVARINT('$go')", vkObject, 0},
        {"GETGLOBALVARSTR('$gs')", vkString, 0, "global"},
        {"GETGLOBALVARSTR('nosuch')", vkString, 0, "nosuch"},
        {"GETGLOBALVARSTR(1)", vkString, 0},
        {"SETGLOBALVAR('$g', 9)", vkNumber, 1},
        {"GETGLOBALVARINT('$g')", vkNumber, 9},
        {"SETGLOBALVAR('$g', 'text')", vkNumber, 1},
        {"GETGLOBALVARINT('$g')", vkNumber, 9},   // a text does not fit a number
        {"SETGLOBALVAR('$nosuch', 1)", vkNumber, 0},
        {"GLOBALVAREXISTS('$nosuch')", vkNumber, 0},
        {"SETGLOBALVAR('$g')", vkNumber, 0},
        // the host and the platform
        {"PLATFORMNAME()", vkString, 0, "WINDOWS"},
        {"REQUIREBUFFER(7, 1)", vkNumber, 4},
        {"REQUIREBUFFER(8, 1)", vkNumber, 0},
        {"REQUIREBUFFER(7)", vkNumber, 0},
        {"QUERYVALUE('ShowApp')", vkNumber, 1},
        {"QUERYVALUE('showapp')", vkNumber, 0},
        {"QUERYVALUE()", vkNumber, 0},
        {"QUERYVALUE(1)", vkNumber, 0},
        {"QUERYSTRING('Username')", vkString, 0, "An"},
        {"QUERYSTRING('Other')", vkString, 0},
        {"QUERYSTRING(1)", vkString, 0},
        // the call forms of procedures and user functions
        {"PROC(1, 2)", vkNumber, 0},
        {"FUNC1()", vkNumber, 7},
        {"FUNC2(1)", vkNone, 0},
        {"FUNC2()", vkNone, 0},
        {"Twice(4)+1", vkNumber, 9},
        {"Nowhere(1)", vkNone, 0},
    };
    // The rows must run in this order, since they write, read and close the same handles. On
    // handle 2 the writes add 2 bytes for the number, 5 for 'abc' filled up with zeros, 4 for "13"
    // (12.6 rounded) and 5 for "two", both with a two-byte line end: 16 in all. Position 7 is
    // therefore where the first line starts.
    for (const TRow& r : rows) {
        // Adds the formula to a failure message, since every row fails at the same statements.
        SCOPED_TRACE(r.Formula);
        const TValue v = Value(r.Formula);
        EXPECT_EQ(v.Kind, r.Kind);
        // For the object variable only the kind and the empty text are checked.
        if (r.Kind != vkObject) {
            EXPECT_EQ(v.Number, r.Number);
        }
        EXPECT_EQ(v.Text, QString::fromUtf8(r.Text));
    }
    // The buffer is kept under the returned handle. At that point 1 is in.bin, 2 the reopened
    // out.txt and 3 the last search, so the new one is 4. That "data" also has four bytes is
    // chance, and reading the handle's content settles which one was returned.
    EXPECT_EQ(Scene.ObjectManager()->GetData(4)->Bytes(), QByteArray("data"));
}

TEST_F(FileHostFunctions, ValuesOfTheMomentAndOfCodes)
{
    const TValue now = Value("NOW()");
    EXPECT_EQ(now.Kind, vkDate);
    // Taken after NOW was evaluated, so the two moments differ slightly; the comparison allows
    // five seconds, written as a fraction of a day.
    const QDateTime t = QDateTime::currentDateTime();
    // Dates are days since 30 December 1899, with the time of day as the fraction: the
    // milliseconds since midnight divided by the 86400000 of a day.
    const double expected = QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(now.Number, expected, 5.0 / 86400);

    WriteAll(Data + QStringLiteral("dated.txt"), "x");
    QFile f(Data + QStringLiteral("dated.txt"));
    // Qt changes a file's time only while the file is open. Nothing is written afterwards, so the
    // stamp stays as set.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime stamp(QDate(2024, 9, 5), QTime(12, 0));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_EQ(Eval("FILEFINDFIRST('dated.*')"), 1);
    // 5 September 2024 is day 45540 and noon adds a half, so the search reports 45540.5. The
    // tolerance of 1e-6 days is less than a tenth of a second.
    EXPECT_NEAR(Eval("FILEFINDINFO(1, 2)"), QDate(1899, 12, 30).daysTo(stamp.date()) + 0.5, 1e-6);

    // A code above 0 is a character even when it rounds to 0.
    const TValue c = Value("SETCHARINSTRING('cat', 2, 0.3)");
    // The length is given because the text holds a NUL in its middle. In the table above, code 0
    // itself gives a space instead: "c t".
    EXPECT_EQ(c.Text, QString::fromUtf16(u"c\0t", 3));
}

// Every file function, each name: inside Data and User it works, anywhere else it is refused as a
// missing file, and the file outside stays untouched.
TEST_F(FileHostFunctions, FileNamesStayInsideDataAndUser)
{
    // Inside tells whether the name, once "..", backslashes and links are resolved, still ends in
    // Data or User.
    struct TName {
        std::string Name;
        bool Inside;
    };
    const TName names[] = {
        {"a.txt", true},
        {"sub\\b.txt", true},
        {"sub/../a.txt", true},
        {(Data + QStringLiteral("a.txt")).toStdString(), true},
        {"..\\User\\u.txt", true},
        {(User + QStringLiteral("u.txt")).toStdString(), true},
        {(Outside + QStringLiteral("o.txt")).toStdString(), false},
        {"../Outside/o.txt", false},
        {"..\\Outside\\o.txt", false},
        {"sub\\..\\..\\Outside\\o.txt", false},
        {"out/o.txt", false},      // a folder link that leads outside
        {"link.txt", false},       // a file link that leads outside
        {"/etc/hostname", false},
    };
    // Creating and deleting change the files, so each name starts from freshly written ones. Every
    // target exists beforehand, which means that a 0 comes from the refusal and not from a file
    // that is not there.
    for (const TName& n : names) {
        SCOPED_TRACE(n.Name);
        WriteAll(Data + QStringLiteral("a.txt"), "in");
        // Each .txt has a .gmf beside it because SCENEEXISTS looks for the scene extension
        // whatever the name carries.
        WriteAll(Data + QStringLiteral("a.gmf"), "in");
        QDir().mkpath(Data + QStringLiteral("sub"));
        WriteAll(Data + QStringLiteral("sub/b.txt"), "in");
        WriteAll(Data + QStringLiteral("sub/b.gmf"), "in");
        WriteAll(User + QStringLiteral("u.txt"), "in");
        WriteAll(User + QStringLiteral("u.gmf"), "in");
        WriteAll(Outside + QStringLiteral("o.txt"), "secret");
        WriteAll(Outside + QStringLiteral("o.gmf"), "secret");
        // From the second name on the links already exist and QFile::link merely returns false, so
        // its result is not checked.
        QFile::link(Outside, Data + QStringLiteral("out"));
        QFile::link(Outside + QStringLiteral("o.txt"), Data + QStringLiteral("link.txt"));
        QFile::link(Outside + QStringLiteral("o.gmf"), Data + QStringLiteral("link.gmf"));

        const std::string q = Quoted(QString::fromStdString(n.Name));
        const double in = n.Inside ? 1 : 0;
        EXPECT_EQ(Eval("FILEEXISTS(" + q + ")"), in);
        // A scene name is always taken inside the scene folder, an absolute one too.
        const bool absolute = n.Name.front() == '/';
        EXPECT_EQ(Eval("SCENEEXISTS(" + q + ")"), n.Inside && !absolute ? 1 : 0);
        // A handle above 0 is success, whatever its number.
        EXPECT_EQ(Eval("FILEOPEN(" + q + ", 0)") > 0, n.Inside);
        Scene.ObjectManager()->Clear(); // a file being read is not opened for writing
        EXPECT_EQ(Eval("FILEOPEN(" + q + ", 1)") > 0, n.Inside);
        EXPECT_EQ(Eval("FILEFINDFIRST(" + q + ")") > 0, n.Inside);
        Scene.ObjectManager()->Clear();
        // A refused name gives handle 0. The write on the next lines then returns 0 as well, so
        // the one expected value covers both outcomes.
        const int created = int(Eval("FILECREATE(" + q + ")"));
        EXPECT_EQ(created > 0, n.Inside);
        EXPECT_EQ(Eval("FILEWRITELN(" + std::to_string(created) + ", 'new')"), in);
        // Lets go of the created file before it is to be deleted.
        Scene.ObjectManager()->Clear();
        EXPECT_EQ(Eval("FILEDELETE(" + q + ")"), in);
        // Compares the content and not just the existence: creating through a link would have
        // emptied the outside file without removing it.
        EXPECT_EQ(ReadAll(Outside + QStringLiteral("o.txt")), QByteArray("secret"));
        EXPECT_TRUE(QFileInfo::exists(Outside + QStringLiteral("o.gmf")));
    }
    EXPECT_TRUE(QFileInfo(Data + QStringLiteral("link.txt")).isSymLink()) << "the link itself stays too";
}

TEST_F(FileHostFunctions, NamesHoldingANulAreRefusedNotCut)
{
    using namespace std::string_literals;
    struct TName {
        std::string Name;
        double Scene;   // a scene name loses its extension, a NUL in it too
    };
    // The s suffix keeps the NULs, since it takes the literal's full length; a plain C string
    // would end at the first one.
    const TName rows[] = {
        {"nul\0tail.txt"s, 0},   // would make "nul"
        {"a.txt\0"s, 1},         // would reach "a.txt"; as a scene it is "a"
        {"a\0.gmf"s, 0},
        {"a.txt\0.gmf"s, 0},
        {"sub\0/b.txt"s, 0},
    };
    for (const auto& [name, scene] : rows) {
        // The NUL is shown as "@", so the failure message can print the whole name.
        SCOPED_TRACE(QString::fromStdString(name).replace(QChar(0), u'@').toStdString());
        WriteAll(Data + QStringLiteral("a.txt"), "in");
        WriteAll(Data + QStringLiteral("a.gmf"), "in");
        QDir().mkpath(Data + QStringLiteral("sub"));
        const std::string q = "'" + name + "'";
        // Guards the checks below: if the parser had dropped or cut at the NUL, they would be
        // testing another name. "nul", the NUL and "tail.txt" must count 3 + 1 + 8 = 12.
        ASSERT_EQ(Eval("LEN(" + q + ")"), double(name.size())) << "the NUL reaches the function";
        EXPECT_EQ(Eval("FILEEXISTS(" + q + ")"), 0);
        // Only the part from the last dot on is removed. "a.txt" plus NUL loses its NUL that way
        // and finds a.gmf, whereas "a" plus NUL plus ".gmf" keeps it and finds nothing.
        EXPECT_EQ(Eval("SCENEEXISTS(" + q + ")"), scene);
        EXPECT_EQ(Eval("FILEOPEN(" + q + ", 0)"), 0);
        EXPECT_EQ(Eval("FILEFINDFIRST(" + q + ")"), 0);
        Scene.ObjectManager()->Clear();
        EXPECT_EQ(Eval("FILECREATE(" + q + ")"), 0);
        Scene.ObjectManager()->Clear();
        EXPECT_EQ(Eval("FILEDELETE(" + q + ")"), 0);
        // This is the file that would appear if the name were cut at its NUL.
        EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("nul")));
        // Neither FILECREATE nor FILEDELETE may have reached the file that the cut name stands
        // for.
        EXPECT_EQ(ReadAll(Data + QStringLiteral("a.txt")), QByteArray("in"));
        EXPECT_TRUE(QFileInfo::exists(Data + QStringLiteral("a.gmf")));
    }
    // The same names without the NUL reach their files.
    EXPECT_EQ(Eval("FILEEXISTS('a.txt')"), 1);
    EXPECT_EQ(Eval("SCENEEXISTS('a.gmf')"), 1);
}

TEST_F(FileHostFunctions, TextsComeBackAsWritten)
{
    // The byte texts hold codes up to 255; the line and UTF-16 forms hold every text.
    struct Case { const char* Text; const char* Bytes; };
    // Bytes is what the byte text gives back: characters above 255 turn into "?", while é or ÿ
    // survive. The "&#65#" row shows that such sequences are kept as typed and not turned into
    // characters.
    const Case cases[] = {
        {"Tiếng Việt có dấu: ắ ằ ẳ ẵ ặ đ Đ ư ơ", "Ti?ng Vi?t có d?u: ? ? ? ? ? ? ? ? ?"},
        {"café, naïve, ½ and ÿ", "café, naïve, ½ and ÿ"},           // 128 to 255: one byte each
        {"&#65# and &#7879# as typed", "&#65# and &#7879# as typed"},
        {"plain ASCII", "plain ASCII"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Releases the previous round's file, so the new one gets handle 1 again, as the formulas
        // expect.
        Scene.ObjectManager()->Clear();
        const QString text = QString::fromUtf8(c.Text);
        Run("$n := 0");
        App.GetVar(u"$s")->StValue = text;   // as the script holds it, past any parsing of literals
        ASSERT_EQ(Eval("FILECREATE('round.txt')"), 1);
        // The count of 200 is larger than every text here, so the remaining bytes are zeros and
        // the line after it starts at byte 200.
        EXPECT_EQ(Eval("FILEWRITETEXT(1, $s, 200)"), 1);
        EXPECT_EQ(Eval("FILEWRITELN(1, $s)"), 1);
        EXPECT_EQ(Eval("FILEWRITELN(1, $s)"), 1);
        // UTF-16 by code: FILEWRITE with size 2 for FILEREADUTEXT and FILEREAD.
        if (!text.isEmpty()) {
            // Writes one 16-bit code per character. $n is the product of the results, so a single
            // failed write turns it to 0 and keeps it there.
            Run("$n := 1|For $i = 1 to LEN($s)|$n := FILEWRITE(1, ORD(STRINGS($s, $i)), 2) * $n|EndFor");
            EXPECT_EQ(N(), 1);
        }
        // Setting the position returns the old one. After writing, that is the end of the file,
        // equal to its size, and the same call rewinds for the reads.
        EXPECT_EQ(Eval("FILEPOSITION(1, 0)"), Eval("FILESIZE(1)"));
        // Reads the 200 bytes in full but ends the text at the first zero, which leaves the
        // position at the first line.
        EXPECT_EQ(Text("FILEREADTEXT(1, 200)"), QString::fromUtf8(c.Bytes));
        EXPECT_EQ(Text("FILEREADLN(1)"), text);
        EXPECT_EQ(Text("FILEREADLN(1)"), text) << "the position moved by the bytes of the line";
        // The start of the UTF-16 part, kept so that the same bytes can be read again by number.
        const double wide = Eval("FILEPOSITION(1)");
        EXPECT_EQ(Text("FILEREADUTEXT(1, LEN($s))"), text);
        EXPECT_EQ(Eval("FILEEOF(1)"), 1);
        if (!text.isEmpty()) {
            // The old position must lie two bytes per character beyond the start of this part. The
            // call also returns there for the next read.
            EXPECT_EQ(Eval("FILEPOSITION(1, " + std::to_string(wide) + ")"), wide + 2 * text.size());
            EXPECT_EQ(Eval("FILEREAD(1, 2)"), text[0].unicode());
        }
    }

    // The bytes: codes up to 255 as themselves, others as "?"; the text cut to the count and the
    // rest zeros.
    Scene.ObjectManager()->Clear();
    ASSERT_EQ(Eval("FILECREATE('bytes.bin')"), 1);
    // Filled up to four bytes: é is E9, ệ becomes "?", and two zeros follow.
    EXPECT_EQ(Eval(std::string("FILEWRITETEXT(1, 'é") + "ệ', 4)"), 1);
    // Cut to two characters, which leaves "a?".
    EXPECT_EQ(Eval(std::string("FILEWRITETEXT(1, 'aệbc', 2)")), 1);
    // The length of 6 is passed because the expected bytes contain zeros. The file is read while
    // handle 1 still holds it, so the writes must already have reached it.
    EXPECT_EQ(ReadAll(Data + QStringLiteral("bytes.bin")), QByteArray("\xE9?\0\0a?", 6));
    EXPECT_EQ(Eval("FILEPOSITION(1, 0)"), 6);
    // The text stops at the zero after "?", but all four bytes are passed, so the next read begins
    // at "a".
    EXPECT_EQ(Text("FILEREADTEXT(1, 4)"), QString::fromUtf8("é?"));
    EXPECT_EQ(Text("FILEREADTEXT(1, 2)"), QStringLiteral("a?"));
}

TEST_F(FileHostFunctions, ByteTextsOfFilesFromElsewhereReadAsTheirBytes)
{
    // Every byte is the character of its code, whatever the bytes look like, up to the first zero.
    const QByteArray bytes("&#65# &#7879#\x80\xE9\xFF&#\0rest", 23);
    WriteAll(Data + QStringLiteral("other.txt"), bytes);
    // The first handle in a new scene is 1, which the formulas below rely on.
    ASSERT_EQ(Eval("FILEOPEN('other.txt', 0)"), 1);
    // 100 bytes are asked for and 23 are there. The text has the 18 characters before the zero;
    // "rest" is read past but not returned.
    EXPECT_EQ(Text("FILEREADTEXT(1, 100)"),
              QStringLiteral("&#65# &#7879#") + QChar(0x80) + QChar(0xE9) + QChar(0xFF) + QStringLiteral("&#"));
    EXPECT_EQ(Eval("FILEPOSITION(1)"), 23) << "past every byte read, the zero and what follows included";
}
