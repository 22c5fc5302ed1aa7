// The scene document object showing a long document: one frame of a glide (a kinetic step that
// scrolls the view, which repaints the object's picture from its cached strips, and the draw into
// the scene's context), goal at most 2 ms; and the first layout of a 20,000-character document
// handed to a playing object before its first frame, goal at most 50 ms. Prints both.
#include "BenchFigures.h"

#include "core/XQContext.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEMarkup.h"
#include "document/scene/Document.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QApplication>
#include <cstdio>

using namespace pimoli;

namespace {

constexpr int DocChars = 20000;
constexpr uint16_t pnData = 115;

// A 20,000-character story in two fonts and paragraphs of a few sentences.
QByteArray LongDocument()
{
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    const QString sentence = QStringLiteral("Mèo con dậy sớm, rửa mặt rồi cùng các bạn đi học. ");
    QString markup = QStringLiteral("<f0>");
    int chars = 0, k = 0;
    while (chars < DocChars) {
        const QString para = sentence.repeated(3 + k % 4);
        markup += para + QStringLiteral("<p0:0>");
        chars += int(para.size()) + 2;
        ++k;
    }
    SetFormatText(*doc.eiBuffers, markup);
    return GetData(doc);
}

struct TFixture {
    TXQScene Scene;
    TXQDibContext Context{800, 600};
    TXQObjDocument* Doc = nullptr;
    QByteArray Block = LongDocument();
    int Handle = 0;

    TFixture()
    {
        RegisterSceneObjectKinds();
        Scene.SetDibAttr(800, 600);
        Scene.SetViewTo(800, 600);
        auto d = std::make_unique<TXQObjDocument>();
        Doc = d.get();
        d->SetObjName(QStringLiteral("Doc"));
        d->SetParent(&Scene);
        d->SetPosition(100, 100);
        d->SetSize(600, 400);
        Scene.ObjectList()->Add(std::move(d));
        Scene.SetSceneReady(true);
        Scene.BeforePlay();
        Handle = Scene.ObjectManager()->AddDataFromBuffer(Block);
        Doc->SetValue(pnData, Handle, QString(), nullptr);
    }
};

TFixture& Fixture()
{
    static TFixture f;
    return f;
}

void BM_GlideFrame(benchmark::State& State)
{
    TFixture& f = Fixture();
    TDocumentView& view = *f.Doc->Document();
    const int max = view.MaxVScroll();
    for (auto _ : State) {
        if (!f.Doc->Swiping()) {
            if (view.Viewport().y() >= max - 400) f.Doc->VScroll(-view.Viewport().y());
            f.Doc->StartSwipe(0, -1500); // a fling up: the content glides down
        }
        f.Doc->SwipeStep();
        f.Doc->Draw(&f.Context);
    }
    State.counters["maxscroll"] = max;
}
BENCHMARK(BM_GlideFrame)->Unit(benchmark::kMillisecond);

void BM_FirstLayout(benchmark::State& State)
{
    TFixture& f = Fixture();
    for (auto _ : State) f.Doc->SetValue(pnData, f.Handle, QString(), nullptr);
    State.counters["chars"] = f.Doc->Document()->TextLength();
}
BENCHMARK(BM_FirstLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the object's view is a widget
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pimoli::bench::TFigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double glide = reporter.Of("BM_GlideFrame"), first = reporter.Of("BM_FirstLayout");
    if (glide > 0) std::printf("glide frame (scroll, repaint from caches, draw): %.3f ms (goal <= 2 ms)\n", glide);
    if (first > 0)
        std::printf("first layout of %d characters before the first frame: %.2f ms (goal <= 50 ms)\n",
                    int(Fixture().Doc->Document()->TextLength()), first);
    return 0;
}
