// The once-per-run new-version check: a reachability probe, then one fetch of the version file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;
class QTimer;

namespace pimoli {

// The version file, below the configured base address.
inline constexpr char VersionInfoFile[] = "Pimoli/PimoliAppVersion.inf";
inline constexpr char VersionInfoProduct[] = "PIMOLI";

// What a reply says. The reply is lines of name "=" value. Lines counts every line (a line break
// at the very end opens no new one); a reply that is not text (a NUL byte or invalid UTF-8) has
// no lines at all. Names compare exactly and the first line with a name wins. Major and Minor
// are 0 unless their value is one to five decimal digits at most 65535.
struct TVersionReply {
    int Lines = 0;
    QString AppInfo;
    int Major = 0;
    int Minor = 0;
};
TVersionReply ParseVersionReply(const QByteArray& Reply);

// The decision on a parsed reply. Usable: more than 2 lines (the check then counts as done).
// Newer: usable, AppInfo exactly "PIMOLI", Major above 0 and MakeLong(Minor, Major) above the
// running version.
bool VersionReplyUsable(const TVersionReply& Reply);
bool VersionReplyIsNewer(const TVersionReply& Reply, uint32_t RunningVersion);

// Everything the check needs to know; the program's values come from the build settings.
struct TVersionCheckSettings {
    QString BaseAddress;          // empty, or not http/https: the check never runs
    QString ReachHost;            // "host" or "host:port" (port 80 when left out); empty: the
                                  // version server's own host and port
    int RetryInterval = 5000;     // ms between the arming and the attempt, and between attempts
    int ConnectTimeout = 2000;    // ms per connection attempt of the probe
    int TransferTimeout = 10000;  // ms without progress before the fetch gives up
    int FetchDeadline = 30000;    // ms the whole fetch may take
    qint64 MaxReplySize = 16384;  // a longer reply counts as a failure
    QList<QSslCertificate> ExtraCaCertificates; // trusted besides the system's (loopback tests)
};
TVersionCheckSettings DefaultVersionCheckSettings();

// The address of the version file: the base address with a "/" added when it has none at its
// end, then the file. Invalid (empty) for an empty base or a scheme other than http and https.
QUrl VersionInfoAddress(const QString& BaseAddress);

// Arm starts the one-shot retry timer; its tick runs Check. Check does nothing once a usable
// reply came or while an attempt runs; otherwise it probes the reach host (IPv4, then IPv6) without
// waiting on the calling thread. When neither answers the timer is armed again; when one does,
// the version file is fetched once (redirects only to a scheme at least as safe, the reply size
// capped) and the reply is decided on the calling thread. Failures stay silent. Every network
// step runs on the Qt event loop; nothing here blocks.
class TVersionCheck : public QObject {
public:
    enum class TState { Idle, Armed, Probing, Fetching, Finished };

    explicit TVersionCheck(const TVersionCheckSettings& ASettings, QObject* AOwner = nullptr);
    ~TVersionCheck() override;

    void Arm();
    void Check();
    void Cancel(); // disarms, drops any attempt running; Check may run again later

    TState State() const { return FState; }
    bool Armed() const;
    bool AppVersionChecked() const { return FAppVersionChecked; }
    bool HasNewVersion() const { return FHasNewVersion; }
    int Attempts() const { return FAttempts; }   // probes started
    uint32_t RunningVersion() const { return FRunningVersion; }
    void SetRunningVersion(uint32_t Value) { FRunningVersion = Value; }
    const TVersionCheckSettings& Settings() const { return FSettings; }

    std::function<void()> OnNewVersion;   // a newer version was named
    std::function<void()> OnFinished;     // the fetch ended, whatever its outcome

private:
    void StartProbe(bool IPv6);
    void ProbeFailed();
    void ProbeSucceeded();
    void StartFetch();
    void FetchFinished();
    void DropSocket();
    void DropReply();

    TVersionCheckSettings FSettings;
    QUrl FAddress;
    QString FReachHost;
    uint16_t FReachPort = 0;
    TState FState = TState::Idle;
    bool FAppVersionChecked = false;
    bool FHasNewVersion = false;
    bool FProbeIPv6 = false;
    int FProbeSerial = 0;
    int FAttempts = 0;
    uint32_t FRunningVersion = 0;
    QTimer* FRetryTimer;
    QTimer* FConnectTimer;
    QTimer* FFetchDeadline;
    QTcpSocket* FSocket = nullptr;
    QNetworkAccessManager* FNetwork = nullptr;
    QNetworkReply* FReply = nullptr;
    QByteArray FReceived;
    bool FOversize = false;
};

} // namespace pimoli
