// The downloader object: the worker with its two requests, the main-thread start, progress and
// completion, the reachability test, property text and script properties.
#include "objects/widgets/Downloader.h"

#include "core/GeneralTypes.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/PropNames.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <thread>

#ifndef PIMOLI_REACH_HOST
// The build can supply the host for the reachability test; this value applies when it does not.
// DefaultDownloaderSettings puts it into ReachHost.
#define PIMOLI_REACH_HOST ""
#endif

namespace pimoli {

namespace {

enum : uint16_t {
    pnData = 115, pnFilename = 153, pnURL = 343, pnSuccess = 344, pnSaveToFile = 345, pnCheckOnline = 346,
};

// Blocks from this size on are freed away from the main thread.
constexpr uint32_t LargeBlock = 1u << 20;

// How often the worker looks at its cancel flag while nothing arrives.
constexpr int CancelPollInterval = 10;

// Applied to the first address and to each redirect target, so a redirect cannot lead out of http
// and https.
bool IsWebScheme(const QUrl& Url)
{
    const QString scheme = Url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QString AsFolder(const QString& Path)
{
    QString clean = QDir::cleanPath(Path);
    // The closing slash makes prefix tests stop at a folder boundary: /scene2/a does not start
    // with /scene/, though it does start with /scene.
    if (!clean.endsWith(u'/')) clean += u'/';
    return clean;
}

} // namespace

TDownloaderSettings DefaultDownloaderSettings()
{
    TDownloaderSettings s;
    s.ReachHost = QString::fromUtf8(PIMOLI_REACH_HOST);
    return s;
}

TDownloaderSettings& DownloaderSettings()
{
    // One object for the whole program, built on first use. Callers get a reference, so a change
    // is seen by whatever reads the settings afterwards.
    static TDownloaderSettings settings = DefaultDownloaderSettings();
    return settings;
}

QUrl DownloadAddress(const QString& AURL)
{
    // Strict mode makes Qt reject a malformed address instead of correcting it. The caller sees
    // each refusal as an invalid QUrl.
    const QUrl url(AURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !IsWebScheme(url)) return {};
    return url;
}

// Turns a script's file name into a full path inside the scene folder, or an empty text when it is
// refused. The name is checked as text first, then against the folders on disk: saves\day.txt with
// scene folder /scene gives /scene/saves/day.txt if /scene/saves exists.
QString DownloadTargetPath(const QString& AFilename, const QString& AScenePath)
{
    if (AScenePath.isEmpty()) return {};
    QString name = AFilename;
    // One kind of separator from here on, so the checks below also catch parts divided by
    // backslashes.
    name.replace(u'\\', u'/');
    if (name.trimmed().isEmpty() || name.endsWith(u'/') || QDir::isAbsolutePath(name) || name.contains(u':'))
        return {};
    // A whole part must equal ".." to be refused; a name such as a..b passes.
    for (const QString& part : name.split(u'/'))
        if (part == u"..") return {};
    const QString folder = AsFolder(QDir::fromNativeSeparators(AScenePath));
    const QString full = QDir::cleanPath(folder + name);
    // The cleaned path must still begin with the scene folder and agree with what
    // ResolveScriptPath makes of the same name.
    if (!full.startsWith(folder) || ResolveScriptPath(name, folder) != full) return {};
    // The file's own folder must exist and really lie inside the scene folder; a link in the
    // file's place would carry the written bytes elsewhere.
    const QFileInfo info(full);
    if (info.isSymLink() || info.isDir()) return {};
    // canonicalFilePath resolves links and is empty for a path that does not exist, so a missing
    // folder is refused here and not created.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realParent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (realFolder.isEmpty() || realParent.isEmpty() || !AsFolder(realParent).startsWith(AsFolder(realFolder)))
        return {};
    return full;
}

// ---------------------------------------------------------------------------------------------
// The worker

TXQDownloaderThread::TXQDownloaderThread(const QUrl& AURL, QSaveFile* AFile, const TDownloaderSettings& ASettings,
                                         QObject* AContext, TProgress AOnProgress, TDone AOnDone)
    : FURL(AURL), FFile(AFile), FSettings(ASettings), FContext(AContext), FOnProgress(std::move(AOnProgress)),
      FOnDone(std::move(AOnDone))
{
    // Started in the constructor's body, after the members are initialized, because Run reads them
    // from its own thread at once.
    FThread.reset(QThread::create([this] { Run(); }));
    FThread->start();
}

TXQDownloaderThread::~TXQDownloaderThread()
{
    // Cancelling first keeps the wait short: Run sees the flag at its next poll instead of
    // finishing the transfer.
    Cancel();
    Wait();
}

void TXQDownloaderThread::Wait()
{
    // Blocks the caller until Run has returned. After that the result and the body are no longer
    // touched by the worker thread.
    if (FThread) FThread->wait();
}

// Called on the worker thread. The queued calls run the callback in the thread of FContext, which
// must be running an event loop to receive them.
void TXQDownloaderThread::PostProgress(bool AFirst)
{
    if (FState->Cancel || !FOnProgress) return;
    if (AFirst) {
        // The report after the HEAD request carries its own values: position 0.
        QMetaObject::invokeMethod(FContext, [cb = FOnProgress, max = qint64(FState->Length)] { cb(max, 0); },
                                  Qt::QueuedConnection);
        return;
    }
    // At most one such report waits at a time, so many small chunks do not fill the receiver's
    // event queue.
    if (FState->ReportPending.exchange(true)) return; // the waiting report will read the latest counts
    // Captures the shared state and a copy of the callback instead of the worker, so a report
    // still queued does not reach back into it.
    QMetaObject::invokeMethod(FContext, [cb = FOnProgress, state = FState] {
        // Cleared before the counts are read, so a chunk arriving during the callback queues a new
        // report and the latest count is not lost.
        state->ReportPending = false;
        cb(state->Length, state->Pos);
    }, Qt::QueuedConnection);
}

// The worker thread's whole life: a HEAD request for the length, then a GET for the body, each
// waited for in a local event loop. Each way out goes through end, which stores the result and
// queues the completion callback.
void TXQDownloaderThread::Run()
{
    // Created here rather than as members, because Qt's network objects must be used in the thread
    // they belong to.
    QNetworkAccessManager net;
    QEventLoop loop;
    QNetworkReply* reply = nullptr;
    bool refused = false; // a limit or a redirect rule ended the request
    QUrl current = FURL;

    QTimer poll;
    poll.setInterval(CancelPollInterval);
    // Cancel comes from another thread and sets a flag; the abort itself has to happen in this
    // thread. The timer fires while loop runs.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (FState->Cancel && reply) reply->abort();
    });
    poll.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        refused = true;
        if (reply) reply->abort();
    });
    // Started once, so it limits HEAD, GET and their redirects together, while the transfer
    // timeout is set on each request.
    deadline.start(FSettings.TotalTimeout);

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!FSettings.ExtraCaCertificates.isEmpty()) ssl.addCaCertificates(FSettings.ExtraCaCertificates);
    auto request = [&] {
        // Both requests begin at the original address, so GET goes through the redirects again,
        // and current is reset to match.
        QNetworkRequest r(FURL);
        // With this policy Qt holds each redirect until redirectAllowed is emitted, which finish
        // does after its own check.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        r.setMaximumRedirectsAllowed(FSettings.MaxRedirects);
        r.setTransferTimeout(FSettings.TransferTimeout);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setSslConfiguration(ssl);
        current = FURL;
        return r;
    };
    // Runs the request to its end; true when it ended well with a 2xx status.
    auto finish = [&](QNetworkReply* r) {
        // From here on the poll and deadline timers can abort this request.
        reply = r;
        QObject::connect(r, &QNetworkReply::redirected, r, [&, r](const QUrl& To) {
            // A redirect target may be relative, so it is resolved against the address of the
            // latest hop.
            const QUrl to = current.resolved(To);
            // Going from https to http is refused; http to https is allowed.
            const bool downgrade = current.scheme().toLower() == u"https" && to.scheme().toLower() != u"https";
            if (!IsWebScheme(to) || downgrade) {
                refused = true;
                r->abort();
                return;
            }
            current = to;
            emit r->redirectAllowed();
        });
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // If the reply has already finished, its signal is past and the loop would wait for
        // nothing.
        if (!r->isFinished()) loop.exec();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An abort also shows as an error, but refused and Cancel are tested by name. Without an
        // HTTP status the number is 0 and fails the range.
        return !refused && !FState->Cancel && r->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    };
    auto end = [&](TResult AResult) {
        if (reply) {
            // The handlers refer to local variables of Run, so they are cut off before the reply
            // goes away.
            reply->disconnect();
            delete reply;
            reply = nullptr;
        }
        // A cancel wins over any other outcome, even when the body had already arrived in full.
        FState->Result = FState->Cancel ? TResult::Cancelled : AResult;
        if (FOnDone) QMetaObject::invokeMethod(FContext, FOnDone, Qt::QueuedConnection);
    };

    if (FState->Cancel) return end(TResult::Cancelled);

    // HEAD: the announced length.
    bool ok = finish(net.head(request()));
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    reply->disconnect();
    delete reply;
    // Until the GET is under way the timers must not find the deleted HEAD reply.
    reply = nullptr;
    // A failed HEAD ends the transfer without trying GET.
    if (!ok) return end(TResult::Failed);
    // -1 stands for an unknown length and reaches the OnProgress macro as $Max.
    FState->Length = known ? announced : -1;
    // Too large by its own announcement: refused before any of the body is requested.
    if (known && announced > FSettings.MaxBodySize) return end(TResult::Failed);
    FState->Pos = 0;
    PostProgress(true);

    // GET: the body.
    if (known && !FFile) FBody.reserve(qsizetype(announced));
    QNetworkReply* get = net.get(request());
    qint64 received = 0;
    auto take = [&] {
        // Data still arriving after a refusal is not stored.
        if (refused) return;
        const QByteArray chunk = get->readAll();
        if (chunk.isEmpty()) return;
        // Counts the bytes that really came, since the announced length can be missing or wrong.
        // With a limit of 100 and 90 received, a chunk of 20 is refused whole.
        if (received + chunk.size() > FSettings.MaxBodySize) {
            refused = true;
            get->abort();
            return;
        }
        if (FFile) {
            // A short write, as on a full disk, fails the transfer.
            if (FFile->write(chunk) != chunk.size()) {
                refused = true;
                get->abort();
                return;
            }
        } else {
            FBody.append(chunk);
        }
        received += chunk.size();
        // Updated before the report is posted, so the report shows at least this position.
        FState->Pos = received;
        PostProgress(false);
        if (FState->Cancel) get->abort();
    };
    QObject::connect(get, &QNetworkReply::metaDataChanged, get, [&] {
        bool has = false;
        const qint64 declared = get->header(QNetworkRequest::ContentLengthHeader).toLongLong(&has);
        const int status = get->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // GET may declare another length than HEAD did. Just 2xx answers are judged, so the length
        // of a redirect's own body does not end the transfer.
        if (has && status >= 200 && status < 300 && declared > FSettings.MaxBodySize && !refused) {
            refused = true;
            get->abort();
        }
    });
    QObject::connect(get, &QNetworkReply::readyRead, get, take);
    ok = finish(get);
    // Collects what is still buffered after the finish. This can hit the limit or a write error,
    // so refused is tested again below.
    if (ok) take();
    end(ok && !refused ? TResult::Succeeded : TResult::Failed);
}

// ---------------------------------------------------------------------------------------------
// The object

TXQObjDownloader::TXQObjDownloader() : FContext(std::make_unique<QObject>())
{
    FStyle = DownloaderStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
}

TXQObjDownloader::~TXQObjDownloader()
{
    // The worker goes first, since it writes through FFile. Its callbacks capture this but are
    // queued to FContext, and Qt drops calls still queued for an object when that object is
    // destroyed.
    StopWorker();
    if (FProbe) ProbeEnded(false);
}

std::unique_ptr<TXQObjBase> TXQObjDownloader::NewInstance() const { return std::make_unique<TXQObjDownloader>(); }

void TXQObjDownloader::CopyFrom(const TXQObjBase* AObj)
{
    // The base state and the macros only: a copy starts without address, file or result.
    TXQObjBase::CopyFrom(AObj);
    FStyle = DownloaderStyle;
    FID = -1;
    FDib = nullptr;
}

bool TXQObjDownloader::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = DownloaderStyle;
    FID = -1;
    return ok;
}

void TXQObjDownloader::SetActive(bool Value)
{
    if (!FParent || FParent->Designing) {
        // Without a scene or in design mode the object stays off, and a running transfer is
        // dropped without OnEnd.
        StopWorker();
        TXQObjBase::SetActive(false);
        return;
    }
    // Switching on an object that is already on does not restart its transfer.
    if (Value == FActive) return;
    if (!Value || FURL.isEmpty()) {
        TXQObjBase::SetActive(false);
        // No worker means nothing was cut short, so OnEnd is not run for it.
        if (FWorker) {
            // Switching off ends the running transfer like a cancel.
            StopWorker();
            FSuccess = false;
            RunEnd();
        }
        return;
    }
    TXQObjBase::SetActive(true);
    StartTransfer();
}

void TXQObjDownloader::ReleaseData()
{
    if (FDataID > 0 && FParent && FParent->ObjectManager()) {
        TXQObjectManager* manager = FParent->ObjectManager();
        // Handing a large block back to the system takes milliseconds, too long for a frame: the
        // last reference to the bytes goes away on a pool thread instead.
        QByteArray bytes;
        // The copy shares the block and keeps it alive through FreeData below. The threshold is 1
        // << 20, or 1048576 bytes.
        if (const TXQData* data = manager->GetData(FDataID); data && data->Size() >= LargeBlock) bytes = data->Bytes();
        manager->FreeData(FDataID);
        // Detached means this is the last reference. If other code still shares the bytes,
        // dropping the copy here frees nothing and needs no pool thread.
        if (bytes.isDetached())
            QThreadPool::globalInstance()->start([b = std::move(bytes)]() mutable { b = QByteArray(); });
    }
    // 0 stands for no data, which makes a second call harmless.
    FDataID = 0;
}

void TXQObjDownloader::StartTransfer()
{
    if (FWorker) return; // one worker per object
    // The data of the previous transfer goes as soon as a new one is started, whether or not that
    // one succeeds.
    ReleaseData();
    std::unique_ptr<QSaveFile> file;
    if (FToFile) {
        // Without a file name nothing starts, and OnEnd does not run either.
        if (FFilename.isEmpty()) return;
        // Written beside its final name and renamed only when the whole body came.
        const QString path = DownloadTargetPath(FFilename, FParent->ScenePath);
        if (!path.isEmpty()) file = std::make_unique<QSaveFile>(path);
        // A refused path and a file that cannot be opened end the same way, through OnEnd and
        // without a worker.
        if (!file || !file->open(QIODevice::WriteOnly)) {
            RunEnd();
            return;
        }
    }
    FSuccess = false;
    const QUrl url = DownloadAddress(FURL);
    if (!url.isValid()) {
        // Discards the temporary file opened above.
        if (file) file->cancelWriting();
        RunEnd();
        return;
    }
    // The worker gets a plain pointer to this file, so the file must outlive it; Completion and
    // StopWorker both end the worker before they touch FFile.
    FFile = std::move(file);
    // Each transfer has its own number, captured by its callbacks, so a late report of an earlier
    // one can be told apart and dropped.
    const uint32_t serial = ++FSerial;
    FWorker = std::make_unique<TXQDownloaderThread>(
        url, FFile.get(), DownloaderSettings(), FContext.get(),
        [this, serial](qint64 AMax, qint64 APos) { ProgressStep(serial, AMax, APos); },
        [this, serial] { Completion(serial); });
}

void TXQObjDownloader::ProgressStep(uint32_t ASerial, qint64 AMax, qint64 APos)
{
    // Reports of a transfer that was stopped or replaced end here.
    if (!FWorker || ASerial != FSerial || !macroOnProgress || !FParent) return;
    // A queued report runs outside the scene's step: a macro that buries this object and waits in
    // ProcessLoop would free it when the macro's run ends. The scene keeps it until this report is
    // over (see core/ScriptPin.h).
    TXQScene::TKeepFreedObjects keep(*FParent);
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Pos"), vkNumber, double(APos), QString(), nullptr);
    vars.AddVar(QStringLiteral("$Max"), vkNumber, double(AMax), QString(), nullptr);
    // The macro's way to answer: it starts at 0, is read back after the run, and any other number
    // cancels the transfer.
    vars.AddVar(QStringLiteral("$Cancel"), vkNumber, 0, QString(), nullptr);
    macroOnProgress->ExecuteCustom(this, &vars);
    const TVariableItem* cancel = vars.GetVar(u"$Cancel");
    // The macro may have switched the object off, which ended this transfer already.
    if (cancel && cancel->Value != 0 && FWorker && ASerial == FSerial) FWorker->Cancel();
}

void TXQObjDownloader::Completion(uint32_t ASerial)
{
    // After StopWorker the queued completion finds no worker or another serial, so OnEnd does not
    // run twice for one transfer.
    if (!FWorker || ASerial != FSerial) return;
    // This call was queued from inside Run, which may not have returned yet. The result and the
    // body are read after the thread has ended.
    FWorker->Wait();
    bool success = FWorker->Result() == TXQDownloaderThread::TResult::Succeeded;
    QByteArray body = FWorker->TakeBody();
    // Released before RunEnd, because StartTransfer refuses while a worker exists and OnEnd may
    // start the next download.
    FWorker.reset();
    // A commit that fails turns the transfer into a failed one, though its bytes all arrived.
    if (FFile) {
        // The file takes its final name only now, whole.
        if (success)
            success = FFile->commit();
        else
            FFile->cancelWriting();
        FFile.reset();
    } else if (success && !body.isEmpty() && FParent && FParent->ObjectManager()) {
        // An empty body is not stored: success is then reported with data id 0.
        FDataID = FParent->ObjectManager()->AddDataFromBuffer(std::move(body));
    }
    // Set before the macro runs, so OnEnd reads the result of this transfer.
    FSuccess = success;
    RunEnd();
}

void TXQObjDownloader::RunEnd()
{
    if (macroOnEnd) RunEventMacro(macroOnEnd.get(), 3);
}

// Blocks until the thread has ended and does not run OnEnd; a caller that wants it calls RunEnd
// afterwards. The worker must be gone before the file is cancelled.
void TXQObjDownloader::StopWorker()
{
    if (!FWorker) return;
    FWorker->Cancel();
    FWorker->Wait();
    FWorker.reset();
    ++FSerial; // reports still queued belong to no transfer now
    if (FFile) {
        FFile->cancelWriting();
        FFile.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Reachability

namespace {

// The addresses of a host name, looked up on a thread of its own; none when the lookup failed.
// Empty optional when it has not ended within Ms (it ends later on its own, holding only its state).
std::optional<QList<QHostAddress>> AddressesWithin(const QString& AHost, int Ms)
{
    // A numeric address needs no lookup and no thread.
    if (QHostAddress literal; literal.setAddress(AHost)) return QList<QHostAddress>{literal};
    struct TLookup {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
        QList<QHostAddress> Found;
    };
    // Shared ownership, because the detached thread may still be in getaddrinfo, which takes no
    // time limit, after this function has returned.
    auto state = std::make_shared<TLookup>();
    std::thread([state, name = AHost.toStdString()] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Asking for stream sockets alone keeps an address from being listed once per socket type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        QList<QHostAddress> found;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
            // At most eight distinct addresses are kept, in the order the resolver gave them.
            for (const addrinfo* a = list; a && found.size() < 8; a = a->ai_next)
                if (const QHostAddress h(a->ai_addr); !h.isNull() && !found.contains(h)) found.push_back(h);
            freeaddrinfo(list);
        }
        // The list is built without the lock, which is held just to publish the finished result.
        const std::lock_guard<std::mutex> hold(state->Lock);
        state->Found = std::move(found);
        state->Done = true;
        state->Ended.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(state->Lock);
    // The predicate covers a lookup that ended before the wait began, as well as spurious
    // wake-ups.
    if (!state->Ended.wait_for(hold, std::chrono::milliseconds(Ms), [&] { return state->Done; })) return std::nullopt;
    return state->Found;
}

} // namespace

void TXQObjDownloader::StartProbe()
{
    const TDownloaderSettings& s = DownloaderSettings();
    // This clock can be set back, so an answer dated after now does not count as fresh. With a
    // ReachTimeout of 5000, an answer 3000 ms old stands and one 6000 ms old starts a new test.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A fresh answer stands for a while: scripts may read CheckOnline every frame.
    if (FProbe || (FProbeEnded >= 0 && now - FProbeEnded < s.ReachTimeout && now >= FProbeEnded)) return;
    // The scheme serves to let QUrl separate host and port; without a port 80 is used below.
    const QUrl reach(QStringLiteral("tcp://") + s.ReachHost);
    if (s.ReachHost.isEmpty() || reach.host().isEmpty()) {
        // No usable host: the answer is offline, and no socket is made.
        FOnline = false;
        return;
    }
    if (!FProbeTimer) {
        FProbeTimer = new QTimer(FContext.get());
        FProbeTimer->setSingleShot(true);
        QObject::connect(FProbeTimer, &QTimer::timeout, FContext.get(), [this] { ProbeEnded(false); });
    }
    const uint16_t port = uint16_t(reach.port(80));
    // Kept from being negative, because it is the upper bound of std::clamp below, which must not
    // lie under the lower bound 0.
    const int timeout = std::max(0, s.ReachTimeout);
    // Set before any attempt, because ProbeEnded ignores a call while FProbe is null.
    FProbe = new QTcpSocket(FContext.get());
    QTcpSocket* probe = FProbe;
    // Measures the blocking part too, so that part is taken off the total: 200 ms spent of 1000
    // leave the timer 800.
    QElapsedTimer clock;
    clock.start();
    // True when a blocking attempt is still under way, which the code at the end must then not
    // abort.
    bool connecting = false;
    if (FProbeEnded < 0) {
        // No answer yet: the frame waits for this one, up to a short bound, so that a script
        // reading once gets the right answer; a slower host's answer follows.
        const int wait = std::clamp(s.ReachFirstWait, 0, timeout);
        const std::optional<QList<QHostAddress>> addresses = AddressesWithin(reach.host(), wait);
        // A finished lookup without addresses settles the answer. One that has not finished skips
        // the loop and leaves the test to the attempt by name.
        if (addresses && addresses->isEmpty()) {
            ProbeEnded(false);
            return;
        }
        for (qsizetype i = 0; addresses && i < addresses->size(); ++i) {
            // Clears the attempt on the previous address, so the socket can be used again.
            probe->abort();
            probe->connectToHost(addresses->at(i), port);
            // The addresses share one waiting time; each gets what the lookup and the earlier
            // attempts left over.
            probe->waitForConnected(int(std::max<qint64>(0, wait - clock.elapsed())));
            if (probe->state() == QAbstractSocket::ConnectedState) {
                ProbeEnded(true);
                return;
            }
            // Out of time (the socket gives up the attempt): the test goes on by name.
            if (probe->state() != QAbstractSocket::UnconnectedState
                || probe->error() == QAbstractSocket::SocketTimeoutError) {
                connecting = probe->state() != QAbstractSocket::UnconnectedState;
                break;
            }
            if (i + 1 == addresses->size()) {
                ProbeEnded(false); // refused on every address
                return;
            }
            if (clock.elapsed() >= wait) break; // the other addresses are tried by name
        }
    }
    // Connected after the blocking part, so the attempts made there do not end the test through
    // these signals.
    QObject::connect(probe, &QTcpSocket::connected, FContext.get(), [this] { ProbeEnded(true); });
    QObject::connect(probe, &QTcpSocket::errorOccurred, FContext.get(), [this, probe](QAbstractSocket::SocketError) {
        // Deferred: the socket must not go inside its own signal.
        QMetaObject::invokeMethod(FContext.get(), [this, probe] {
            // By the time this runs the test may be over and another begun, so an old socket's
            // error must not end the new test.
            if (FProbe == probe) ProbeEnded(false);
        }, Qt::QueuedConnection);
    });
    FProbeTimer->start(int(std::max<qint64>(0, timeout - clock.elapsed())));
    if (!connecting) {
        probe->abort();
        probe->connectToHost(reach.host(), port);
    }
}

void TXQObjDownloader::ProbeEnded(bool AOnline)
{
    // Success, error and timeout can each arrive here; the first one decides and the rest find no
    // probe.
    if (!FProbe) return;
    FProbeTimer->stop();
    FOnline = AOnline;
    FProbeEnded = QDateTime::currentMSecsSinceEpoch();
    QTcpSocket* probe = FProbe;
    // Cleared, and the signals cut, before abort, so nothing the abort sets off can end the test
    // again.
    FProbe = nullptr;
    probe->disconnect(FContext.get());
    probe->abort();
    // This may be running inside the socket's own connected signal, so its deletion is left to the
    // event loop.
    probe->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjDownloader::GetPropText()
{
    // The settings are written, but not the data id, the success flag or the online answer, which
    // belong to a run.
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "URL", FURL);
    AddPropLine(out, "ToFile", PropBoolToText(FToFile));
    AddPropLine(out, "Filename", FFilename);
    return out;
}

void TXQObjDownloader::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"URL")
        FURL = Value;
    else if (Key == u"ToFile")
        FToFile = PropTextToBool(Value);
    else if (Key == u"Filename")
        FFilename = Value;
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjDownloader::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnData:
        // Writing 0 frees the downloaded data; any other number is ignored.
        if (IValue == 0) ReleaseData();
        break;
    // A running transfer keeps the address it was started with; the new one counts from the next
    // start.
    case pnURL: FURL = SValue; break;
    case pnFilename: FFilename = SValue; break;
    case pnSaveToFile: FToFile = IValue != 0; break;
    // Both are results, so writes are swallowed here and do not reach the base class.
    case pnSuccess:
    case pnCheckOnline: break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDownloader::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // The two helpers set both outputs, so a caller does not find an old text beside a number or
    // the reverse.
    auto number = [&](double v) {
        Value = v;
        SValue.clear();
        return vkNumber;
    };
    auto text = [&](const QString& s) {
        Value = 0;
        SValue = s;
        return vkString;
    };
    switch (pn) {
    case pnData: return number(FDataID);
    case pnURL: return text(FURL);
    case pnSuccess: return number(FSuccess ? 1 : 0);
    case pnFilename: return text(FFilename);
    case pnSaveToFile: return number(FToFile ? 1 : 0);
    case pnCheckOnline:
        // Reading the property starts the test when no fresh answer exists. After the first,
        // briefly waiting test, a read returns the last known answer while the new one arrives
        // later.
        StartProbe();
        return number(FOnline ? 1 : 0);
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
}

void TXQObjDownloader::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnData, pnURL, pnSuccess, pnFilename, pnSaveToFile, pnCheckOnline}) AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// The custom macro

void TXQObjDownloader::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroOnProgress.reset();
}

// The object has one macro of its own, at index 1. The name, prototype and setter below use the
// same index and must change together with it.
TMacroList* TXQObjDownloader::GetCustomMacroIndex(int idx) const { return idx == 1 ? macroOnProgress.get() : nullptr; }

QString TXQObjDownloader::GetCustomMacroName(int idx) const
{
    return idx == 1 ? QStringLiteral("OnProgress") : QString();
}

QString TXQObjDownloader::GetCustomMacroPrototype(int idx) const
{
    return idx == 1 ? QStringLiteral("OnProgress($Pos, $Max, $Cancel)") : QString();
}

bool TXQObjDownloader::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    // A refused index leaves the macro with the caller; on success the object takes it over.
    if (idx != 1) return false;
    macroOnProgress = std::move(macro);
    return true;
}

void RegisterDownloaderObject()
{
    RegisterSceneObjectKind(TXQObjDownloader::DownloaderStyle,
                            SceneObjectKindOf<TXQObjDownloader>("TXQObjDownloader", false));
}

} // namespace pimoli
