// The downloader object against a loopback HTTP(S) server: memory and file targets, the progress
// macro and its cancel, switching off and freeing mid-transfer, redirect, size and time limits,
// refused addresses and file names, the reachability test, and the object's record and script
// properties.
#include "objects/widgets/Downloader.h"

#include "app/LoopbackHttp.h"
#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"
#include "scene/ObjManager.h"
#include "scene/Player.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pimoli;
using namespace pimoli::test;
using pimoli::testing::HttpResponse;
using pimoli::testing::LoopbackCertificate;
using pimoli::testing::LoopbackHttp;
using pimoli::testing::Pump;
using pimoli::testing::WaitFor;

namespace {

// Fixture in which each test gets a temporary scene folder, a loopback server and one downloader
// placed in the scene. Both of the object's macros write to the line log that Take() hands out and
// empties, so the order of the lines is the order in which the macros ran.
class Downloader : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        ASSERT_TRUE(Folder.isValid());
        SavedRoots = ScriptRootFolders();
        SetScriptRootFolders({Folder.path()});
        // DownloaderSettings() hands out shared state that the tests go on editing through the
        // reference, so the copy is taken before the first change and TearDown puts it back whole.
        SavedSettings = DownloaderSettings();
        DownloaderSettings().TransferTimeout = 2000;
        // Lower than the 10000 that FetchAndWait allows, so a stuck transfer ends by the object's
        // own limit before the wait gives up.
        DownloaderSettings().TotalTimeout = 8000;
        Scene.ScenePath = Folder.path() + QStringLiteral("/");
        ASSERT_TRUE(Server.Listen());
        Obj = Place<TXQObjDownloader>("Fetch");
        // Logs Success and then Data: "end 1 7" is a transfer into buffer 7, "end 1 0" a success
        // without a buffer (a file target or an empty body), and "end 0 0" a failure or a cancel.
        Obj->macroOnEnd = Macro("Log 'end ' + STR(THIS.Success) + ' ' + STR(THIS.Data)");
        Obj->macroOnProgress = Macro("Log STR($Pos) + '/' + STR($Max)");
        Obj->AnalyzeMacros();
    }
    void TearDown() override
    {
        DownloaderSettings() = SavedSettings;
        SetScriptRootFolders(SavedRoots);
    }

    // Runs a script line with the downloader as THIS.
    void Run(const char* Text)
    {
        std::unique_ptr<TMacroList> m = Macro(Text);
        // The list is analyzed against Obj before it runs, and it is freed when this method
        // returns.
        AnalyzeMacroList(&Scene, Obj, m.get());
        m->Execute(Obj, 0);
    }
    void Fetch(const QString& Url)
    {
        Obj->SetURL(Url);
        // An object stays active after its transfer ends and ignores another activation, so
        // without this switch-off a second Fetch in the same test would start nothing.
        Obj->SetActive(false);
        Obj->SetActive(true);
    }
    // Starts a transfer of Path and waits for its end; the lines the macros logged.
    QStringList FetchAndWait(const QString& Url)
    {
        Fetch(Url);
        // This check does not stop the test on a timeout, so the lines logged so far are still
        // returned for the caller to compare.
        EXPECT_TRUE(WaitFor([this] { return !Obj->Transferring(); }, 10000)) << Url.toStdString();
        return Take();
    }
    // Base() ends in a slash, so mid(1) drops the one that Path begins with: "/a" becomes the base
    // followed by "a".
    QString Url(const char* Path) const { return Server.Base() + QString::fromLatin1(Path).mid(1); }
    // A missing buffer and an empty one both give an empty array; a test that has to tell them
    // apart checks DataID() as well.
    QByteArray DataBytes() const
    {
        const TXQData* d = Scene.ObjectManager()->GetData(Obj->DataID());
        return d ? d->Bytes() : QByteArray();
    }
    QString InFolder(const char* Name) const { return Folder.filePath(QString::fromLatin1(Name)); }
    // The folder's entries other than the ones named.
    QStringList FolderEntries() const
    {
        return QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // TearDown runs before the members are destroyed, so the script roots no longer name this
    // folder when it is removed.
    QTemporaryDir Folder;
    QStringList SavedRoots;
    TDownloaderSettings SavedSettings;
    LoopbackHttp Server;
    // Owned by the scene, not by the fixture; a test that removes the object must clear this
    // pointer.
    TXQObjDownloader* Obj = nullptr;
};

// Builds a body in which lost or shifted blocks show up. i * 7 alone repeats every 256 bytes, and
// i / 251 adds one more for each 251 bytes passed: byte 0 is 0, while byte 256 is (1792 + 1) &
// 0xFF = 1.
QByteArray Pattern(int Size)
{
    QByteArray b(Size, '\0');
    for (int i = 0; i < Size; ++i) b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Record, copies and script properties

TEST_F(Downloader, FreshObjectAndItsRecordKeys)
{
    TXQObjDownloader d;
    EXPECT_EQ(d.Style(), 58);
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.ID(), -1);
    EXPECT_EQ(d.DibObject(), nullptr);
    EXPECT_EQ(d.GetCustomMacroCount(), 1);
    EXPECT_EQ(d.GetCustomMacroName(1), QStringLiteral("OnProgress"));
    EXPECT_EQ(d.GetCustomMacroPrototype(1), QStringLiteral("OnProgress($Pos, $Max, $Cancel)"));
    // Custom macros are numbered from 1 and there is a single one, so 2 gives an empty name and a
    // null slot.
    EXPECT_TRUE(d.GetCustomMacroName(2).isEmpty());
    EXPECT_EQ(d.GetCustomMacroIndex(2), nullptr);
    // Only the tail is compared, because the keys of the base object come first in the text.
    EXPECT_TRUE(d.GetPropText().endsWith(QStringLiteral("FloatID:0\rURL:\rToFile:0\rFilename:\r")));
    // Each row holds a key, the text read for it and the line written back. An empty ToFile reads
    // as 1 but "0x" reads as 0, an address keeps its further colons, and a file name keeps its
    // backslash.
    ExpectKeyLines<TXQObjDownloader>({
        {"URL", "http://a.b/c:d", "URL:http://a.b/c:d"},
        {"ToFile", "1", "ToFile:1"},
        {"ToFile", "0x", "ToFile:0"},
        {"ToFile", "", "ToFile:1"},
        {"Filename", "sub\\f.bin", "Filename:sub\\f.bin"},
    });
    std::unique_ptr<TMacroList> other = Macro("Log 1");
    // SetCustomMacro takes the list by reference and empties the caller's pointer only when it
    // accepts the list.
    EXPECT_FALSE(d.SetCustomMacro(2, other));
    EXPECT_TRUE(other) << "a refused list stays the caller's";
}

TEST_F(Downloader, ScriptProperties)
{
    // The lambda returns a bare pointer, so the owner has to live outside it; each call frees the
    // object made by the call before.
    std::unique_ptr<TXQObjDownloader> fresh;
    // Rows are property number, value written and value read back: 0.5 written to 345 comes back
    // as 1, while 344 stays 0 after a write of 1, and 115 stays 0 here because the object has no
    // scene to keep a buffer in.
    ExpectValues([&] { return (fresh = std::make_unique<TXQObjDownloader>()).get(); },
                 {{345, 1, 1}, {345, 0.5, 1}, {345, 0, 0}, {344, 1, 0}, {115, 5, 0}, {115, 0, 0}});
    TXQObjDownloader d;
    d.SetValue(343, 0, QStringLiteral("http://x/y"), nullptr);
    d.SetValue(153, 0, QStringLiteral("f.txt"), nullptr);
    double v = 0;
    QString s;
    TObject* o = nullptr;
    // The returned kind tells which of the three out values was filled; for 343 and 153 that is
    // the string.
    EXPECT_EQ(d.GetValue(343, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("http://x/y"));
    EXPECT_EQ(d.GetValue(153, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("f.txt"));

    QStringList names;
    for (const TPropertyListItem& p : OwnProps(d)) names << p.Name;
    // The comparison is exact, so a property that is added, dropped or moved has to be changed
    // here too.
    EXPECT_EQ(names, QStringList({"Data", "URL", "Success", "Filename", "SaveToFile", "CheckOnline"}));
}

TEST_F(Downloader, RecordAndSceneRoundTripByteForByte)
{
    // The address has several colons and a space, so a reader that cut the value at either would
    // fail the comparisons below.
    Obj->SetURL(QStringLiteral("https://127.0.0.1:1/a b"));
    Obj->SetToFile(true);
    Obj->SetFilename(QStringLiteral("x\\y.bin"));
    Obj->SetPropText(QStringLiteral("Active"), QStringLiteral("1")); // stored active: read back, it starts nothing
    const QByteArray record = RecordOf(*Obj);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_TRUE(back);
    auto* d = dynamic_cast<TXQObjDownloader*>(back.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->URL(), Obj->URL());
    EXPECT_TRUE(d->ToFile());
    EXPECT_EQ(d->Filename(), Obj->Filename());
    EXPECT_TRUE(d->Active());
    EXPECT_FALSE(d->Transferring());
    ASSERT_NE(d->macroOnProgress, nullptr) << "OnProgress travels as event 101";
    // Writing the object that was read back must give the same bytes, which also covers fields
    // without a check of their own above.
    EXPECT_EQ(RecordOf(*d), record);

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene loaded;
    loaded.ScenePath = Scene.ScenePath;
    ASSERT_TRUE(LoadScene(loaded, bytes));
    EXPECT_EQ(SceneBytes(loaded), bytes);
    Pump(50);
    EXPECT_EQ(Server.Requests, 0);
}

TEST_F(Downloader, CopyKeepsBaseStateAndMacrosOnly)
{
    Obj->SetURL(Url("/a"));
    Obj->SetToFile(true);
    Obj->SetFilename(QStringLiteral("a.bin"));
    // Sets the stored flag through the property text, which starts no transfer, unlike
    // SetActive(true).
    Obj->SetPropText(QStringLiteral("Active"), QStringLiteral("1"));
    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(Obj);
    auto* d = dynamic_cast<TXQObjDownloader*>(copy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Style(), 58);
    EXPECT_TRUE(d->Active());
    // Address, file target and file name fall back to their defaults in a copy, although the
    // active flag above is carried over.
    EXPECT_TRUE(d->URL().isEmpty());
    EXPECT_FALSE(d->ToFile());
    EXPECT_TRUE(d->Filename().isEmpty());
    EXPECT_NE(d->macroOnProgress, nullptr);
    // The copy must have a list of its own, since each object frees the list it holds.
    EXPECT_NE(d->macroOnProgress.get(), Obj->macroOnProgress.get());
}

// ---------------------------------------------------------------------------------------------
// Transfers into memory

TEST_F(Downloader, MemoryTransferBecomesADataBufferWithProgress)
{
    const QByteArray body = Pattern(3 << 20);
    Server.Replies["/big"] = HttpResponse(200, body);
    const QStringList lines = FetchAndWait(Url("/big"));
    // The fewest possible lines are the report after HEAD, the report with the full size and the
    // end line.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QStringLiteral("0/%1").arg(body.size())) << "the report after HEAD";
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("%1/%1").arg(body.size())) << "the last report has it all";
    qint64 last = 0;
    // Stops before the last line, which is the end line and has no position. Positions may repeat
    // but must not go back.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const qint64 pos = lines[i].section(u'/', 0, 0).toLongLong();
        EXPECT_GE(pos, last);
        last = pos;
    }
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("end 1 "))) << lines.last().toStdString();
    EXPECT_TRUE(Obj->Success());
    EXPECT_GT(Obj->DataID(), 0);
    EXPECT_EQ(DataBytes(), body);
    // One successful transfer makes two requests, HEAD for the size and GET for the body; tests
    // that count Server.Requests rely on this.
    EXPECT_EQ(Server.Methods, QList<QByteArray>({"HEAD", "GET"}));
    EXPECT_TRUE(Obj->Active()) << "stays active after the end";

    const int id = Obj->DataID();
    Run("THIS.Data := 0"); // a large block: its bytes go on a pool thread
    EXPECT_EQ(Obj->DataID(), 0);
    // The buffer must be gone from the object manager as soon as the script line returns, whether
    // or not its bytes have been released yet.
    EXPECT_EQ(Scene.ObjectManager()->GetData(id), nullptr);
}

TEST_F(Downloader, EmptyBodySucceedsWithoutData)
{
    Server.Replies["/empty"] = HttpResponse(200, "");
    // The one report carries the size 0 from HEAD, and the end line shows success together with
    // buffer number 0.
    EXPECT_EQ(FetchAndWait(Url("/empty")), QStringList({"0/0", "end 1 0"}));
    EXPECT_EQ(Obj->DataID(), 0);
}

TEST_F(Downloader, ActivationRules)
{
    Server.Replies["/a"] = HttpResponse(200, "first");
    Run("Active THIS");
    EXPECT_FALSE(Obj->Active()) << "no URL: stays inactive";
    EXPECT_FALSE(Obj->Transferring());

    FetchAndWait(Url("/a"));
    const int first = Obj->DataID();
    ASSERT_GT(first, 0);
    Run("Active THIS");
    Pump(50);
    // The 2 are the HEAD and GET of the first transfer; the pump gives a wrongly started one time
    // to reach the server.
    EXPECT_EQ(Server.Requests, 2) << "a second activation without a switch-off does nothing";

    // The new body tells the second transfer's buffer apart from a leftover of the first.
    Server.Replies["/a"] = HttpResponse(200, "second");
    Run("THIS.Active := 0");
    Run("THIS.Active := 1");
    // Checked before WaitFor lets the second transfer finish, when the old buffer must be gone and
    // the new one is not there yet.
    EXPECT_EQ(Obj->DataID(), 0) << "the previous buffer goes before the next transfer";
    EXPECT_EQ(Scene.ObjectManager()->GetData(first), nullptr);
    ASSERT_TRUE(WaitFor([this] { return !Obj->Transferring(); }));
    EXPECT_EQ(DataBytes(), QByteArray("second"));

    Run("THIS.Data := 5");
    EXPECT_GT(Obj->DataID(), 0);
    const int second = Obj->DataID();
    Run("THIS.Data := 0");
    EXPECT_EQ(Obj->DataID(), 0);
    EXPECT_EQ(Scene.ObjectManager()->GetData(second), nullptr);
}

TEST_F(Downloader, WithoutASceneOrWhileDesigningNothingStarts)
{
    // Never placed in a scene. Here and in the designing scene below, the activation itself is
    // refused, so Active() stays false as well.
    TXQObjDownloader loose;
    loose.SetURL(Url("/a"));
    loose.SetActive(true);
    EXPECT_FALSE(loose.Active());
    Scene.Designing = true;
    Obj->SetURL(Url("/a"));
    Obj->SetActive(true);
    EXPECT_FALSE(Obj->Active());
    Pump(50);
    EXPECT_EQ(Server.Requests, 0);
}

// A body that never completes: the headers announce more than is sent.
TEST_F(Downloader, CancelFromTheProgressMacro)
{
    // Cutting 4 bytes from the end leaves the headers and 6 of the 10 body bytes, "012345". With
    // the length then changed to 1000, the reports read 0/1000 and 6/1000.
    Server.Replies["/hang"] = HttpResponse(200, "0123456789").left(HttpResponse(200, "0123456789").size() - 4);
    Server.Replies["/hang"].replace("Content-Length: 10", "Content-Length: 1000");
    // The connection stays open after those 6 bytes, so it is the macro's cancel that ends the
    // transfer and not a disconnect.
    Server.KeepOpen << "/hang";
    // The condition lets the report after HEAD pass with position 0, so the cancel comes in the
    // middle of the body.
    Obj->macroOnProgress = Macro("Log STR($Pos) + '/' + STR($Max)|If $Pos > 0|$Cancel := 1|EndIf");
    Obj->AnalyzeMacros();
    EXPECT_EQ(FetchAndWait(Url("/hang")), QStringList({"0/1000", "6/1000", "end 0 0"}));
    EXPECT_FALSE(Obj->Success());
    Pump(50);
    EXPECT_TRUE(Take().isEmpty()) << "OnEnd ran once";
}

TEST_F(Downloader, SwitchingOffCancelsAndJoins)
{
    Server.Replies["/silent"] = QByteArray(); // never answers
    Fetch(Url("/silent"));
    // Waits until the request has arrived, so that the switch-off meets a worker already waiting
    // for an answer.
    ASSERT_TRUE(WaitFor([this] { return Server.Requests > 0; }));
    Run("THIS.Active := 0");
    EXPECT_FALSE(Obj->Transferring()) << "the worker is gone when the switch-off returns";
    // Taken without pumping events first: OnEnd runs inside the switch-off, and the pump below
    // shows that no second end was queued.
    EXPECT_EQ(Take(), QStringList({"end 0 0"}));
    Pump(50);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(Downloader, FreeingTheObjectMidTransferRunsNothing)
{
    // 4 MiB, so that the transfer is still under way when its first report is logged.
    Server.Replies["/big"] = HttpResponse(200, Pattern(4 << 20));
    Fetch(Url("/big"));
    ASSERT_TRUE(WaitFor([this] { return !Lines.isEmpty(); })) << "a report is on its way";
    Scene.ObjectList()->Remove(Obj); // frees it with its worker
    Obj = nullptr;
    // Drops the lines logged while the object was alive, so anything found after the pump came
    // from a report that outlived it.
    Take();
    Pump(100);
    EXPECT_TRUE(Take().isEmpty()) << "queued reports of a freed object are dropped";
}

// ---------------------------------------------------------------------------------------------
// Limits and refusals

TEST_F(Downloader, FailuresEndWithoutSuccess)
{
    // The limit includes its own value: the body of 1001 bytes fails, and the one of exactly 1000
    // under "/limit" succeeds.
    DownloaderSettings().MaxBodySize = 1000;
    DownloaderSettings().MaxRedirects = 2;
    // Shortens the wait for "/silent", which can end only by running out of time.
    DownloaderSettings().TransferTimeout = 300;
    const QByteArray big = Pattern(1001);
    Server.Replies["/missing"] = HttpResponse(404, "no");
    Server.Replies["/to-ftp"] = HttpResponse(302, "", "Location: ftp://127.0.0.1/x\r\n");
    // Redirects to itself, so only MaxRedirects ends it.
    Server.Replies["/loop"] = HttpResponse(302, "", "Location: /loop\r\n");
    Server.Replies["/declared"] = HttpResponse(200, big);
    // The same oversized body without an announced length, so the limit must also hold for the
    // bytes as they arrive.
    Server.Replies["/undeclared"] = HttpResponse(200, big, {}, false);
    Server.Replies["/silent"] = QByteArray();
    Server.Replies["/limit"] = HttpResponse(200, Pattern(1000));
    struct Case {
        const char* path;
        int success;
    };
    for (const Case& c : {Case{"/missing", 0}, Case{"/to-ftp", 0}, Case{"/loop", 0}, Case{"/declared", 0},
                          Case{"/undeclared", 0}, Case{"/silent", 0}, Case{"/limit", 1}}) {
        const QStringList lines = FetchAndWait(Url(c.path));
        ASSERT_FALSE(lines.isEmpty()) << c.path;
        // Only the start is compared, because a successful line goes on with a buffer number that
        // is not known in advance.
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("end %1 ").arg(c.success))) << c.path << " "
                                                                                       << lines.last().toStdString();
        EXPECT_EQ(Obj->Success(), c.success == 1) << c.path;
        // A failed transfer must leave no buffer, not even a partly filled one.
        EXPECT_EQ(Obj->DataID() > 0, c.success == 1) << c.path;
    }
}

TEST_F(Downloader, RedirectsWithinTheRulesAreFollowed)
{
    Server.Replies["/from"] = HttpResponse(301, "", "Location: /to\r\n");
    Server.Replies["/to"] = HttpResponse(200, "moved");
    const QStringList lines = FetchAndWait(Url("/from"));
    EXPECT_EQ(lines.last(), QStringLiteral("end 1 %1").arg(Obj->DataID()));
    EXPECT_EQ(DataBytes(), QByteArray("moved"));
}

TEST_F(Downloader, AddressesOtherThanWebAreRefusedAtOnce)
{
    // Covers other schemes, an http address without a host and text that is no address.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "http://", "no address", "data:,abc"}) {
        Obj->SetURL(QString::fromLatin1(url));
        Obj->SetActive(false);
        Obj->SetActive(true);
        EXPECT_FALSE(Obj->Transferring()) << url;
        // Read before any events are pumped: the refusal runs OnEnd inside SetActive and sends no
        // progress report.
        EXPECT_EQ(Take(), QStringList({"end 0 0"})) << url;
    }
    Pump(30);
    EXPECT_EQ(Server.Requests, 0);
}

TEST_F(Downloader, HttpsChecksTheCertificateAndNeverFallsBackToHttp)
{
    LoopbackHttp tls(true);
    ASSERT_TRUE(tls.Listen());
    tls.Replies["/a"] = HttpResponse(200, "secret");
    tls.Replies["/down"] = HttpResponse(302, "", "Location: " + Url("/a").toLatin1() + "\r\n");
    // The plain server has an answer ready, so following the redirect down to http would succeed
    // and be noticed.
    Server.Replies["/a"] = HttpResponse(200, "plain");

    EXPECT_EQ(FetchAndWait(tls.Base() + "a").last(), QStringLiteral("end 0 0")) << "a self-signed server is refused";
    // With the certificate accepted from here on, the failure of "down" comes from its redirect to
    // http and not from the certificate. TearDown restores the list with the other settings.
    DownloaderSettings().ExtraCaCertificates = {LoopbackCertificate()};
    const QStringList lines = FetchAndWait(tls.Base() + "a");
    EXPECT_EQ(lines.last(), QStringLiteral("end 1 %1").arg(Obj->DataID()));
    EXPECT_EQ(DataBytes(), QByteArray("secret"));
    EXPECT_EQ(FetchAndWait(tls.Base() + "down").last(), QStringLiteral("end 0 0"));
    EXPECT_EQ(Server.Requests, 0) << "the http address was never asked";
}

// ---------------------------------------------------------------------------------------------
// File targets

TEST_F(Downloader, FileTargetTakesItsNameOnlyWhenWhole)
{
    // The folder has to exist beforehand: the downloader refuses a name in a missing folder, as
    // "nofolder/x.bin" shows in the next test.
    QDir(Folder.path()).mkdir(QStringLiteral("sub"));
    const QByteArray body = Pattern(200000);
    Server.Replies["/f"] = HttpResponse(200, body);
    Server.Replies["/missing"] = HttpResponse(404, "no");
    Obj->SetToFile(true);
    // The backslash counts as a folder separator, so the file lands in sub/got.bin.
    Obj->SetFilename(QStringLiteral("sub\\got.bin"));
    EXPECT_TRUE(FetchAndWait(Url("/f")).last() == QStringLiteral("end 1 0"));
    QFile got(InFolder("sub/got.bin"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), body);
    got.close();

    // A failed transfer leaves the earlier file as it was, and nothing beside it.
    EXPECT_EQ(FetchAndWait(Url("/missing")).last(), QStringLiteral("end 0 0"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), body);
    // Hidden files are listed too, so a partial file left under another name would show.
    EXPECT_EQ(QDir(InFolder("sub")).entryList(QDir::Files | QDir::Hidden), QStringList({"got.bin"}));

    // The same failure with no earlier file: the target name must not appear at all, not even as
    // an empty file.
    Obj->SetFilename(QStringLiteral("new.bin"));
    EXPECT_EQ(FetchAndWait(Url("/missing")).last(), QStringLiteral("end 0 0"));
    EXPECT_FALSE(QFile::exists(InFolder("new.bin")));
    EXPECT_EQ(FolderEntries(), QStringList({"sub"}));
}

TEST_F(Downloader, FileNamesLeavingTheSceneFolderAreRefused)
{
    Server.Replies["/f"] = HttpResponse(200, "x");
    QTemporaryDir outside;
    QDir(Folder.path()).mkdir(QStringLiteral("sub"));
    // "out" is a link to a folder outside, so "out/x.bin" looks like a path within the scene
    // folder but would be written elsewhere.
    ASSERT_TRUE(QFile::link(outside.path(), InFolder("out")));
    // The target of this link does not exist. A plain existence check follows the link and reports
    // nothing there, yet writing through it would create the file outside.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("t")), InFolder("lnk")));
    Obj->SetURL(Url("/f"));
    Obj->SetToFile(true);
    const QString abs = outside.filePath(QStringLiteral("abs.bin"));
    const QByteArray absName = abs.toUtf8();
    // The names climb out with either kind of slash, start at the root or at a drive, name a
    // folder instead of a file, pass through a link, or lie in a folder that does not exist.
    for (const char* name : {"../x.bin", "sub/../../x.bin", "..\\x.bin", absName.constData(), "sub/", "sub",
                             "C:\\x.bin", "out/x.bin", "lnk", "nofolder/x.bin"}) {
        Obj->SetFilename(QString::fromUtf8(name));
        Obj->SetActive(false);
        Obj->SetActive(true);
        EXPECT_FALSE(Obj->Transferring()) << name;
        EXPECT_EQ(Take(), QStringList({"end 0 0"})) << name;
    }
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The name is checked before the network is used, so a refused one costs no request.
    EXPECT_EQ(Server.Requests, 0);
    EXPECT_TRUE(DownloadTargetPath(QStringLiteral("a.bin"), QString()).isEmpty()) << "no scene folder";
    EXPECT_EQ(DownloadTargetPath(QStringLiteral("sub\\a.bin"), Scene.ScenePath), InFolder("sub/a.bin"));

    // An empty name is not treated as a refusal: no OnEnd runs and the object remains active,
    // unlike the names above.
    Obj->SetFilename(QString());
    Obj->SetActive(false);
    Obj->SetActive(true);
    EXPECT_TRUE(Obj->Active()) << "no file name: nothing happens, the object stays active";
    EXPECT_TRUE(Take().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Reachability

// The first read of CheckOnline waits for its test, up to ReachFirstWait, so a script that
// checks once gets the right answer; later reads give the last answer while a fresh test runs
// behind them, so no frame waits again. A host that has not answered by the first wait's end
// reads as 0, and its answer follows.
TEST_F(Downloader, CheckOnlineFirstReadWaitsBrieflyForItsAnswer)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    DownloaderSettings().ReachHost.clear();
    EXPECT_EQ(Obj->GetValue(346, v, s, o), TXQObjBase::vkNumber);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(Obj->Probing()) << "no host set: offline, no connection";

    // A listening host, by address and by name (localhost may list ::1 first, which refuses).
    DownloaderSettings().ReachFirstWait = 5000;
    DownloaderSettings().ReachTimeout = 5000;
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        DownloaderSettings().ReachHost = QStringLiteral("%1:%2").arg(QLatin1String(host)).arg(Server.Port());
        // A new object for each host, because one that already has an answer would give that back
        // instead of waiting.
        TXQObjDownloader first;
        first.GetValue(346, v, s, o);
        EXPECT_EQ(v, 1) << "the first read has the answer";
        EXPECT_FALSE(first.Probing());
    }
    DownloaderSettings().ReachHost = QStringLiteral("127.0.0.1:%1").arg(Server.Port());
    // The earlier read without a host did not use up the first wait: this one still waits and has
    // the answer. That 1 is the old answer the next steps rely on.
    Obj->GetValue(346, v, s, o);
    EXPECT_EQ(v, 1);

    // The host goes away: once the answer is old, a read still gives it and starts a fresh test
    // without waiting; the read after that test gives 0.
    const quint16 port = Server.Port();
    Server.Close();
    DownloaderSettings().ReachTimeout = 200;
    // ReachTimeout is also the age at which an answer counts as old: 250 ms have passed against a
    // limit of 200, so the next read starts a fresh test.
    QThread::msleep(250); // the answer is older than ReachTimeout
    Obj->GetValue(346, v, s, o);
    EXPECT_EQ(v, 1) << "the last answer, while the fresh test runs";
    EXPECT_TRUE(Obj->Probing());
    ASSERT_TRUE(WaitFor([this] { return !Obj->Probing(); }));
    Obj->GetValue(346, v, s, o);
    EXPECT_EQ(v, 0);

    // A closed port refuses at once: the first read of a fresh object gives 0 and nothing runs on.
    DownloaderSettings().ReachTimeout = 5000;
    DownloaderSettings().ReachHost = QStringLiteral("127.0.0.1:%1").arg(port);
    TXQObjDownloader refused;
    refused.GetValue(346, v, s, o);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(refused.Probing());

    // A host whose queue of connections is full answers no new one: the first read waits only
    // ReachFirstWait and gives 0 with the test still running; it ends offline at ReachTimeout.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which lets the system choose a free one; getsockname reads the choice
    // back.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t atSize = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &atSize), 0);
    // Has to stay connected until the end of the test, since it holds the place in the queue that
    // the downloader's test must not get.
    QTcpSocket queued; // fills the queue
    queued.connectToHost(QHostAddress::LocalHost, ntohs(at.sin_port));
    ASSERT_TRUE(queued.waitForConnected(2000));
    // The read gives up after 50 while the test may run until 400, which leaves time to see
    // Probing() still true.
    DownloaderSettings().ReachFirstWait = 50;
    DownloaderSettings().ReachTimeout = 400;
    DownloaderSettings().ReachHost = QStringLiteral("127.0.0.1:%1").arg(ntohs(at.sin_port));
    TXQObjDownloader stalled;
    stalled.GetValue(346, v, s, o);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(stalled.Probing()) << "the answer follows";
    ASSERT_TRUE(WaitFor([&] { return !stalled.Probing(); }));
    EXPECT_FALSE(stalled.Online());
    ::close(listener);
}

// A progress report comes from the event queue, outside the scene's step. Its macro buries the
// downloader, asks to cancel and waits for a frame, which removes the object while the report is
// still running: the report ends without touching the freed object, and nothing more comes.
TEST(DownloaderInAPlayer, AProgressMacroThatFreesItsObjectWhileWaitingEndsTheReport)
{
    // There is no fixture here, so the kinds are registered by the test itself; without them
    // FindSceneObjectKind(58) has nothing to create from.
    RegisterSceneObjectKinds();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList roots = ScriptRootFolders();
    SetScriptRootFolders({dir.path()});
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies["/big"] = HttpResponse(200, Pattern(4 << 20));
    // The first macro asks to cancel before the frame that removes the object; the second does so
    // after it, when $Cancel belongs to a report whose object is already gone.
    for (const char* progress : {"$Cancel := 1\r\nBury THIS\r\nProcessLoop",
                                 "Bury THIS\r\nProcessLoop\r\n$Cancel := 1\r\nProcessLoop"}) {
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        std::unique_ptr<TXQObjBase> fetch = FindSceneObjectKind(58)->Create();
        fetch->SetObjName(QStringLiteral("Fetch"));
        fetch->SetParent(&s);
        std::unique_ptr<TMacroList> m = ParseMacroText(QString::fromLatin1(progress));
        // The macro goes in through slot 1, the OnProgress slot, and is saved with the scene, so
        // the player runs it from the loaded file.
        ASSERT_TRUE(fetch->SetCustomMacro(1, m));
        s.AddObject(std::move(fetch));
        const QString path = QDir(dir.path()).filePath(QStringLiteral("Start.gmf"));
        ASSERT_TRUE(s.SaveToFile(path));

        TXQPlayer p;
        int64_t now = 0;
        p.SetClock([&now] { return now += 1000; }); // every waiting macro gets its frame
        ASSERT_EQ(p.LoadFromFile(path), 0);
        p.SetActive(true);
        TXQScene& scene = *p.MainScene();
        TXQObjBase* obj = scene.GetObjectName(QStringLiteral("Fetch"));
        ASSERT_NE(obj, nullptr);
        auto* downloader = dynamic_cast<TXQObjDownloader*>(obj);
        ASSERT_NE(downloader, nullptr);
        // The saved object has no address, so it is set on the player's own copy after loading.
        downloader->SetURL(server.Base() + QStringLiteral("big"));
        downloader->SetActive(false);
        downloader->SetActive(true);
        ASSERT_TRUE(downloader->Transferring()) << progress;
        // Looks the object up by name each time, because the downloader pointer is dangling once
        // the macro's frame has removed the object.
        EXPECT_TRUE(WaitFor([&scene] { return scene.GetObjectName(QStringLiteral("Fetch")) == nullptr; }, 10000))
            << progress;
        // Lets reports still queued for the freed object arrive and then runs one more frame, so a
        // late use of it would happen within the test.
        Pump(100);
        p.RunFrame();
        EXPECT_EQ(scene.ObjectCount(), 0) << progress;
    }
    SetScriptRootFolders(roots);
}
