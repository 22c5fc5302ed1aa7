// Painting a scroll step of a long document: the document view copying its cached strips against
// QTextDocument painting the same text in the same window; and the view's first paint of a
// window, which renders its strips. Prints both step times, their ratio (Qt / view, goal at least
// 1) and the first paint.
#include "BenchFigures.h"

#include "document/model/FEBuffer.h"
#include "document/view/DocView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <cstdio>
#include <memory>

using namespace pimoli;

namespace {

constexpr int ViewW = 600, ViewH = 800;
constexpr float Scale = 2;
constexpr int Paragraphs = 400;
constexpr int Step = 37; // pixels per scroll step, not a divisor of the strip height

QString DocumentText()
{
    const QString sentence = QStringLiteral("Bé đi học, bé chơi vui cùng các bạn trong vườn hoa đầy nắng. ");
    QString text;
    for (int i = 0; i < Paragraphs; ++i) {
        if (i) text += QStringLiteral("\r\n");
        text += sentence + sentence.left(10 + i % 40);
    }
    return text;
}

std::unique_ptr<TDocumentView> MakeView()
{
    auto v = std::make_unique<TDocumentView>();
    v->resize(ViewW, ViewH);
    v->SetScaleFactor(Scale);
    const QString text = DocumentText();
    v->Engine()->eiBuffers->InsertChar(reinterpret_cast<const char16_t*>(text.utf16()), 0, uint32_t(text.size()), 0);
    v->RelayoutAfterResize();
    v->Refresh();
    return v;
}

QImage Target() { return QImage(int(ViewW * Scale), int(ViewH * Scale), QImage::Format_ARGB32_Premultiplied); }

void PaintView(TDocumentView& V, QImage& Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    p.scale(Scale, Scale);
    V.Paint(p);
}

void BM_ViewScrollStep(benchmark::State& State)
{
    auto v = MakeView();
    QImage img = Target();
    // Every strip rendered once beforehand: the steps measure the copies alone.
    for (int y = 0; y <= v->MaxVScroll(); y += ViewH / 2) {
        v->SetOriginY(y);
        PaintView(*v, img);
    }
    int y = 0;
    for (auto _ : State) {
        y = y + Step > v->MaxVScroll() ? 0 : y + Step;
        v->SetOriginY(y);
        PaintView(*v, img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ViewScrollStep)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentScrollStep(benchmark::State& State)
{
    QTextDocument doc;
    doc.setPlainText(DocumentText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    doc.setTextWidth(ViewW);
    const int maxY = int(doc.size().height()) - ViewH;
    QImage img = Target();
    int y = 0;
    for (auto _ : State) {
        y = y + Step > maxY ? 0 : y + Step;
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(Scale, Scale);
        p.translate(0, -y);
        doc.drawContents(&p, QRectF(0, y, ViewW, ViewH));
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QTextDocumentScrollStep)->Unit(benchmark::kMillisecond);

void BM_ViewFirstPaint(benchmark::State& State)
{
    auto v = MakeView();
    QImage img = Target();
    v->SetOriginY(1000);
    for (auto _ : State) {
        v->ClearContentCaches();
        PaintView(*v, img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ViewFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The view is a widget: a widget application, not the GUI one the other benchmarks use.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pimoli::bench::TFigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double view = reporter.Of("BM_ViewScrollStep"), qt = reporter.Of("BM_QTextDocumentScrollStep");
    if (view > 0 && qt > 0)
        std::printf("scroll step: view from caches %.3f ms, QTextDocument %.3f ms, ratio %.2fx (goal >= 1x)\n", view,
                    qt, qt / view);
    const double first = reporter.Of("BM_ViewFirstPaint");
    if (first > 0) std::printf("first paint of a window (strips rendered): %.3f ms\n", first);
    return 0;
}
