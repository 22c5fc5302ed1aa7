// One frame (logic step and draw step) of a 1280 x 592 page with 50 characters that walk, wave and
// fall with gravity onto a floor, against the same page made of 50 picture objects showing one
// frame each. The goal: at most 3 ms a frame.
#include "BenchFigures.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/motion/Character.h"
#include "objects/motion/DibChar.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFile>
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

// Builds two pages of 50 objects above the same floor and times one frame of each: characters that
// move and fall, and plain picture objects that stand still. Each builder fills an empty scene and
// ends by starting play; PageFrames takes the builder as a template argument, so both pages go
// through the same warm-up steps and the same timed loop. The characters load from a file that the
// builder first writes into a temporary folder. Afterwards main looks both medians up by function
// name and prints their ratio.
constexpr int PageWidth = 1280, PageHeight = 592, FloorTop = 520;
constexpr int Count = 50, FrameW = 60, FrameH = 90;

// A figure in a frame: a head and a body whose arm and legs swing with Phase.
std::unique_ptr<TDibObject> Figure(int Phase, QColor Colour)
{
    auto* image = new QImage(FrameW, FrameH, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        // The painter lives in an inner block so that it has finished with the image before the
        // image is handed to the picture object below.
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Colour.darker(160), 6, Qt::SolidLine, Qt::RoundCap));
        // Phase runs from 0 to 2: the feet start at x 22 and 38, move to 26 and 34, and meet at
        // 30, while the hand sinks from y 20 to 26 and 32.
        p.drawLine(QPointF(30, 60), QPointF(22 + 4 * Phase, 88));
        p.drawLine(QPointF(30, 60), QPointF(38 - 4 * Phase, 88));
        p.drawLine(QPointF(30, 36), QPointF(48, 20 + 6 * Phase));
        p.setPen(Qt::NoPen);
        p.setBrush(Colour);
        p.drawRoundedRect(QRectF(18, 30, 24, 34), 8, 8);
        p.setBrush(QColor(255, 204, 153));
        p.drawEllipse(QPointF(30, 16), 14, 14);
    }
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    dib->CreateAlphaBuffer();
    return dib;
}

// Fills Pictures as a side effect: the gesture sources hold bare pointers to the figures, so their
// owners must live at least until the bytes have been made.
QByteArray CharacterFile(std::vector<std::unique_ptr<TDibObject>>& Pictures)
{
    std::vector<TCharGestureSource> gestures;
    auto add = [&](const char* name, uint8_t style, int frames, int dx, QColor colour) {
        TCharGestureSource g;
        g.Name = QString::fromLatin1(name);
        g.Style = style;
        for (int i = 0; i < frames; ++i) {
            // The drawing repeats after three phases, so a four-frame walk shows phases 0, 1, 2,
            // 0.
            Pictures.push_back(Figure(i % 3, colour));
            // The pointer stays valid while Pictures grows, since a reallocation moves the owning
            // pointers and not the figures themselves.
            g.Frames.push_back({2, dx, 0, Pictures.back().get()});
        }
        gestures.push_back(std::move(g));
    };
    add("RestPose", 2, 1, 0, QColor(229, 57, 53));
    add("GoRight", 2, 4, 3, QColor(30, 136, 229));
    add("GoLeft", 2, 4, -3, QColor(67, 160, 71));
    add("Wave", 1, 3, 0, QColor(251, 140, 0));
    return CharacterFileBytes(QStringLiteral("Bench"), QSize(FrameW, FrameH), gestures);
}

// Both builders call this last, when every object is already in the scene with its position and
// picture.
void StartPlay(TXQScene& Scene)
{
    Scene.SetSceneReady(true);
    Scene.BeforePlay();
    Scene.SetPlaying(true);
}

void Floor(TXQScene& Scene)
{
    auto* floor = new TXQObjDraw;
    floor->SetObjName(QStringLiteral("Floor"));
    floor->SetParent(&Scene);
    Scene.AddObject(floor);
    // The floor is a strip 1280 wide and 592 - 520 = 72 high, along the bottom of the page.
    floor->SetSize(PageWidth, PageHeight - FloorTop);
    floor->SetPosition(0, FloorTop);
    floor->SetCollision(true);
    floor->UpdateLocalRect();
}

QPointF Place(int I) { return QPointF((I * 97) % (PageWidth - FrameW), 40 + (I * 61) % 300); }

// What a scene may need for as long as it lives: the folder, deleted with its contents when this
// object goes, and the figures drawn for the character file.
struct TCharacterPage {
    QTemporaryDir Dir;
    std::vector<std::unique_ptr<TDibObject>> Pictures;
};

void BuildCharacterPage(TXQScene& Scene, TCharacterPage& Page)
{
    RegisterSceneObjectKinds();
    Scene.SetDibAttr(PageWidth, PageHeight);
    Scene.SetViewTo(PageWidth, PageHeight);
    Scene.ScenePath = Page.Dir.path() + QLatin1Char('/');
    QFile out(Page.Dir.filePath(QStringLiteral("bench.chr")));
    out.open(QIODevice::WriteOnly);
    out.write(CharacterFile(Page.Pictures));
    // Closing writes out the buffered bytes, so the file is whole before the first character below
    // is given its path.
    out.close();
    Floor(Scene);
    // Dealt out in turn by i % 4: of the 50 characters 13 walk right, 13 walk left, 12 wave and 12
    // rest.
    const char* poses[] = {"GoRight", "GoLeft", "Wave", "RestPose"};
    for (int i = 0; i < Count; ++i) {
        auto* c = new TXQObjCharacter;
        c->SetObjName(QStringLiteral("Kid_%1").arg(i));
        c->SetParent(&Scene);
        Scene.AddObject(c);
        const QPointF at = Place(i);
        c->SetPosition(float(at.x()), float(at.y()));
        c->SetPath(QStringLiteral("bench.chr"));
        c->SetPropText(QStringLiteral("Pose"), QString::fromLatin1(poses[i % 4]));
        // Those that start with GoLeft get the left edge as their boundary, the others the right
        // edge.
        c->SetBoundary(i % 4 == 1 ? 0 : PageWidth);
        c->SetGravity(3);
        c->SetCollision(true);
        c->SetFlipX(i % 2 ? 1 : -1);
        c->IdleList() << QStringLiteral("Wave");
        c->SetEnableIdle(true);
        c->SetEnableGoing(true);
        c->SetIdleInterval(20);
    }
    StartPlay(Scene);
}

// Page is taken only so that the function fits the template parameter of PageFrames.
void BuildPicturePage(TXQScene& Scene, TCharacterPage& Page)
{
    RegisterSceneObjectKinds();
    Scene.SetDibAttr(PageWidth, PageHeight);
    Scene.SetViewTo(PageWidth, PageHeight);
    Floor(Scene);
    // One picture serves all 50 objects, each of which refers to it by the same index.
    const int pic = Scene.AddDib(Figure(0, QColor(30, 136, 229)), QStringLiteral("figure"));
    (void)Page;
    for (int i = 0; i < Count; ++i) {
        auto* obj = new TXQObjDraw;
        obj->SetObjName(QStringLiteral("Pic_%1").arg(i));
        obj->SetParent(&Scene);
        Scene.AddObject(obj);
        obj->SetID(int16_t(pic));
        Scene.AssignDibToObject(obj, pic);
        const QPointF at = Place(i);
        // Only x comes from Place. With y = 520 - 90 = 430 the picture's lower edge touches the
        // floor from the start, as nothing here gives these objects gravity.
        obj->SetPosition(float(at.x()), float(FloorTop - FrameH));
    }
    StartPlay(Scene);
}

template <void (*Build)(TXQScene&, TCharacterPage&)> void PageFrames(benchmark::State& State)
{
    // Declared before the scene and therefore destroyed after it, so the folder and the figures
    // outlast the objects built from them.
    TCharacterPage page;
    TXQScene scene;
    Build(scene, page);
    TXQDibContext ctx(PageWidth, PageHeight);
    // Past the first falls, so that most characters stand on the floor as on a page in play.
    for (int i = 0; i < 100; ++i) scene.DoAction(&ctx);
    for (auto _ : State) {
        scene.DoAction(&ctx);
        // Clearing is part of the timed frame for both pages.
        ctx.Clear();
        scene.DoDraw(&ctx);
    }
}

void BM_PicturePageFrame(benchmark::State& State) { PageFrames<BuildPicturePage>(State); }
// Of the five repetitions only the aggregates are reported, and the reporter keeps the median
// under the bare function name that main asks for.
BENCHMARK(BM_PicturePageFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CharacterPageFrame(benchmark::State& State) { PageFrames<BuildCharacterPage>(State); }
BENCHMARK(BM_CharacterPageFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);


} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const double pictures = reporter.Of("BM_PicturePageFrame");
    const double characters = reporter.Of("BM_CharacterPageFrame");
    // A benchmark left out by a command-line filter gives 0, and then no ratio is printed.
    if (pictures > 0 && characters > 0)
        std::printf("character page %.3f ms a frame, picture page %.3f ms, ratio %.2f (goal: at most 3 ms)\n",
                    characters, pictures, characters / pictures);
    benchmark::Shutdown();
    return 0;
}
