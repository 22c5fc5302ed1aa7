// The new-version check: reply parsing, the decision, and whole checks against loopback servers.
#include "app/VersionCheck.h"

#include "LoopbackHttp.h"
#include "core/GeneralTypes.h"

#include <QSslSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::testing;

namespace {

// The path a check asks for below its base address, and the key under which the test servers hold
// their reply.
constexpr char FilePath[] = "/Pimoli/PimoliAppVersion.inf";
// A complete reply for version 2.5.
const QByteArray Good25 = "AppInfo=PIMOLI\r\nMajor=2\r\nMinor=5\r\n";

// Short waits so that whole checks end quickly. FetchDeadline keeps its default, and tests that
// need other limits change the returned copy.
TVersionCheckSettings Fast(const QString& Base)
{
    TVersionCheckSettings s;
    s.BaseAddress = Base;
    s.RetryInterval = 40;
    s.ConnectTimeout = 500;
    s.TransferTimeout = 1500;
    return s;
}

// One whole check, from arming to the end of the fetch.
struct Outcome {
    bool finished = false;
    bool notified = false;
    bool checked = false;
    bool newer = false;
};

// Runs a check to its end and gathers what it reported. finished stays false if the wait runs out
// first. The callback writes to a local of this call, so a test that goes on to expect a
// notification sets its own.
Outcome RunCheck(TVersionCheck& check)
{
    Outcome o;
    // Set before Arm so that no notification can be missed.
    check.OnNewVersion = [&] { o.notified = true; };
    check.Arm();
    o.finished = WaitFor([&] { return check.State() == TVersionCheck::TState::Finished; });
    Pump(30); // nothing more may arrive
    o.checked = check.AppVersionChecked();
    o.newer = check.HasNewVersion();
    return o;
}

} // namespace

TEST(VersionCheckParse, Replies)
{
    struct Case {
        const char* name;
        QByteArray reply;
        // Counts blank lines as well, and is 0 when the reply is not accepted as text.
        int lines;
        const char* appInfo;
        int major, minor;
    };
    // A bad number reads as 0 and leaves the other fields alone: 2x, $5, +2, 65536 and the
    // six-digit 000007 all give 0, while 65535 is kept. A NUL or invalid UTF-8 voids the whole
    // reply instead, even the lines before it. The byte-order mark stands in its own literal
    // because the A of AppInfo would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"crlf", "AppInfo=PIMOLI\r\nMajor=2\r\nMinor=5\r\n", 3, "PIMOLI", 2, 5},
        {"lf, no final break", "AppInfo=PIMOLI\nMajor=2\nMinor=5", 3, "PIMOLI", 2, 5},
        {"cr alone", "AppInfo=PIMOLI\rMajor=2\rMinor=5\r", 3, "PIMOLI", 2, 5},
        {"byte-order mark", "\xEF\xBB\xBF" "AppInfo=PIMOLI\nMajor=3\nMinor=0\n", 3, "PIMOLI", 3, 0},
        {"blank lines count", "\n\nAppInfo=PIMOLI\n", 3, "PIMOLI", 0, 0},
        {"first name wins", "Major=4\nMajor=9\nMinor=1\nAppInfo=PIMOLI\n", 4, "PIMOLI", 4, 1},
        {"blanks around values", "AppInfo= PIMOLI\t\nMajor= 2 \nMinor=\t7\n", 3, "PIMOLI", 2, 7},
        {"names compare exactly", "appinfo=PIMOLI\nMAJOR=2\nminor=5\n", 3, "", 0, 0},
        {"blank in a name", "AppInfo =PIMOLI\nMajor =2\n Minor=5\n", 3, "", 0, 0},
        {"not numbers", "AppInfo=PIMOLI\nMajor=2x\nMinor=$5\n", 3, "PIMOLI", 0, 0},
        {"signs and sizes", "AppInfo=PIMOLI\nMajor=+2\nMinor=65536\n", 3, "PIMOLI", 0, 0},
        {"largest word", "AppInfo=PIMOLI\nMajor=65535\nMinor=000007\n", 3, "PIMOLI", 65535, 0},
        {"value after the first =", "AppInfo=PI=MOLI\nMajor=1\nMinor=2\n", 3, "PI=MOLI", 1, 2},
        {"NUL byte: not text", QByteArray("AppInfo=PIMOLI\nMajor=2") + '\0' + "\nMinor=5\n", 0, "", 0, 0},
        {"invalid UTF-8: not text", "AppInfo=PIMOLI\nMajor=2\nMinor=5\xff\n", 0, "", 0, 0},
        {"empty", "", 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        const TVersionReply r = ParseVersionReply(c.reply);
        EXPECT_EQ(r.Lines, c.lines) << c.name;
        EXPECT_EQ(r.AppInfo, QString::fromUtf8(c.appInfo)) << c.name;
        EXPECT_EQ(r.Major, c.major) << c.name;
        EXPECT_EQ(r.Minor, c.minor) << c.name;
    }
}

TEST(VersionCheckParse, Decision)
{
    // usable asks only whether the reply has enough lines. newer also needs the exact AppInfo, a
    // Major above 0 and a higher version.
    struct Case {
        QByteArray reply;
        uint32_t running;
        bool usable, newer;
    };
    // MakeLong takes the minor version first and puts the major one in the high word, so one
    // comparison orders both. 3.0 is 196608 and beats 2.65535, which is 196607. Major 0 is never
    // newer, even with 0.99 against 0.1, and this also rules out 9x, which reads as 0.
    const Case cases[] = {
        {Good25, MakeLong(4, 2), true, true},
        {Good25, MakeLong(5, 2), true, false},
        {Good25, MakeLong(0, 3), true, false},
        {"AppInfo=PIMOLI\nMajor=3\nMinor=0\n", MakeLong(65535, 2), true, true},
        {"AppInfo=OTHER\nMajor=9\nMinor=0\n", MakeLong(0, 1), true, false},
        {"AppInfo=pimoli\nMajor=9\nMinor=0\n", MakeLong(0, 1), true, false},
        {"AppInfo=PIMOLI\nMajor=0\nMinor=99\n", MakeLong(1, 0), true, false},
        {"AppInfo=PIMOLI\nMajor=9\n", MakeLong(0, 1), false, false},     // two lines only
        {"AppInfo=PIMOLI\nMajor=9x\nMinor=1\n", MakeLong(0, 1), true, false},
    };
    for (const Case& c : cases) {
        const TVersionReply r = ParseVersionReply(c.reply);
        EXPECT_EQ(VersionReplyUsable(r), c.usable) << c.reply.constData();
        EXPECT_EQ(VersionReplyIsNewer(r, c.running), c.newer) << c.reply.constData();
    }
}

TEST(VersionCheckParse, Address)
{
    struct Case {
        const char* base;
        const char* address;
    };
    // A slash at the end of the base makes no difference. An empty base, a missing scheme or one
    // other than http and https gives an empty address, which later means no check at all.
    const Case cases[] = {
        {"https://example.org/app", "https://example.org/app/Pimoli/PimoliAppVersion.inf"},
        {"https://example.org/app/", "https://example.org/app/Pimoli/PimoliAppVersion.inf"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/Pimoli/PimoliAppVersion.inf"},
        {"", ""},
        {"ftp://example.org/", ""},
        {"file:///etc/", ""},
        {"example.org", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionInfoAddress(QString::fromUtf8(c.base)).toString(), QString::fromUtf8(c.address)) << c.base;
}

TEST(VersionCheckNet, ReplyTable)
{
    struct Case {
        const char* name;
        QByteArray response;
        uint32_t running;
        bool checked, newer;
    };
    // The reply starts with the good lines, so only its size can be the reason for refusing it.
    QByteArray big = Good25 + QByteArray(20000, 'x') + "\n";
    // checked means that a usable reply came, whatever version it names. A 404 does not count even
    // with a good body. Without a declared length, the excess can only be noticed from the bytes
    // as they arrive.
    const Case cases[] = {
        {"newer", HttpResponse(200, Good25), MakeLong(4, 2), true, true},
        {"same", HttpResponse(200, Good25), MakeLong(5, 2), true, false},
        {"older", HttpResponse(200, "AppInfo=PIMOLI\nMajor=1\nMinor=9\n"), MakeLong(5, 2), true, false},
        {"wrong AppInfo", HttpResponse(200, "AppInfo=PIMOLIX\nMajor=9\nMinor=0\n"), MakeLong(0, 1), true, false},
        {"Major 0", HttpResponse(200, "AppInfo=PIMOLI\nMajor=0\nMinor=9\n"), MakeLong(0, 0), true, false},
        {"malformed lines", HttpResponse(200, "AppInfo=PIMOLI\nMajor = 9\nMajor=9.1\nMinor=1\n"), MakeLong(0, 1),
         true, false},
        {"two lines", HttpResponse(200, "AppInfo=PIMOLI\nMajor=9\n"), MakeLong(0, 1), false, false},
        {"not text", HttpResponse(200, QByteArray("AppInfo=PIMOLI\nMajor=9\nMinor=0\n") + '\0'), MakeLong(0, 1), false,
         false},
        {"not found", HttpResponse(404, Good25), MakeLong(4, 2), false, false},
        {"oversize, declared", HttpResponse(200, big), MakeLong(4, 2), false, false},
        {"oversize, undeclared", HttpResponse(200, big, {}, false), MakeLong(4, 2), false, false},
    };
    for (const Case& c : cases) {
        // A new server for each case, so Requests counts that case alone.
        LoopbackHttp server;
        ASSERT_TRUE(server.Listen());
        server.Replies[FilePath] = c.response;
        TVersionCheck check(Fast(server.Base()));
        check.SetRunningVersion(c.running);
        const Outcome o = RunCheck(check);
        EXPECT_TRUE(o.finished) << c.name;
        EXPECT_EQ(o.checked, c.checked) << c.name;
        EXPECT_EQ(o.newer, c.newer) << c.name;
        // The callback must fire exactly when the check finds a newer version.
        EXPECT_EQ(o.notified, c.newer) << c.name;
        // A refused or useless reply ends the check just as a good one does. Only being offline
        // leads to another attempt.
        EXPECT_EQ(server.Requests, 1) << c.name;
        EXPECT_EQ(check.Attempts(), 1) << c.name;
    }
}

TEST(VersionCheckNet, AsksOncePerRun)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies[FilePath] = HttpResponse(200, "AppInfo=PIMOLI\nMajor=9\n"); // unusable: not retried
    TVersionCheck check(Fast(server.Base()));
    RunCheck(check);
    // Once finished, neither Arm nor Check may start again. The pump of 150 spans more than three
    // retry intervals of 40, so a stray retry would show up as a second request.
    check.Arm();
    check.Check();
    Pump(150);
    EXPECT_EQ(server.Requests, 1);
    EXPECT_FALSE(check.AppVersionChecked());
    EXPECT_EQ(check.State(), TVersionCheck::TState::Finished);
}

TEST(VersionCheckNet, ReachabilityProbeBeforeTheFetch)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies[FilePath] = HttpResponse(200, Good25);
    TVersionCheck check(Fast(server.Base()));
    // The running version is 1.0, so the 2.5 on the server is newer.
    check.SetRunningVersion(MakeLong(0, 1));
    const Outcome o = RunCheck(check);
    EXPECT_TRUE(o.notified);
    EXPECT_EQ(server.Connections, 2); // the probe, then the query
    // The probe only connects and sends no request, which is why two connections leave a single
    // path.
    EXPECT_EQ(server.Paths, QList<QByteArray>{FilePath});
}

TEST(VersionCheckNet, SeparateReachHost)
{
    LoopbackHttp version, reach;
    ASSERT_TRUE(version.Listen());
    ASSERT_TRUE(reach.Listen());
    version.Replies[FilePath] = HttpResponse(200, Good25);
    TVersionCheckSettings s = Fast(version.Base());
    // With its own host and port the probe goes there and nowhere else, so the version server sees
    // just the query.
    s.ReachHost = QStringLiteral("127.0.0.1:%1").arg(reach.Port());
    TVersionCheck check(s);
    check.SetRunningVersion(MakeLong(0, 1));
    EXPECT_TRUE(RunCheck(check).notified);
    EXPECT_EQ(reach.Connections, 1);
    EXPECT_EQ(reach.Requests, 0);
    EXPECT_EQ(version.Connections, 1);
}

TEST(VersionCheckNet, OfflineRetriesAtTheIntervalUntilOnline)
{
    // A port nobody listens on, then a server on it.
    quint16 port;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block, so
        // connecting to that port then fails until the test opens its own server there.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TVersionCheckSettings s = Fast(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    s.RetryInterval = 60;
    TVersionCheck check(s);
    check.SetRunningVersion(MakeLong(0, 1));
    bool notified = false;
    check.OnNewVersion = [&] { notified = true; };

    check.Arm();
    EXPECT_TRUE(check.Armed());
    // Arm starts the clock but makes no attempt itself.
    EXPECT_EQ(check.Attempts(), 0);
    ASSERT_TRUE(WaitFor([&] { return check.Attempts() >= 3; }));
    // Between attempts the check waits armed; it never gives up while offline.
    ASSERT_TRUE(WaitFor([&] { return check.State() == TVersionCheck::TState::Armed; }));
    EXPECT_TRUE(check.Armed());
    EXPECT_FALSE(notified);

    LoopbackHttp server;
    // The same port now answers, and the check must find it through its own retries, without being
    // armed again.
    ASSERT_TRUE(server.Listen(port));
    server.Replies[FilePath] = HttpResponse(200, Good25);
    const int before = check.Attempts();
    ASSERT_TRUE(WaitFor([&] { return check.State() == TVersionCheck::TState::Finished; }));
    EXPECT_TRUE(notified);
    // An attempt may already have been counted when before was read, so an equal count is allowed.
    EXPECT_GE(check.Attempts(), before);
    EXPECT_EQ(server.Requests, 1);
}

TEST(VersionCheckNet, RetryWaitsTheWholeInterval)
{
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TVersionCheckSettings s = Fast(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    // 400 is twice the pump of 200, so each pump ends well inside the interval it tests.
    s.RetryInterval = 400;
    TVersionCheck check(s);
    check.Arm();
    Pump(200);
    EXPECT_EQ(check.Attempts(), 0);   // the first attempt only after the interval
    ASSERT_TRUE(WaitFor([&] { return check.Attempts() == 1; }));
    // Counted from the first attempt, so a retry that came at once or too early would raise the
    // count here.
    Pump(200);
    EXPECT_EQ(check.Attempts(), 1);   // offline: the next one only after another interval
    ASSERT_TRUE(WaitFor([&] { return check.Attempts() == 2; }));
}

TEST(VersionCheckNet, SilentServerTimesOutWithoutBlocking)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    server.Replies[FilePath] = QByteArray(); // accepts, never answers
    TVersionCheckSettings s = Fast(server.Base());
    // The probe succeeds because the server accepts connections, so it is this limit that has to
    // end the query.
    s.TransferTimeout = 300;
    TVersionCheck check(s);
    check.SetRunningVersion(MakeLong(0, 1));
    bool notified = false;
    check.OnNewVersion = [&] { notified = true; };

    // A frame clock keeps ticking while the query waits.
    int frames = 0;
    QTimer frame;
    QObject::connect(&frame, &QTimer::timeout, [&] { ++frames; });
    frame.start(10);
    // Check starts the probe straight away, where Arm would first wait for the interval.
    check.Check();
    EXPECT_EQ(check.State(), TVersionCheck::TState::Probing); // Check itself waits for nothing
    ASSERT_TRUE(WaitFor([&] { return check.State() == TVersionCheck::TState::Fetching; }));
    const int framesAtFetch = frames;
    ASSERT_TRUE(WaitFor([&] { return check.State() == TVersionCheck::TState::Finished; }));
    // With a tick every 10 ms, a wait of 300 has room for about 30 of them. Asking for more than 5
    // allows for a slow machine but still catches a blocked event loop.
    EXPECT_GT(frames - framesAtFetch, 5);
    EXPECT_FALSE(notified);
    EXPECT_FALSE(check.AppVersionChecked());
    EXPECT_EQ(server.Requests, 1);
}

TEST(VersionCheckNet, ADrippingReplyMeetsTheDeadline)
{
    // Headers at once, then one byte of a good reply every 40 ms: always progressing, never done
    // within the deadline.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray body = "AppInfo=PIMOLI\nMajor=9\nMinor=0\n";
    int requests = 0;
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
                // The probe's connection sends no header end, so it is neither counted nor
                // answered.
                if (!s->readAll().contains("\r\n\r\n")) return;
                ++requests;
                // Sends the response with its body cut off. The header still declares the full
                // length, so the client knows that more must come.
                s->write(HttpResponse(200, body).left(HttpResponse(200, body).size() - body.size()));
                // The timer belongs to the socket and goes away with it.
                auto* drip = new QTimer(s);
                // Shared so that the count lives on between ticks, after this handler has
                // returned.
                auto sent = std::make_shared<int>(0);
                QObject::connect(drip, &QTimer::timeout, s, [s, drip, sent, body] {
                    if (*sent < body.size()) s->write(body.mid((*sent)++, 1));
                    else drip->stop();
                });
                drip->start(40);
            });
        }
    });
    TVersionCheckSettings st = Fast(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    // The body has 31 bytes, so at 40 ms each it takes about 1240 ms. The deadline of 300 passes
    // first, and the transfer timeout is set far too high to be what ends the fetch.
    st.TransferTimeout = 5000;
    st.FetchDeadline = 300;
    TVersionCheck check(st);
    check.SetRunningVersion(MakeLong(0, 1));
    const Outcome o = RunCheck(check);
    EXPECT_TRUE(o.finished);
    EXPECT_FALSE(o.notified);
    EXPECT_FALSE(o.checked);
    EXPECT_EQ(requests, 1);
}

TEST(VersionCheckNet, NoAddressNoCheck)
{
    TVersionCheck check(Fast(QString()));
    // The empty base gives no address, so even after several intervals of 40 there is no attempt.
    check.Arm();
    Pump(150);
    EXPECT_EQ(check.Attempts(), 0);
    EXPECT_FALSE(check.AppVersionChecked());
}

TEST(VersionCheckNet, CancelDisarms)
{
    TVersionCheck check(Fast(QStringLiteral("http://127.0.0.1:9/")));
    check.Arm();
    // Comes before the first interval ends, so the port in the address is never tried. The pump of
    // 120 covers three intervals.
    check.Cancel();
    EXPECT_FALSE(check.Armed());
    Pump(120);
    EXPECT_EQ(check.Attempts(), 0);
}

TEST(VersionCheckNet, RedirectsOverPlainHttp)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    // The target is a bare path, so it is resolved against the server that sent it.
    server.Replies[FilePath] = HttpResponse(302, "", "Location: /moved.inf\r\n");
    server.Replies["/moved.inf"] = HttpResponse(200, Good25);
    TVersionCheck check(Fast(server.Base()));
    check.SetRunningVersion(MakeLong(0, 1));
    EXPECT_TRUE(RunCheck(check).notified);
    EXPECT_EQ(server.Paths, (QList<QByteArray>{FilePath, "/moved.inf"}));
}

// Checks over TLS. Where Qt has no TLS backend, SetUp skips the test before its body runs.
class VersionCheckTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    }
    TVersionCheckSettings Trusting(const LoopbackHttp& server)
    {
        TVersionCheckSettings s = Fast(server.Base());
        // Makes the loopback certificate acceptable to this check alone. The test that uses plain
        // Fast settings shows the refusal without it.
        s.ExtraCaCertificates = {LoopbackCertificate()};
        return s;
    }
};

TEST_F(VersionCheckTls, TrustedServer)
{
    LoopbackHttp server(true);
    ASSERT_TRUE(server.Listen());
    server.Replies[FilePath] = HttpResponse(200, Good25);
    TVersionCheck check(Trusting(server));
    check.SetRunningVersion(MakeLong(4, 2));
    const Outcome o = RunCheck(check);
    EXPECT_TRUE(o.notified);
    EXPECT_TRUE(o.checked);
}

TEST_F(VersionCheckTls, UntrustedCertificateFailsSilently)
{
    LoopbackHttp server(true);
    ASSERT_TRUE(server.Listen());
    server.Replies[FilePath] = HttpResponse(200, Good25);
    TVersionCheck check(Fast(server.Base()));
    check.SetRunningVersion(MakeLong(4, 2));
    const Outcome o = RunCheck(check);
    EXPECT_TRUE(o.finished);
    EXPECT_FALSE(o.notified);
    EXPECT_FALSE(o.checked);
    // The handshake fails before any HTTP is sent, so the server counts no request. The check
    // still finishes, and does not go back to waiting as it does when offline.
    EXPECT_EQ(server.Requests, 0);
}

TEST_F(VersionCheckTls, RedirectToHttpsIsFollowed)
{
    LoopbackHttp server(true);
    ASSERT_TRUE(server.Listen());
    // The target stays on the same TLS server, so following it needs no change of scheme.
    server.Replies[FilePath] = HttpResponse(301, "", "Location: /v2.inf\r\n");
    server.Replies["/v2.inf"] = HttpResponse(200, Good25);
    TVersionCheck check(Trusting(server));
    check.SetRunningVersion(MakeLong(4, 2));
    EXPECT_TRUE(RunCheck(check).notified);
}

TEST_F(VersionCheckTls, RedirectFromHttpsToHttpIsRefused)
{
    LoopbackHttp plain;
    ASSERT_TRUE(plain.Listen());
    // The plain server holds a good, newer reply, so following the redirect would show up as a
    // notification.
    plain.Replies[FilePath] = HttpResponse(200, Good25);
    LoopbackHttp server(true);
    ASSERT_TRUE(server.Listen());
    // Base already ends in a slash, so the path is added without one.
    server.Replies[FilePath] = HttpResponse(302, "", "Location: " + plain.Base().toUtf8() + "Pimoli/PimoliAppVersion.inf\r\n");
    TVersionCheck check(Trusting(server));
    check.SetRunningVersion(MakeLong(4, 2));
    const Outcome o = RunCheck(check);
    EXPECT_TRUE(o.finished);
    EXPECT_FALSE(o.notified);
    EXPECT_FALSE(o.checked);
    EXPECT_EQ(server.Requests, 1);
    EXPECT_EQ(plain.Requests, 0);
}
