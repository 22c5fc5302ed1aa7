// The headless runner's input queue: N key presses due in the first frame, then the frame. Each
// event taken from the queue costs the same however many wait behind it, so the time per event
// stays flat as N grows.
#include "scene/HeadlessRun.h"
#include "scene/Scene.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pimoli;

namespace {

void BM_QueuedKeysInOneFrame(benchmark::State& State)
{
    QTemporaryDir dir;
    TXQScene scene;
    scene.SetDibAttr(16, 16);
    scene.SetViewSize(16, 16);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("Start.gmf"));
    if (!scene.SaveToFile(file)) {
        State.SkipWithError("scene not written");
        return;
    }
    const int n = int(State.range(0));
    THeadlessInput key;
    key.Kind = THeadlessInput::TKind::KeyDown;
    key.Key = 'A';
    for (auto _ : State) {
        State.PauseTiming();
        THeadlessRun run;
        if (!run.Open(file, dir.path(), dir.path())) {
            State.SkipWithError("scene not opened");
            return;
        }
        for (int i = 0; i < n; ++i) run.AddInput(key);
        State.ResumeTiming();
        run.RunFrames(1);
    }
    State.SetItemsProcessed(State.iterations() * n);
    State.SetComplexityN(n);
}
BENCHMARK(BM_QueuedKeysInOneFrame)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The runner's viewer is a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
