// The downloader object (module Talvo.Downloader, scene type 58): an invisible object that fetches
// one http or https address on a worker thread into a script data buffer or into a file of the
// scene folder, reports progress to its "OnProgress" macro and the end to its OnEnd macro, and
// tells scripts whether the network answers (CheckOnline).
#pragma once

#include "scene/ObjBase.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QSaveFile;
class QThread;
class QTcpSocket;
class QTimer;

namespace pimoli {

// The limits of every transfer and of the reachability test. Read on the main thread when a
// transfer or a test starts; a running one keeps the values it started with.
struct TDownloaderSettings {
    qint64 MaxBodySize = qint64(64) << 20; // a longer body, announced or received, fails the transfer
    int MaxRedirects = 5;                  // each to http or https, never from https to http
    int TransferTimeout = 15000;           // ms without any progress before the transfer fails
    int TotalTimeout = 600000;             // ms the whole transfer (both requests) may take
    QString ReachHost;                     // "host" or "host:port" (80) of CheckOnline; empty: offline
    int ReachTimeout = 2000;               // ms the reachability connection may take
    int ReachFirstWait = 300;              // ms the first CheckOnline read waits for its answer
    QList<QSslCertificate> ExtraCaCertificates; // trusted besides the system's (loopback tests)
};
TDownloaderSettings DefaultDownloaderSettings(); // the build's reachability host, the limits above
TDownloaderSettings& DownloaderSettings();       // the process's current settings (main thread)

// The address as a transfer takes it: http or https with a host; invalid otherwise.
QUrl DownloadAddress(const QString& AURL);

// Where a file target lies: a relative name ("\" as delimiter too) inside the scene folder, and
// inside the folders scripts may reach, with no ".." part and not a folder. Empty when refused.
QString DownloadTargetPath(const QString& AFilename, const QString& AScenePath);

// The worker: a HEAD request for the announced length, then the GET, on a thread of its own with
// its own network access. The body is kept for TakeBody or, with a file, goes into the file
// (which the worker only writes; the owner opens and closes it). Reports reach the main thread queued on the
// owner's context object: OnProgress with the latest counts (a report still waiting is not
// repeated, so a busy main thread never slows the transfer) and OnDone once, last.
class TXQDownloaderThread {
public:
    enum class TResult { Running, Succeeded, Failed, Cancelled };

    using TProgress = std::function<void(qint64 AMax, qint64 APos)>;
    using TDone = std::function<void()>;

    // Starts at once. File may be none (memory).
    TXQDownloaderThread(const QUrl& AURL, QSaveFile* AFile, const TDownloaderSettings& ASettings,
                        QObject* AContext, TProgress AOnProgress, TDone AOnDone);
    ~TXQDownloaderThread(); // cancels and joins
    TXQDownloaderThread(const TXQDownloaderThread&) = delete;
    TXQDownloaderThread& operator=(const TXQDownloaderThread&) = delete;

    void Cancel() { FState->Cancel = true; } // any thread; the transfer ends within milliseconds
    void Wait();                               // joins the thread
    TResult Result() const { return FState->Result; }
    qint64 Length() const { return FState->Length; } // -1 while unknown
    qint64 Position() const { return FState->Pos; }
    // The received body; the main thread takes it only after Wait.
    QByteArray TakeBody() { return std::move(FBody); }

private:
    // What the worker and the queued reports share; a report may still wait in the queue when
    // the worker has gone.
    struct TState {
        std::atomic<TResult> Result{TResult::Running};
        std::atomic<bool> Cancel{false};
        std::atomic<bool> ReportPending{false};
        std::atomic<qint64> Length{-1};
        std::atomic<qint64> Pos{0};
    };

    void Run();
    void PostProgress(bool AFirst);

    QUrl FURL;
    QSaveFile* FFile;
    TDownloaderSettings FSettings;
    QObject* FContext;
    TProgress FOnProgress;
    TDone FOnDone;
    QByteArray FBody;
    std::shared_ptr<TState> FState = std::make_shared<TState>();
    std::unique_ptr<QThread> FThread;
};

// Property text, after the base lines:
//   key        value       read
//   URL        the text    as it is
//   ToFile     "1" / "0"   the property-text Boolean rule
//   Filename   the text    as it is
// Custom macro 1 "OnProgress" travels in the macro block as event 101. Nothing is appended after
// the base record.
//
// Active true with a URL starts a transfer; Active false cancels a running one, waits for its
// worker and ends it like any cancel (OnEnd runs). Active stays true after the end, so the next
// transfer needs false, then true. At most one worker runs per object; freeing the object cancels
// and joins it without running any macro.
class TXQObjDownloader : public TXQObjBase {
public:
    static constexpr uint8_t DownloaderStyle = 58;

    TXQObjDownloader(); // Create: inactive, no picture
    ~TXQObjDownloader() override;

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    bool ToFile() const { return FToFile; }
    void SetToFile(bool Value) { FToFile = Value; }
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    bool Success() const { return FSuccess; }
    int DataID() const { return FDataID; }
    bool Transferring() const { return FWorker != nullptr; }
    // The answer of the last finished reachability test. Reading CheckOnline starts the next; the
    // first read waits for its answer up to ReachFirstWait, later ones give the last answer while
    // a fresh test runs.
    bool Online() const { return FOnline; }
    bool Probing() const { return FProbe != nullptr; }

    void SetActive(bool Value) override;

    // ---- overrides ----
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* /*ADib*/) override {}
    void Draw(TXQDibContext* /*ADib*/) override {}
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    std::unique_ptr<TMacroList> macroOnProgress; // custom macro 1

private:
    void StartTransfer();
    void ReleaseData();
    void ProgressStep(uint32_t ASerial, qint64 AMax, qint64 APos);
    void Completion(uint32_t ASerial);
    void RunEnd();
    void StopWorker();          // cancels and joins, no macro
    void StartProbe();
    void ProbeEnded(bool AOnline);

    QString FURL;
    bool FToFile = false;
    QString FFilename;
    bool FSuccess = false;
    int FDataID = 0;
    bool FOnline = false;
    uint32_t FSerial = 0;                 // the transfer the queued reports belong to
    std::unique_ptr<QObject> FContext;    // main-thread receiver of the worker's reports
    std::unique_ptr<QSaveFile> FFile;     // the file target of the running transfer
    std::unique_ptr<TXQDownloaderThread> FWorker;
    QTcpSocket* FProbe = nullptr;         // owned by FContext
    QTimer* FProbeTimer = nullptr;        // owned by FContext
    qint64 FProbeEnded = -1;              // ms stamp of the last answer, -1 none yet
};

void RegisterDownloaderObject();

} // namespace pimoli
