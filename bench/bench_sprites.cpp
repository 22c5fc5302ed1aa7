// One frame (logic step and draw step) of a 1280 x 592 page of 300 sprites playing frames and moving
// plus 50 buttons, against the same page made of picture objects. The goal: at most 3 ms, and at
// most 1.5 times the picture page.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/motion/Button.h"
#include "objects/motion/Sprite.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"
#include "kinds/KindList.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace pimoli;

namespace {

constexpr int PageWidth = 1280, PageHeight = 592;
constexpr int SpriteCount = 300, ButtonCount = 50;
constexpr int SpriteCell = 48, SpriteFrames = 8;
constexpr int ButtonW = 64, ButtonH = 40, ButtonFrames = 3;

// Cells of a round, half-transparent shape in a row, each a little different.
std::unique_ptr<TDibObject> Cells(int W, int H, int N, bool FrameList)
{
    auto* image = new QImage(W * N, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < N; ++i) {
        p.setBrush(QColor::fromHsv((i * 40) % 360, 200, 230, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(i * W + 2 + i, 2, W - 4 - 2 * i % W, H - 4));
    }
    p.end();
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    if (FrameList) {
        dib->SetFrameDimension(W, H);
        for (int i = 0; i < N; ++i) dib->AddFrameInfo(QPoint(i * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString());
    }
    return dib;
}

void StartPlay(TXQScene& Scene)
{
    Scene.SetSceneReady(true);
    Scene.BeforePlay();
    Scene.SetPlaying(true);
}

template <class T> T* Add(TXQScene& Scene, int Pic, int I, float X, float Y)
{
    auto* obj = new T;
    obj->SetObjName(QStringLiteral("Obj_%1").arg(I));
    obj->SetParent(&Scene);
    Scene.AddObject(obj);
    obj->SetID(int16_t(Pic));
    Scene.AssignDibToObject(obj, Pic);
    obj->SetPosition(X, Y);
    return obj;
}

QPointF Place(int I) { return QPointF((I * 97) % (PageWidth - 64), (I * 61) % (PageHeight - 48)); }

// With Mirrored the sprites mirror themselves when they turn at an edge, so that about half of them
// are drawn mirrored at any time.
void BuildSpritePage(TXQScene& Scene, bool Mirrored)
{
    RegisterSceneObjectKinds();
    RandSeed(3);
    Scene.SetDibAttr(PageWidth, PageHeight);
    Scene.SetViewTo(PageWidth, PageHeight);
    const int sheet = Scene.AddDib(Cells(SpriteCell, SpriteCell, SpriteFrames, true), QStringLiteral("sheet"));
    const int strip = Scene.AddDib(Cells(ButtonW, ButtonH, ButtonFrames, false), QStringLiteral("button"));
    for (int i = 0; i < SpriteCount; ++i) {
        const QPointF at = Place(i);
        auto* s = Add<TXQObjSprite>(Scene, sheet, i, float(at.x()), float(at.y()));
        s->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,1280,592"));
        s->SetPropText(QStringLiteral("DX"), QString::number(1 + i % 3));
        s->SetPropText(QStringLiteral("DY"), QString::number(i % 2 ? 1 : -1));
        if (Mirrored) s->SetPropText(QStringLiteral("Flip"), QStringLiteral("1"));
        s->SetPlayFrom(1);
        s->SetPlayTo(SpriteFrames);
        s->SetSpeed(1 + i % 3);
        s->SetReturn(i % 2 == 0);
    }
    for (int i = 0; i < ButtonCount; ++i) {
        const QPointF at = Place(SpriteCount + i);
        auto* b = Add<TXQObjButton>(Scene, strip, SpriteCount + i, float(at.x()), float(at.y()));
        b->SetFrames(ButtonFrames);
        b->SetStates(1, 1, 2, 2, 3, 3);
    }
    StartPlay(Scene);
    // A few buttons hot, as under a finger.
    Scene.MouseMove(float(Place(SpriteCount).x() + 20), float(Place(SpriteCount).y() + 20));
}

// With Mirrored every other picture is drawn mirrored.
void BuildPicturePage(TXQScene& Scene, bool Mirrored)
{
    RegisterSceneObjectKinds();
    Scene.SetDibAttr(PageWidth, PageHeight);
    Scene.SetViewTo(PageWidth, PageHeight);
    const int ball = Scene.AddDib(Cells(SpriteCell, SpriteCell, 1, false), QStringLiteral("ball"));
    const int card = Scene.AddDib(Cells(ButtonW, ButtonH, 1, false), QStringLiteral("card"));
    for (int i = 0; i < SpriteCount + ButtonCount; ++i) {
        const QPointF at = Place(i);
        auto* obj = Add<TXQObjDraw>(Scene, i < SpriteCount ? ball : card, i, float(at.x()), float(at.y()));
        if (Mirrored && i % 2) obj->SetFlipX(-1);
    }
    StartPlay(Scene);
}

// Frames of the page that Build makes, mirrored when the run's argument is 1.
template <void (*Build)(TXQScene&, bool)> void PageFrames(benchmark::State& State)
{
    TXQScene scene;
    Build(scene, State.range(0) != 0);
    TXQDibContext ctx(PageWidth, PageHeight);
    for (auto _ : State) {
        scene.DoAction(&ctx);
        ctx.Clear();
        scene.DoDraw(&ctx);
    }
}

void BM_PicturePageFrame(benchmark::State& State) { PageFrames<BuildPicturePage>(State); }
// The machine is shared with builds: the median of several runs is what the ratio compares.
BENCHMARK(BM_PicturePageFrame)->ArgName("mirrored")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpritePageFrame(benchmark::State& State) { PageFrames<BuildSpritePage>(State); }
BENCHMARK(BM_SpritePageFrame)->ArgName("mirrored")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);


} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    // The goal is the unmirrored sprite page against the unmirrored picture page; the mirrored
    // pair shows what mirroring costs either kind.
    for (const char* arg : {"/mirrored:0", "/mirrored:1"}) {
        const double pictures = reporter.Of(std::string("BM_PicturePageFrame") + arg);
        const double sprites = reporter.Of(std::string("BM_SpritePageFrame") + arg);
        if (pictures <= 0 || sprites <= 0) continue;
        std::printf("%s sprite page %.3f ms a frame, picture page %.3f ms, ratio %.2f (goal: at most 3 ms and 1.50)\n",
                    arg + 1, sprites, pictures, sprites / pictures);
    }
    benchmark::Shutdown();
    return 0;
}
