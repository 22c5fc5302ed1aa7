// The draw step of a 1280 x 600 page of 200 wrapped Vietnamese labels (100 with a bitmap font, 100
// with a system font): with nothing changed, and with every label changing its text each frame,
// against QPainter::drawText of the same texts. The goals: unchanged labels at most 2 ms a frame,
// changing labels at least as fast as QPainter (ratio QPainter / labels at least 1).
#include "BenchFigures.h"
#include "core/DibFontMaker.h"
#include "core/XQContext.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace pimoli;

namespace {

constexpr int PageWidth = 1280, PageHeight = 600;
constexpr int LabelCount = 200; // the first half with the bitmap font
constexpr int LabelW = 120, LabelH = 56, Columns = 10;
constexpr int FontPixels = 14;

const QString Texts[] = {
    QStringLiteral("Bé đi học mẫu giáo"),     QStringLiteral("Mẹ mua cho bé quả bóng"),
    QStringLiteral("Chú mèo nằm sưởi nắng"), QStringLiteral("Ông mặt trời thức dậy"),
    QStringLiteral("Bạn nhỏ hát líu lo"),     QStringLiteral("Cây xoài trĩu quả ngọt"),
    QStringLiteral("Đàn vịt bơi trên ao"),    QStringLiteral("Những bông hoa rực rỡ"),
    QStringLiteral("Bé tập đếm một hai ba"),  QStringLiteral("Chiếc lá rơi nhẹ nhàng"),
    QStringLiteral("Cầu vồng bảy sắc màu"),   QStringLiteral("Gà trống gáy ò ó o"),
};
constexpr int TextCount = int(std::size(Texts));

// Moves each label one text further per frame, wrapping after the twelfth: label 11 shows text 11
// in frame 0 and text 0 in frame 1. The texts all differ, so a label never keeps its text from one
// frame to the next. A repeated entry in the table could break that.
const QString& TextFor(int Label, int Frame) { return Texts[(Label + Frame) % TextCount]; }
// Cells are 128 x 60 with the box inset by 4 and 2. Label 13 is in column 3, row 1, so its box
// starts at (388, 62). The labels and the QPainter side both take their boxes from here, which
// keeps the wrapping width equal.
QRectF BoxOf(int I) { return QRectF((I % Columns) * (LabelW + 8) + 4, (I / Columns) * (LabelH + 4) + 2, LabelW, LabelH); }

QFont SystemFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10.5); // the labels' 10.5 pt system font at 96 dpi: 14 pixels
    return f;
}

// Builds the playing scene both label benchmarks draw. Members are destroyed in reverse order, so
// the scene goes before the temporary folder holding its font file. Labels holds plain pointers to
// objects handed to the scene and must not be used after it.
struct TLabelPage {
    QTemporaryDir Dir;
    TXQScene Scene;
    std::vector<TXQObjLabel*> Labels;

    TLabelPage()
    {
        RegisterSceneObjectKinds();
        Scene.SetDibAttr(PageWidth, PageHeight);
        Scene.SetViewTo(PageWidth, PageHeight);
        Scene.ScenePath = Dir.path() + u'/';
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(FontPixels);
        // The font file is written before any object refers to it, into the same folder that
        // ScenePath names, since the Filename property below is a bare name.
        CreateDibFontFromSystemFont(f)->SaveToFile(Dir.filePath(QStringLiteral("chu.dfu")));
        auto font = std::make_unique<TXQObjDibFont>();
        font->SetObjName(QStringLiteral("Chu"));
        font->SetParent(&Scene);
        font->SetPropText(QStringLiteral("Filename"), QStringLiteral("chu.dfu"));
        // The font object joins the scene ahead of the labels that refer to it by the name "Chu".
        Scene.AddObject(std::move(font));
        for (int i = 0; i < LabelCount; ++i) {
            auto l = std::make_unique<TXQObjLabel>();
            l->SetParent(&Scene);
            l->SetObjName(QStringLiteral("Label%1").arg(i));
            // Labels 0 to 99 take the bitmap font and 100 to 199 the system font. The name and the
            // flag both follow this one value, so they cannot disagree.
            const bool bitmap = i < LabelCount / 2;
            l->SetFontName(bitmap ? QStringLiteral("Chu") : QStringLiteral("DejaVu Sans"));
            l->SetFontSize(10);
            l->SetFontBold(false);
            l->SetFontColor(0x202020);
            l->SetUseDibFont(bitmap);
            const QRectF r = BoxOf(i);
            l->SetPosition(float(r.x()), float(r.y()));
            l->SetSize(LabelW, LabelH);
            l->SetInfo(TextFor(i, 0));
            // The pointer is taken before the move below, which leaves l null.
            Labels.push_back(l.get());
            Scene.AddObject(std::move(l));
        }
        // Play starts only once the font and all the labels are in the scene.
        Scene.SetSceneReady(true);
        Scene.BeforePlay();
        Scene.SetPlaying(true);
    }
};

void BM_LabelsUnchanged(benchmark::State& State)
{
    // Building the page, with its font file and 200 labels, happens before the loop and is not
    // timed. No text is set inside the loop, so each frame is just a clear and a draw.
    TLabelPage page;
    TXQDibContext ctx(PageWidth, PageHeight);
    for (auto _ : State) {
        ctx.Clear();
        page.Scene.DoDraw(&ctx);
    }
}
BENCHMARK(BM_LabelsUnchanged)->Unit(benchmark::kMillisecond);

void BM_LabelsChanging(benchmark::State& State)
{
    TLabelPage page;
    TXQDibContext ctx(PageWidth, PageHeight);
    int frame = 0;
    for (auto _ : State) {
        // Counting starts at 1 because the page was built with the texts of frame 0, so even the
        // first timed frame changes every label.
        ++frame;
        // Setting the texts is inside the timed loop, so its cost counts towards the frame.
        for (int i = 0; i < LabelCount; ++i) page.Labels[size_t(i)]->SetInfo(TextFor(i, frame));
        ctx.Clear();
        page.Scene.DoDraw(&ctx);
    }
}
BENCHMARK(BM_LabelsChanging)->Unit(benchmark::kMillisecond);

// The same texts in the same boxes, wrapped and centred, straight through QPainter each frame.
void BM_QPainterDrawText(benchmark::State& State)
{
    QImage img(PageWidth, PageHeight, QImage::Format_ARGB32_Premultiplied);
    const QFont font = SystemFont();
    int frame = 0;
    for (auto _ : State) {
        ++frame;
        img.fill(Qt::transparent);
        // Unlike the labels' drawing context, the painter is made anew each frame, so its setup is
        // part of the measured time.
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        // 32 is 0x20, the same dark grey the labels use.
        p.setPen(QColor(32, 32, 32));
        for (int i = 0; i < LabelCount; ++i)
            p.drawText(BoxOf(i), Qt::AlignCenter | Qt::TextWordWrap, TextFor(i, frame));
        // Drawing is finished before the pixels are read below.
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter figures;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, figures)) return 1;
    const double unchanged = figures.Of("BM_LabelsUnchanged");
    const double changing = figures.Of("BM_LabelsChanging");
    const double painter = figures.Of("BM_QPainterDrawText");
    // The summary needs all three figures, so a run that lacks a positive value for one prints no
    // line.
    if (unchanged > 0 && changing > 0 && painter > 0)
        std::printf("200 labels: unchanged %.3f ms a frame (goal at most 2), changing %.3f ms, QPainter::drawText "
                    "%.3f ms, ratio QPainter / changing %.2f (goal at least 1)\n",
                    unchanged, changing, painter, painter / changing);
    benchmark::Shutdown();
    return 0;
}
