// A list box of 1,000 rows scrolling 3 pixels a frame: each frame paints its content picture from
// the row caches (goal at most 1 ms), against drawing the visible rows directly every frame
// without caches. Prints both and the ratio (direct / cached).
#include "BenchFigures.h"
#include "exercises/objects/Listbox.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace pimoli;

namespace {

constexpr int ViewWidth = 300;
constexpr int ViewHeight = 400;
constexpr int Rows = 1000;
constexpr int Step = 3;

std::unique_ptr<TXQObjListBox> MakeList()
{
    auto list = std::make_unique<TXQObjListBox>();
    list->SetSize(ViewWidth, ViewHeight);
    const char* words[] = {"con mèo", "con chó", "quả táo", "bông hoa", "cái bàn", "ngôi nhà", "mặt trời"};
    QStringList lines;
    for (int i = 0; i < Rows; ++i) lines << QString::fromUtf8(words[i % 7]) + QStringLiteral(" %1").arg(i);
    list->SetText(lines.join(QStringLiteral("\r\n")));
    return list;
}

// One frame's scroll, wrapping back to the top at the end.
void Scroll(TKQZListModel& M)
{
    if (!M.ChangeOrigin(Step)) M.SetOrgY(0);
}

void BM_ListBoxCachedFrame(benchmark::State& State)
{
    std::unique_ptr<TXQObjListBox> list = MakeList();
    TKQZListModel& m = *list->ListModel();
    // One pass over the whole list fills the caches, as a child scrolling it once would.
    do list->RefreshContent();
    while (m.ChangeOrigin(ViewHeight));
    m.SetOrgY(0);
    for (auto _ : State) {
        Scroll(m);
        list->RefreshContent();
        benchmark::DoNotOptimize(list->ContentDib());
    }
}
BENCHMARK(BM_ListBoxCachedFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The visible rows drawn by the default row drawing straight into a view-sized canvas, then copied
// into the content picture: what the list would cost without its caches.
void BM_ListBoxDirectFrame(benchmark::State& State)
{
    std::unique_ptr<TXQObjListBox> list = MakeList();
    TKQZListModel& m = *list->ListModel();
    TDibCanvas canvas(TCanvasQuality::HighQuality);
    canvas.SetScaleFactor(1);
    canvas.SetCanvasSize(ViewWidth, ViewHeight);
    canvas.SetFont(m.Font());
    QImage target(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        Scroll(m);
        const int oy = int(m.Origin().y());
        canvas.BeginScene();
        canvas.Clear();
        canvas.SetViewPort(0, -oy);
        for (int i = 0; i < m.Count(); ++i) {
            TKQZListItem& p = *m.GetListItem(i);
            if (p.y + p.Height < oy) continue;
            if (p.y > oy + ViewHeight) break;
            m.DrawItem(canvas, i, p, p.Selected());
        }
        canvas.EndScene();
        target.fill(Qt::transparent);
        QPainter painter(&target);
        painter.drawImage(0, 0, *canvas.Bitmap());
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_ListBoxDirectFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter figures;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, figures)) return 1;
    const double cached = figures.Of("BM_ListBoxCachedFrame");
    const double direct = figures.Of("BM_ListBoxDirectFrame");
    if (cached > 0 && direct > 0)
        std::printf("list box of %d rows scrolling: %.3f ms a frame from the row caches (goal at most 1), %.3f ms "
                    "drawing the rows directly, ratio direct / cached %.2f\n",
                    Rows, cached, direct, direct / cached);
    benchmark::Shutdown();
    return 0;
}
