// The once-per-run new-version check: a reachability probe, then one fetch of the version file.
#include "app/VersionCheck.h"

#include "core/GeneralTypes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

namespace pimoli {

namespace {

// Tests plain ASCII only. ParseVersionReply rejects code units of 128 and above before it narrows
// to char; without that, U+0141 would narrow to 0x41 and pass as "A".
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// 1 to 5 decimal digits, at most 65535; anything else reads as 0.
int WordValue(const QString& Text)
{
    // The length test also bounds the loop: five digits reach 99999 at most, so v cannot overflow.
    // "00007" reads as 7, while "000007" has six characters and reads as 0.
    if (Text.isEmpty() || Text.size() > 5) return 0;
    int v = 0;
    for (QChar c : Text) {
        if (c < u'0' || c > u'9') return 0;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v <= 0xFFFF ? v : 0;
}

QString TrimBlanks(const QString& Text)
{
    qsizetype b = 0, e = Text.size();
    while (b < e && (Text[b] == u' ' || Text[b] == u'\t')) ++b;
    while (e > b && (Text[e - 1] == u' ' || Text[e - 1] == u'\t')) --e;
    return Text.mid(b, e - b);
}

#ifndef PIMOLI_VERSION_URL
#define PIMOLI_VERSION_URL ""
#endif
#ifndef PIMOLI_REACH_HOST
#define PIMOLI_REACH_HOST ""
#endif

} // namespace

TVersionReply ParseVersionReply(const QByteArray& Reply)
{
    TVersionReply r;
    QByteArray bytes = Reply;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    if (bytes.contains('\0')) return r;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Storing the result in a QString runs the conversion, so the error state must be read after
    // this line. Returning at that point leaves Lines at 0, and the reply is unusable.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return r;

    bool haveAppInfo = false, haveMajor = false, haveMinor = false;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QString line = text.mid(pos, end - pos);
        pos = end;
        if (pos < n && text[pos] == u'\r') ++pos; // CR, LF and CR LF each end a line
        if (pos < n && text[pos] == u'\n') ++pos;
        // Counted before the line is examined, so blank lines and lines without a name count too.
        // "A=1", a blank line and "B=2" make 3, which is enough for VersionReplyUsable.
        ++r.Lines;

        const qsizetype eq = line.indexOf(u'=');
        // Covers both no "=" (-1) and an empty name (0). Blanks are trimmed from the value but not
        // from the name, so "Major = 3" is skipped because the blank before "=" is no name
        // character.
        if (eq <= 0) continue;
        bool nameOk = true;
        for (qsizetype i = 0; i < eq && nameOk; ++i)
            nameOk = line[i].unicode() < 128 && IsNameChar(char(line[i].unicode()));
        if (!nameOk) continue;
        const QString name = line.left(eq);
        const QString value = TrimBlanks(line.mid(eq + 1));
        // The flag is set whatever the value is worth. "Major=x" followed by "Major=3" leaves
        // Major at 0, since the second line is no longer looked at.
        if (name == u"AppInfo" && !haveAppInfo) {
            haveAppInfo = true;
            r.AppInfo = value;
        } else if (name == u"Major" && !haveMajor) {
            haveMajor = true;
            r.Major = WordValue(value);
        } else if (name == u"Minor" && !haveMinor) {
            haveMinor = true;
            r.Minor = WordValue(value);
        }
    }
    return r;
}

bool VersionReplyUsable(const TVersionReply& Reply) { return Reply.Lines > 2; }

bool VersionReplyIsNewer(const TVersionReply& Reply, uint32_t RunningVersion)
{
    return VersionReplyUsable(Reply) && Reply.AppInfo == QLatin1String(VersionInfoProduct) && Reply.Major > 0
        && RunningVersion < MakeLong(uint32_t(Reply.Minor), uint32_t(Reply.Major));
}

TVersionCheckSettings DefaultVersionCheckSettings()
{
    TVersionCheckSettings s;
    s.BaseAddress = QString::fromUtf8(PIMOLI_VERSION_URL);
    s.ReachHost = QString::fromUtf8(PIMOLI_REACH_HOST);
    return s;
}

QUrl VersionInfoAddress(const QString& BaseAddress)
{
    if (BaseAddress.isEmpty()) return {};
    QString base = BaseAddress;
    if (!base.endsWith(u'/')) base += u'/';
    // Strict parsing rejects a malformed address instead of repairing it. A base ending in "dir"
    // or in "dir/" gives the same path, "dir/Pimoli/PimoliAppVersion.inf".
    const QUrl url(base + QLatin1String(VersionInfoFile), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http") return {};
    return url;
}

TVersionCheck::TVersionCheck(const TVersionCheckSettings& ASettings, QObject* AOwner)
    : QObject(AOwner), FSettings(ASettings), FRunningVersion(GetAppVersion()), FRetryTimer(new QTimer(this)),
      FConnectTimer(new QTimer(this)), FFetchDeadline(new QTimer(this))
{
    FAddress = VersionInfoAddress(FSettings.BaseAddress);
    if (FAddress.isValid()) {
        if (FSettings.ReachHost.isEmpty()) {
            FReachHost = FAddress.host();
            FReachPort = uint16_t(FAddress.port(FAddress.scheme().toLower() == u"https" ? 443 : 80));
        } else {
            // "host", "host:port" or "[v6]:port"
            const QUrl reach(QStringLiteral("tcp://") + FSettings.ReachHost);
            // With a scheme in front, QUrl splits host and port itself; "name:8080" alone would be
            // read as scheme "name". It gives host "name" and port 8080 here, and "name" without a
            // port gives 80.
            FReachHost = reach.host();
            FReachPort = uint16_t(reach.port(80));
        }
    }
    FRetryTimer->setSingleShot(true);
    connect(FRetryTimer, &QTimer::timeout, this, [this] {
        // The timer has fired, so Armed no longer holds. Check may return early without setting a
        // state, and this keeps the state from claiming a timer that is not running.
        if (FState == TState::Armed) FState = TState::Idle;
        Check();
    });
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] { ProbeFailed(); });
    FFetchDeadline->setSingleShot(true);
    connect(FFetchDeadline, &QTimer::timeout, this, [this] {
        if (FReply) FReply->abort(); // finished follows: a failure like any other
    });
}

TVersionCheck::~TVersionCheck()
{
    DropReply();
    DropSocket();
}

bool TVersionCheck::Armed() const { return FRetryTimer->isActive(); }

void TVersionCheck::Arm()
{
    // A running attempt arms the timer itself when its probe fails. After Finished the state is
    // kept, so a later tick reaches Check and ends there without a second fetch.
    if (FState == TState::Probing || FState == TState::Fetching) return;
    if (FState != TState::Finished) FState = TState::Armed;
    FRetryTimer->start(FSettings.RetryInterval);
}

void TVersionCheck::Cancel()
{
    FRetryTimer->stop();
    FConnectTimer->stop();
    FFetchDeadline->stop();
    DropReply();
    DropSocket();
    if (FState != TState::Finished) FState = TState::Idle;
}

void TVersionCheck::Check()
{
    if (FAppVersionChecked || FState == TState::Probing || FState == TState::Fetching) return;
    if (FState == TState::Finished) return; // one fetch per run
    if (!FAddress.isValid() || FReachHost.isEmpty()) return;
    FRetryTimer->stop();
    // Counts one attempt for both address families: the IPv6 try is started by ProbeFailed and
    // does not pass through here.
    ++FAttempts;
    FState = TState::Probing;
    StartProbe(false);
}

void TVersionCheck::StartProbe(bool IPv6)
{
    DropSocket();
    FProbeIPv6 = IPv6;
    FSocket = new QTcpSocket(this);
    connect(FSocket, &QTcpSocket::connected, this, [this] { ProbeSucceeded(); });
    // The error handler queues its call, and by the time that call runs another socket may be in
    // use. The serial it captured then differs from FProbeSerial, so an old failure cannot end the
    // new try.
    const int serial = ++FProbeSerial;
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this, serial](QAbstractSocket::SocketError) {
        // Deferred: the socket must not be deleted inside its own signal.
        FConnectTimer->stop();
        QMetaObject::invokeMethod(this, [this, serial] {
            if (serial == FProbeSerial) ProbeFailed();
        }, Qt::QueuedConnection);
    });
    FConnectTimer->start(FSettings.ConnectTimeout);
    FSocket->connectToHost(FReachHost, FReachPort, QIODevice::ReadWrite,
                           IPv6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol);
}

void TVersionCheck::ProbeFailed()
{
    if (FState != TState::Probing) return;
    FConnectTimer->stop();
    DropSocket();
    // The first failure moves on to IPv6 with a fresh connect timer, the second arms the retry.
    // With the defaults a silent host costs 2000 ms twice and then a pause of 5000 ms.
    if (!FProbeIPv6) {
        StartProbe(true);
        return;
    }
    FState = TState::Armed; // offline: try again after the interval
    FRetryTimer->start(FSettings.RetryInterval);
}

void TVersionCheck::ProbeSucceeded()
{
    if (FState != TState::Probing) return;
    FConnectTimer->stop();
    DropSocket();
    StartFetch();
}

void TVersionCheck::StartFetch()
{
    FState = TState::Fetching;
    FReceived.clear();
    FOversize = false;
    if (!FNetwork) FNetwork = new QNetworkAccessManager(this);

    QNetworkRequest request(FAddress);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(FSettings.TransferTimeout);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "text/plain");
    if (!FSettings.ExtraCaCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(FSettings.ExtraCaCertificates);
        request.setSslConfiguration(ssl);
    }

    FReply = FNetwork->get(request);
    // One byte above the limit is enough to recognise a reply as too long, so Qt need not buffer
    // more than that between reads.
    FReply->setReadBufferSize(FSettings.MaxReplySize + 1);
    auto tooLong = [this] {
        // Set before the abort, because the abort may run FetchFinished at once. That method reads
        // the flag and clears FReply, so nothing may touch FReply after this call.
        FOversize = true;
        FReply->abort(); // finished follows, synchronously or later
    };
    connect(FReply, &QNetworkReply::metaDataChanged, this, [this, tooLong] {
        bool ok = false;
        const qint64 declared = FReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > FSettings.MaxReplySize && !FOversize) tooLong();
    });
    connect(FReply, &QNetworkReply::readyRead, this, [this, tooLong] {
        if (FOversize) return;
        FReceived += FReply->readAll();
        if (FReceived.size() > FSettings.MaxReplySize) tooLong();
    });
    connect(FReply, &QNetworkReply::finished, this, [this] { FetchFinished(); });
    FFetchDeadline->start(FSettings.FetchDeadline);
}

void TVersionCheck::FetchFinished()
{
    if (FState != TState::Fetching || !FReply) return;
    FFetchDeadline->stop();
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    reply->deleteLater();
    // Set before the callbacks run, so a Check called from OnFinished cannot start a second fetch.
    // It holds for failures as well: an unusable reply leaves FAppVersionChecked false but still
    // ends the run's fetch.
    FState = TState::Finished;

    FHasNewVersion = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!FOversize && reply->error() == QNetworkReply::NoError && status == 200) {
        FReceived += reply->readAll();
        if (FReceived.size() <= FSettings.MaxReplySize) {
            const TVersionReply parsed = ParseVersionReply(FReceived);
            if (VersionReplyUsable(parsed)) {
                FAppVersionChecked = true;
                FHasNewVersion = VersionReplyIsNewer(parsed, FRunningVersion);
            }
        }
    }
    FReceived.clear();
    if (OnFinished) OnFinished();
    if (FHasNewVersion && OnNewVersion) OnNewVersion();
}

void TVersionCheck::DropSocket()
{
    if (!FSocket) return;
    QTcpSocket* s = FSocket;
    FSocket = nullptr;
    // Disconnected before the abort so that the signals it raises do not re-enter the probe
    // handlers. Deletion is deferred because ProbeSucceeded gets here from inside the socket's own
    // signal.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void TVersionCheck::DropReply()
{
    if (!FReply) return;
    QNetworkReply* r = FReply;
    FReply = nullptr;
    // The abort emits finished, which would otherwise run FetchFinished and its callbacks during
    // Cancel or destruction.
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

} // namespace pimoli
