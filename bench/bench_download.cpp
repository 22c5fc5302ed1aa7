// A 64 MB body from a loopback server on a thread of its own, fetched by the downloader object into
// a script data buffer and by a plain network access manager into a byte array. The goals: at
// least 0.8 times the plain throughput, and no gap over 5 ms in a 30 ms frame timer on the main
// thread while the downloader transfers.
#include "../tests/app/LoopbackHttp.h"
#include "BenchFigures.h"
#include "objects/widgets/Downloader.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace pimoli;
using pimoli::testing::HttpResponse;
using pimoli::testing::LoopbackHttp;

namespace {

constexpr int BodySize = 64 << 20;

// The server, serving "/big" from its own thread so that the main thread only downloads.
class TServer {
public:
    TServer()
    {
        QByteArray body(BodySize, '\0');
        for (int i = 0; i < BodySize; ++i) body[i] = char(i * 31 + (i >> 12));
        FContext.moveToThread(&FThread);
        FThread.start();
        QMetaObject::invokeMethod(&FContext, [this, body] {
            FHttp = std::make_unique<LoopbackHttp>();
            FHttp->Replies["/big"] = HttpResponse(200, body);
            FHttp->Listen();
            FPort = FHttp->Port();
        }, Qt::BlockingQueuedConnection);
    }
    ~TServer()
    {
        QMetaObject::invokeMethod(&FContext, [this] { FHttp.reset(); }, Qt::BlockingQueuedConnection);
        FThread.quit();
        FThread.wait();
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/big").arg(FPort); }

private:
    QThread FThread;
    QObject FContext;
    std::unique_ptr<LoopbackHttp> FHttp;
    quint16 FPort = 0;
};

// Made in main, under the application.
TServer* GServer = nullptr;
TServer& Server() { return *GServer; }

// The longest gap between ticks of a 30 ms timer while Busy holds, in ms.
struct TFrameWatch {
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 Longest = 0;
    int Ticks = 0;
    TFrameWatch()
    {
        Timer.setInterval(30);
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.nsecsElapsed();
            if (Ticks++ > 0) Longest = std::max(Longest, now - Last - qint64(30) * 1000000);
            Last = now;
        });
        Clock.start();
        Timer.start();
    }
    double LongestLateMs() const { return double(Longest) / 1e6; }
};

double GLongestLate = 0;
double GLongestIdleLate = 0;

void BM_PlainDownload(benchmark::State& State)
{
    QNetworkAccessManager net;
    const QUrl url(Server().Url());
    for (auto _ : State) {
        QByteArray body;
        QNetworkReply* reply = net.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { body.append(reply->readAll()); });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        body.append(reply->readAll());
        if (body.size() != BodySize) State.SkipWithError("short body");
        reply->deleteLater();
        benchmark::DoNotOptimize(body.data());
    }
    State.SetBytesProcessed(State.iterations() * qint64(BodySize));
}
BENCHMARK(BM_PlainDownload)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DownloaderObject(benchmark::State& State)
{
    RegisterSceneObjectKinds();
    TXQScene scene;
    scene.SetSceneReady(true);
    scene.SetPlaying(true);
    auto* obj = new TXQObjDownloader;
    obj->SetParent(&scene);
    scene.ObjectList()->Add(obj);
    obj->SetURL(Server().Url());
    DownloaderSettings().MaxBodySize = qint64(BodySize) * 2;
    for (auto _ : State) {
        // The watch starts a tick before the transfer, so that a stall at the start shows too.
        State.PauseTiming();
        TFrameWatch watch;
        while (watch.Ticks == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        State.ResumeTiming();
        QElapsedTimer took;
        took.start();
        obj->SetValue(115, 0, QString(), nullptr); // the previous buffer goes, as a script would drop it
        obj->SetActive(false);
        obj->SetActive(true);
        while (obj->Transferring()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const TXQData* data = scene.ObjectManager()->GetData(obj->DataID());
        if (!obj->Success() || !data || data->Size() != uint32_t(BodySize)) State.SkipWithError("no body");
        GLongestLate = std::max(GLongestLate, watch.LongestLateMs());

        // The same watch over the same time with nothing transferring: what the machine adds.
        State.PauseTiming();
        const qint64 ms = took.elapsed();
        TFrameWatch idle;
        QElapsedTimer i;
        i.start();
        while (i.elapsed() < ms + 30) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        GLongestIdleLate = std::max(GLongestIdleLate, idle.LongestLateMs());
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * qint64(BodySize));
}
BENCHMARK(BM_DownloaderObject)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    int code = 0;
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        auto server = std::make_unique<TServer>();
        GServer = server.get();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            code = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter);
            const double plain = reporter.Of("BM_PlainDownload");
            const double ours = reporter.Of("BM_DownloaderObject");
            if (plain > 0 && ours > 0) {
                const double mb = double(BodySize) / (1 << 20);
                std::printf("downloader %.0f MB/s, plain %.0f MB/s, throughput ratio %.2f (goal: at least 0.80); "
                            "longest frame-timer delay while downloading %.2f ms (goal: at most 5), idle %.2f ms\n",
                            mb / (ours / 1000), mb / (plain / 1000), plain / ours, GLongestLate, GLongestIdleLate);
            }
        }
        GServer = nullptr;
    }
    benchmark::Shutdown();
    return code;
}
