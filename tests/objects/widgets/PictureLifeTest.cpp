// Pictures of the scene's library that leave memory while objects other than the one that let
// them go still name them: a scroll bar's button pictures, a track bar inside a hidden group, a
// hidden star field's star pictures.
#include "../motion/SpriteFixture.h"
#include "objects/effects/Stars.h"
#include "objects/motion/TrackBar.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/Scrollbar.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

class PictureLife : public SpriteScene {
protected:
    // An entry that loads when used and has no scene file to come back from.
    int UnloadablePicture(std::unique_ptr<TDibObject> Dib)
    {
        auto entry = std::make_unique<TDibEntry>();
        entry->LoadWhenUsed = true;
        entry->SetDib(std::move(Dib));
        return Scene.AddDibEntry(std::move(entry));
    }
    // An object of kind T without a picture, added to the scene at once.
    template <class T> T* Add(const char* Name)
    {
        auto* obj = new T;
        obj->SetObjName(QString::fromUtf8(Name));
        obj->SetParent(&Scene);
        Scene.AddObject(obj);
        return obj;
    }
    static int CountColour(const QImage& Image, const QRect& Area, QRgb Colour)
    {
        int n = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x) n += Image.pixel(x, y) == qRgba(qRed(Colour), qGreen(Colour), qBlue(Colour), 255);
        return n;
    }
};

} // namespace

// The bar uses picture 0 for its buttons and thumb; a picture object shows it too. When the picture
// object hides, the entry is unloaded (no object shows it as its own picture); the bar, visible
// or hidden at that moment, goes on drawing, taking pointer moves and being dragged without the
// freed picture.
TEST_F(PictureLife, ScrollbarButtonsOutliveAnUnloadedPicture)
{
    for (const bool barHidden : {false, true}) {
        SCOPED_TRACE(barHidden ? "bar hidden while the picture leaves" : "bar shown");
        const int pic = UnloadablePicture(MakeStrip(1, 12, 12));
        auto* bar = Add<TXQObjScrollbar>("Bar");
        bar->SetPosition(100, 100);
        bar->SetUpButtonID(pic);
        bar->SetDownButtonID(pic);
        bar->SetBoxButtonID(pic);
        auto* shower = Place<TXQObjDraw>(pic, "Shower", 300, 300);
        Play();
        Step();
        const QRect barArea(90, 80, 40, 200);
        ASSERT_GT(CountColour(Render(), barArea, CellColour(0)), 0) << "the bar draws its button pictures";

        if (barHidden) bar->SetVisible(false);
        shower->SetVisible(false);
        ASSERT_EQ(Scene.GetDibEntry(pic)->Dib(), nullptr) << "no object shows the picture as its own";
        if (barHidden) bar->SetVisible(true);
        Step();
        EXPECT_EQ(CountColour(Render(), barArea, CellColour(0)), 0) << "nothing of the unloaded picture is drawn";
        bar->MouseMove(106, 110);
        bar->MouseDown(106, 110);
        bar->MouseMove(106, 160);
        bar->MouseUp(106, 160, nullptr);
        Step();
        Render();
        Reset();
        while (Scene.DibCount() > 0) Scene.RemoveDib(0);
    }
}

// A track bar on picture 0 inside a group, and a picture object on it at the top level. The group
// hides (the picture stays: the top-level object shows it), then the picture object hides and the
// entry unloads while the group is hidden. Shown again, the track bar does not draw, hit-test or
// collide with the freed picture.
TEST_F(PictureLife, HiddenGroupChildLetsAnUnloadedPictureGo)
{
    const int pic = UnloadablePicture(MakeStrip(1, 120, 20));
    auto* group = Add<TXQObjGroup>("Group");
    auto* track = Place<TXQObjTrackBar>(pic, "Track", 50, 50);
    group->AddToGroup(track);
    auto* shower = Place<TXQObjDraw>(pic, "Shower", 300, 300);
    auto* probe = Place<TXQObjDraw>(UnloadablePicture(MakeStrip(1, 20, 20)), "Probe", 60, 50);
    Play();
    Step();
    ASSERT_EQ(track->DibObject(), Scene.GetDibEntry(pic)->Dib());

    group->SetVisible(false);
    ASSERT_NE(Scene.GetDibEntry(pic)->Dib(), nullptr) << "the top-level object still shows it";
    shower->SetVisible(false);
    ASSERT_EQ(Scene.GetDibEntry(pic)->Dib(), nullptr);
    EXPECT_EQ(track->DibObject(), nullptr) << "the hidden child let the picture go";
    group->SetVisible(true);
    Step();
    Render();
    track->PtInObject(60, 55);
    track->IsCollidedWith(probe);
    probe->IsCollidedWith(track);
}

// A hidden star field whose stars show picture 0 rebuilds its field while the entry unloads (the
// scene tells every object to let the picture go, and the field builds itself anew from the
// entry, still loaded at that moment); shown again, no star draws the freed picture.
TEST_F(PictureLife, HiddenStarFieldLetsAnUnloadedPictureGo)
{
    const int pic = UnloadablePicture(MakeStrip(1, 8, 8));
    auto* stars = Add<TXQObjStars>("Stars");
    stars->SetPosition(100, 50);
    stars->SetUseImage(true);
    stars->SetImageList(QString::number(pic));
    stars->SetSize(400, 200);
    auto* shower = Place<TXQObjDraw>(pic, "Shower", 300, 300);
    Play();
    Step();
    ASSERT_GT(stars->StarCount(), 0);
    ASSERT_EQ(stars->Stars(0)->Dib(), Scene.GetDibEntry(pic)->Dib());

    const void* freed = Scene.GetDibEntry(pic)->Dib(); // compared only, never read
    stars->SetVisible(false);
    shower->SetVisible(false);
    ASSERT_EQ(Scene.GetDibEntry(pic)->Dib(), nullptr);
    for (int i = 0; i < stars->StarCount(); ++i) EXPECT_NE(stars->Stars(i)->Dib(), freed) << i;
    stars->SetVisible(true);
    Step(3);
    Render();
}

// A label given a picture of the library draws only its own text, and each drawing puts its own
// text picture back in its place. When the entry's picture is replaced or the entry goes before
// that, the old picture is freed and the label lets it go: it draws the same text, and is not
// given the new picture (a picture object on the entry is).
TEST_F(PictureLife, LabelLetsALibraryPictureGoWhenItsEntryChanges)
{
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "entry removed" : "entry replaced");
        TXQScene scene;
        scene.SetDibAttr(200, 100);
        const int pic = scene.AddDib(MakeStrip(1, 40, 40), QString());
        auto* label = new TXQObjLabel;
        label->SetParent(&scene);
        label->SetSize(120, 40);
        label->SetInfo(QStringLiteral("Ab"));
        scene.AddObject(label);
        label->SetID(int16_t(pic));
        scene.AssignDibToObject(label, pic);
        auto* shown = new TXQObjDraw;
        shown->SetParent(&scene);
        shown->SetID(int16_t(pic));
        scene.AssignDibToObject(shown, pic);
        shown->SetPosition(150, 0);
        scene.AddObject(shown);
        ASSERT_EQ(label->DibObject(), scene.GetDib(pic));
        const auto drawn = [label] {
            TXQDibContext ctx(200, 100, TCanvasQuality::HighQuality);
            label->Draw(&ctx);
            return ctx.Bitmap()->copy();
        };
        const QImage before = drawn();
        ASSERT_NE(before, QImage(before.size(), before.format()));
        EXPECT_EQ(label->DibObject(), label->TextPicture()) << "drawing puts its own text picture back";
        scene.AssignDibToObject(label, pic);
        ASSERT_EQ(label->DibObject(), scene.GetDib(pic));

        if (remove) scene.RemoveDib(pic);
        else scene.ReplaceDibEntry(pic, MakeStrip(1, 60, 60));
        EXPECT_EQ(label->DibObject(), nullptr);
        if (const TDibObject* now = scene.GetDib(pic)) {
            EXPECT_FALSE(label->UseDib(now));
        }
        EXPECT_EQ(shown->DibObject(), scene.GetDib(pic)) << "the picture kind takes the new one, or none";
        EXPECT_EQ(drawn(), before);
        EXPECT_EQ(label->DibObject(), label->TextPicture());
        EXPECT_EQ(label->AlphaAt(10, 10), 0) << "no hit test reads a picture";
    }
}

} // namespace pimoli::test
