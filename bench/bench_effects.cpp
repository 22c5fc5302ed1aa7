// A page of moving effect objects: 50 each of floats, rotations, scale-rotates, scales,
// brightness objects and backgrounds on a 1280 x 592 scene; one frame is a logic step and a draw
// step; each kind is also measured alone. The frame loop gives a page 30 ms; the goal for this
// load is 3 ms a frame.
#include "BenchFigures.h"
#include "BenchPictures.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Background.h"
#include "objects/effects/Bright.h"
#include "objects/effects/Float.h"
#include "objects/effects/Rotate.h"
#include "objects/effects/Scale.h"
#include "objects/effects/ScaleRotate.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

using namespace pimoli;

namespace {

// Times a frame of a playing scene as one DoAction and one DoDraw on a 1280 x 592 context. Build
// fills a scene with the kinds its number selects, while BuildAllKinds makes objects by type
// number from the registered kinds; both start play as their last step. A benchmark builds its
// scene once and then lets it run on, so a frame starts from the state the frame before left. main
// reads the times back by benchmark name and prints them against the goals.
constexpr int Width = 1280, Height = 592, EachKind = 50;

// Colour is a QRgb, 0xAARRGGBB. The result is the picture's number in Scene, by which the builders
// tie objects to it.
int AddPicture(TXQScene& Scene, QRgb Colour)
{
    return bench::AddBenchPicture(Scene, bench::PaintBenchPicture(64, 64, [Colour](QPainter& p) {
        p.setBrush(QColor::fromRgba(Colour));
        p.drawEllipse(QRectF(2, 2, 60, 60));
    }));
}

template <class T> T* Place(TXQScene& Scene, int Picture, int I)
{
    // The remainders keep a 64-pixel picture inside the scene, with x below 1216 and y below 528:
    // I = 1000 gives 97000 % 1216 = 936 and 61000 % 528 = 280. Build adds a different thousand for
    // each later kind, so the kinds do not all start on the same spots.
    return bench::PlaceBenchObject<T>(Scene, Picture, QString::fromLatin1(typeid(T).name()) + QString::number(I),
                                      QPointF((I * 97) % (Width - 64), (I * 61) % (Height - 64)));
}

// Kinds: 0..5 one kind only (float, rotation, scale-rotate, scale, brightness, background), 6 all.
void Build(TXQScene& Scene, int Kinds)
{
    Scene.SetDibAttr(Width, Height);
    Scene.SetViewTo(Width, Height);
    const int red = AddPicture(Scene, 0xFFE53935), blue = AddPicture(Scene, 0xFF1E88E5);
    const int green = AddPicture(Scene, 0xFF43A047), gold = AddPicture(Scene, 0xFFFDD835);
    const QRectF region(0, 0, Width - 64, Height - 64);
    const auto on = [Kinds](int K) { return Kinds == 6 || Kinds == K; };
    for (int i = 0; i < EachKind; ++i) {
        if (on(0)) {
        auto* f = Place<TXQObjFloat>(Scene, red, i);
        f->SetRegion(region);
        // i = 0, 1, 2 gives steps of 1, 2, 3 across and 1, 2, 1 down, so the floats do not move as
        // one block.
        f->SetPropText(QStringLiteral("DX"), QString::number(1 + i % 3));
        f->SetPropText(QStringLiteral("DY"), QString::number(1 + i % 2));
        }
        if (on(1)) {
        auto* r = Place<TXQObjRotate>(Scene, blue, i + 1000);
        r->SetRegion(region);
        r->SetDAngle(3);
        r->SetDx(1);
        r->SetDy(-1);
        }
        if (on(2)) {
        auto* sr = Place<TXQObjScaleRotate>(Scene, green, i + 2000);
        sr->SetRegion(region);
        sr->SetDAngle(-4);
        sr->SetMaxScaleX(1.5f);
        sr->SetMaxScaleY(1.5f);
        sr->SetDScaleX(0.02f);
        sr->SetDScaleY(0.02f);
        sr->SetReturn(true);
        }
        if (on(3)) {
        auto* s = Place<TXQObjScale>(Scene, gold, i + 3000);
        s->SetMinScale(0.5f);
        s->SetMaxScale(1.5f);
        s->SetScale(1);
        s->SetIncreasement(0.02f);
        s->SetReturn(true);
        }
        if (on(4)) {
        auto* b = Place<TXQObjBright>(Scene, red, i + 4000);
        b->SetMin(60);
        b->SetMax(255);
        b->SetIncreasement(5);
        }
        if (on(5)) {
        // A background takes no picture number, so it is made here by hand instead of through
        // Place, with its own 90 x 50 size in the remainders.
        auto* box = new TXQObjBackground;
        box->SetObjName(QStringLiteral("Box_%1").arg(i));
        box->SetParent(&Scene);
        Scene.AddObject(box);
        box->SetSize(90, 50);
        box->SetPosition(float((i * 113) % (Width - 90)), float((i * 71) % (Height - 50)));
        // Red is in the low byte here, unlike the QRgb values given to AddPicture: this is red
        // 255, green 160, blue 64.
        box->SetColor(0x40A0FF);
        box->SetRoundSize(10);
        box->SetAngle(float(i % 30));
        }
    }
    // Play starts only after the last object is in, so BeforePlay sees the full scene.
    Scene.BeforePlay();
    Scene.SetPlaying(true);
    Scene.SetSceneReady(true);
}

void BM_EffectsFrame(benchmark::State& State)
{
    TXQScene scene;
    Build(scene, int(State.range(0)));
    TXQDibContext ctx(Width, Height);
    for (auto _ : State) {
        scene.DoAction(&ctx);
        // The context is reused, so the last frame's pixels must go before the next draw; this
        // clearing is part of the measured time.
        ctx.Clear();
        scene.DoDraw(&ctx);
    }
    State.SetItemsProcessed(State.iterations() * 6 * EachKind);
}
// The range argument becomes part of the name, as in "BM_EffectsFrame/3", and main looks the
// figures up that way. A new kind in Build needs this range, the "all" number 6 and main's list
// changed together.
BENCHMARK(BM_EffectsFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3);

// Ten of every effect kind, as each kind's constructor leaves it with a picture, a place and a
// step, over a hundred picture objects: the goal for this page is 5 ms a frame.
constexpr uint8_t EffectKinds[] = {0, 2, 6, 7, 8, 9, 10, 11, 13, 19, 20, 21, 22, 24, 32, 41};

void BuildAllKinds(TXQScene& Scene)
{
    // The kinds must be registered before place looks them up by type number.
    RegisterSceneObjectKinds();
    Scene.SetDibAttr(Width, Height);
    Scene.SetViewTo(Width, Height);
    const int pictures[] = {AddPicture(Scene, 0xFFE53935), AddPicture(Scene, 0xFF1E88E5),
                            AddPicture(Scene, 0xFF43A047), AddPicture(Scene, 0xFFFDD835)};
    int n = 0;
    auto place = [&](uint8_t Type) {
        const TSceneObjectKind* kind = FindSceneObjectKind(Type);
        // A type that is not registered or cannot be created is passed over without advancing n,
        // so the page then simply holds fewer objects.
        if (!kind || !kind->Create) return;
        std::unique_ptr<TXQObjBase> owned = kind->Create();
        // The scene takes ownership in AddObject, which empties owned; this plain pointer is what
        // the settings below still use.
        TXQObjBase* obj = owned.get();
        obj->SetObjName(QStringLiteral("K%1_%2").arg(Type).arg(n));
        obj->SetParent(&Scene);
        Scene.AddObject(std::move(owned));
        const int pic = pictures[n % 4];
        obj->SetID(int16_t(pic));
        Scene.AssignDibToObject(obj, pic);
        obj->SetSize(64, 64);
        obj->SetPosition(float((n * 97) % (Width - 64)), float((n * 61) % (Height - 64)));
        obj->SetPropText(QStringLiteral("DX"), QStringLiteral("1"));
        obj->SetPropText(QStringLiteral("DY"), QStringLiteral("1"));
        obj->SetPropText(QStringLiteral("Region"), QStringLiteral("0,0,%1,%2").arg(Width - 64).arg(Height - 64));
        ++n;
    };
    // The pictures come first, then 16 kinds times ten: 260 objects when every type is found. n
    // runs on across both loops, so the first effect has n = 100, picture 0 and the place (1188,
    // 292).
    for (int i = 0; i < 100; ++i) place(1);
    for (uint8_t type : EffectKinds)
        for (int i = 0; i < 10; ++i) place(type);
    Scene.BeforePlay();
    Scene.SetPlaying(true);
    Scene.SetSceneReady(true);
}

void BM_AllKindsFrame(benchmark::State& State)
{
    TXQScene scene;
    BuildAllKinds(scene);
    TXQDibContext ctx(Width, Height);
    for (auto _ : State) {
        scene.DoAction(&ctx);
        ctx.Clear();
        scene.DoDraw(&ctx);
    }
}
BENCHMARK(BM_AllKindsFrame)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    bench::TFigureReporter reporter;
    if (!bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const char* kinds[] = {"floats", "rotations", "scale-rotates", "scales", "brightness objects", "backgrounds"};
    for (int k = 0; k < 6; ++k)
        std::printf("%d %s alone, logic + draw per frame: %.2f ms\n", EachKind, kinds[k],
                    reporter.Of("BM_EffectsFrame/" + std::to_string(k)));
    const double ms = reporter.Of("BM_EffectsFrame/6");
    // Above 1 the goal is met: 2 ms gives 3.0 / 2 = 1.50. A time of zero prints 0.00 instead of
    // dividing by it.
    std::printf("effects page, %d objects, logic + draw per frame: %.2f ms (goal <= 3 ms), ratio goal/frame %.2f\n",
                6 * EachKind, ms, ms > 0 ? 3.0 / ms : 0.0);
    const double all = reporter.Of("BM_AllKindsFrame");
    std::printf("every effect kind ten times over 100 pictures, logic + draw per frame: %.2f ms (goal <= 5 ms), ratio goal/frame %.2f\n",
                all, all > 0 ? 5.0 / all : 0.0);
    return 0;
}
