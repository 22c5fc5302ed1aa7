// Groups: records inside records, the scene seeing only the group, forwarding of moves, scaling,
// steps, drawing and input to the children, insertion, ungrouping and the bounding rectangle.
#include "../motion/MotionTestUtil.h"
#include "../motion/SpriteFixture.h"
#include "core/Stream.h"
#include "objects/effects/Skew.h"
#include "scene/DibEntry.h"
#include "objects/widgets/Dialog.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/Scrollbox.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pimoli::test {
namespace {

std::vector<std::string>& Trace()
{
    static std::vector<std::string> lines;
    return lines;
}

// A child that writes down what reaches it; its style decides whether it counts as a picture kind.
class TTraceChild : public TXQObjBase {
public:
    explicit TTraceChild(uint8_t AStyle = 2) { FStyle = AStyle; }
    std::string N() const { return ObjName().toStdString(); }
    void Moved(float OldX, float OldY, float NewX, float NewY) override
    {
        Trace().push_back("move " + N() + " " + std::to_string(int(NewX - OldX)) + " " + std::to_string(int(NewY - OldY)));
        TXQObjBase::Moved(OldX, OldY, NewX, NewY);
    }
    void Action(TXQDibContext*) override { Trace().push_back("act " + N()); }
    void Draw(TXQDibContext*) override { Trace().push_back("draw " + N()); }
    bool MouseDown(float X, float Y) override
    {
        if (!QRectF(Fx, Fy, FWidth, FHeight).contains(X, Y)) return false;
        Trace().push_back("down " + N());
        return true;
    }
    bool MouseUp(float, float, TMouseGestureInfo*) override
    {
        Trace().push_back("up " + N());
        return true;
    }
    bool MouseWheel(int Delta, float, float) override
    {
        Trace().push_back("wheel " + N() + " " + std::to_string(Delta));
        return true;
    }
    void SizeChanged() override { Trace().push_back("size " + N() + " " + std::to_string(FWidth) + "x" + std::to_string(FHeight)); }
};

// The record of a kind no module has (type byte 202) whose body happens to read as a whole
// picture record: a reader that went on after the type byte would find a picture named "Ghost".
class TForeignRecord : public TXQObjBase {
public:
    TForeignRecord() { FStyle = 202; }
    bool Write(QIODevice& f) override
    {
        TXQObjDraw ghost;
        ghost.SetObjName(QStringLiteral("Ghost"));
        return WriteLE<int16_t>(f, -1) && WriteLE<uint8_t>(f, FStyle) && ghost.Write(f);
    }
};

std::vector<std::string> TakeTrace()
{
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}

class GroupScene : public SpriteScene {
protected:
    TTraceChild* Child(TXQObjGroup* G, const char* Name, float X, float Y, uint8_t Style = 2)
    {
        auto* c = new TTraceChild(Style);
        c->SetObjName(QString::fromUtf8(Name));
        c->SetParent(&Scene);
        c->Fx = X;
        c->Fy = Y;
        c->SetSize(20, 20);
        c->UpdateLocalRect();
        G->AddObject(c);
        return c;
    }
    TXQObjGroup* Group(const char* Name)
    {
        auto* g = new TXQObjGroup;
        g->SetObjName(QString::fromUtf8(Name));
        g->SetParent(&Scene);
        Scene.AddObject(g);
        return g;
    }
    // A group inside G.
    TXQObjGroup* Inner(TXQObjGroup* G, const char* Name = "Inner")
    {
        auto* inner = new TXQObjGroup;
        inner->SetObjName(QString::fromUtf8(Name));
        inner->SetParent(&Scene);
        G->AddObject(inner);
        return inner;
    }
    TXQObjDraw* Picture(TXQObjGroup* G, int Pic, const char* Name, float X, float Y)
    {
        auto* p = new TXQObjDraw;
        p->SetObjName(QString::fromUtf8(Name));
        p->SetParent(&Scene);
        p->SetID(int16_t(Pic));
        Scene.AssignDibToObject(p, Pic);
        p->SetPosition(X, Y);
        G->AddObject(p);
        return p;
    }
};

using Lines = std::vector<std::string>;

TEST_F(GroupScene, SceneSeesOnlyTheGroupAndItsRecordHoldsTheChildren)
{
    const int pic = SpriteScene::Picture(MakeStrip(1, 30, 20));
    TXQObjGroup* g = Group("Box");
    Picture(g, pic, "Red", 10, 10);
    Picture(g, pic, "Green", 50, 10);
    Picture(g, pic, "Blue", 90, 40);
    ASSERT_EQ(Scene.ObjectList()->Count(), 1);
    for (const char* name : {"Red", "Green", "Blue"})
        EXPECT_EQ(Scene.GetObjectName(QString::fromUtf8(name))->FGroup, g) << name;

    const QByteArray record = RecordOf(*g);
    // The child count sits right after the base record; each child record follows whole.
    QByteArray base;
    {
        QBuffer b(&base);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(g->TXQObjBase::Write(b));
    }
    ASSERT_GT(record.size(), base.size() + 2);
    EXPECT_EQ(record.left(base.size()), base);
    EXPECT_EQ(uint8_t(record[base.size()]), 3);
    EXPECT_EQ(uint8_t(record[base.size() + 1]), 0);
    EXPECT_EQ(record.mid(base.size() + 2, RecordOf(*g->Items(0)).size()), RecordOf(*g->Items(0)));

    // Through the whole scene file and back: the same record, children in the same order.
    const QByteArray file = [&] {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Scene.SaveToStream(b));
        return out;
    }();
    TXQScene back;
    QByteArray copy = file;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.LoadFromStream(in));
    ASSERT_EQ(back.ObjectList()->Count(), 1);
    auto* g2 = dynamic_cast<TXQObjGroup*>(back.ObjectList()->Items(0));
    ASSERT_TRUE(g2);
    ASSERT_EQ(g2->Count(), 3);
    EXPECT_EQ(g2->Items(2)->ObjName(), "Blue");
    EXPECT_EQ(g2->Items(1)->FGroup, g2);
    EXPECT_EQ(g2->Items(1)->Parent(), &back);
    EXPECT_EQ(RecordOf(*g2), record);
}

TEST_F(GroupScene, NestedGroupRoundTripAndUnknownChildStopsTheRecord)
{
    TXQObjGroup* outer = Group("Outer");
    TXQObjGroup* inner = Inner(outer);
    const int pic = SpriteScene::Picture(MakeStrip(1, 10, 10));
    Picture(inner, pic, "Deep", 5, 5);
    const QByteArray record = RecordOf(*outer);

    QByteArray bytes = record;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> back = Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(RecordOf(*back), record);
    EXPECT_EQ(back->ObjOfName("deep")->ObjName(), "Deep");

    // A child of a kind no module has: no length tells where its record ends, so the group ends
    // there, made, and tells the reader that the stream is foreign from there on.
    QByteArray foreign = RecordOf(*inner);
    const int countAt = int(RecordOf(*inner).size()) - int(RecordOf(*inner->Items(0)).size()) - 2;
    foreign.truncate(countAt + 2);
    foreign.append(char(0xFF)).append(char(0xFF)).append(char(202));
    QBuffer bad(&foreign);
    bad.open(QIODevice::ReadOnly);
    std::unique_ptr<TXQObjBase> stopped = Scene.ReadAnObject(bad, TXQScene::SceneVersion9, 1);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->ObjectList()->Count(), 0);
    EXPECT_TRUE(Scene.ForeignRecordMet());
    // Cut short inside the child: the group fails.
    QByteArray cut = record.left(record.size() - 1);
    QBuffer shortIn(&cut);
    shortIn.open(QIODevice::ReadOnly);
    EXPECT_FALSE(Scene.ReadAnObject(shortIn, TXQScene::SceneVersion9, 1));
    EXPECT_FALSE(Scene.ForeignRecordMet());
}

TEST_F(GroupScene, CopiesCloneChildrenUnderDuplicateNames)
{
    const int pic = SpriteScene::Picture(MakeStrip(1, 10, 10));
    TXQObjGroup* g = Group("G");
    Picture(g, pic, "Star", 0, 0);
    Picture(g, pic, "Moon_7", 20, 0);
    TXQObjBase* copy = Scene.NewFrom(g);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Scene.ObjectList()->Count(), 2);
    auto* cg = dynamic_cast<TXQObjGroup*>(copy);
    ASSERT_TRUE(cg);
    ASSERT_EQ(cg->Count(), 2);
    EXPECT_EQ(cg->Items(0)->ObjName(), "Star_01");
    EXPECT_EQ(cg->Items(1)->ObjName(), "Moon_01");
    EXPECT_EQ(cg->Items(0)->FGroup, cg);
    EXPECT_NE(cg->Items(0), g->Items(0));
    EXPECT_EQ(cg->Items(1)->XPos(), 20);
}

// Copies made inside a group and copies of the group with its children all count towards the
// scene's bound: the scene never holds more than MaxCopiedSceneObjects through NewFrom.
TEST_F(GroupScene, CopiesInsideGroupsAndOfGroupsStopAtTheSceneBound)
{
    const int pic = SpriteScene::Picture(MakeStrip(1, 10, 10));
    TXQObjGroup* g = Group("G");
    TXQObjDraw* star = Picture(g, pic, "Star", 0, 0);
    const auto objects = [this] {
        int n = 0;
        auto count = [&n](auto& self, const TXQObjList* List) -> void {
            for (const TXQObjBase* o : *List) {
                ++n;
                if (o->ObjectList()) self(self, o->ObjectList());
            }
        };
        count(count, Scene.ObjectList());
        return n;
    };
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(Scene.NewFrom(star));
    int groups = 0;
    while (Scene.NewFrom(g)) ++groups;
    EXPECT_EQ(groups, 2); // each copy brings 301 children
    EXPECT_LE(objects(), MaxCopiedSceneObjects);
    while (Scene.NewFrom(star)) {}
    EXPECT_EQ(objects(), MaxCopiedSceneObjects);
    EXPECT_EQ(Scene.CurrentObj, nullptr);
}

TEST_F(GroupScene, ForwardsMovesStepsDrawingAndInputInOrder)
{
    TXQObjGroup* g = Group("G");
    TTraceChild* a = Child(g, "A", 10, 10);
    TTraceChild* b = Child(g, "B", 20, 10); // overlaps A, above it
    TTraceChild* c = Child(g, "C", 100, 100);
    c->SetVisible(false);
    Play();
    EXPECT_EQ(g->XPos(), 10);
    EXPECT_EQ(g->Width(), 110);
    TakeTrace();

    g->SetXPos(15);
    Step();
    Render();
    Scene.MouseDown(25, 15); // over A and B: the upper one takes it
    Scene.MouseUp(25, 15, nullptr);
    Scene.MouseWheel(-1, 25, 15);
    EXPECT_EQ(TakeTrace(), (Lines{"move A 5 0", "move B 5 0", "move C 5 0", "act A", "act B", "draw A", "draw B",
                                  "down B", "up B", "wheel B -1"}));
    EXPECT_EQ(a->XPos(), 15);
    EXPECT_EQ(b->XPos(), 25);

    // An inactive child gets releases, not presses; hiding the group keeps the children's flags.
    b->SetActive(false);
    Scene.MouseDown(25, 15);
    Scene.MouseUp(25, 15, nullptr);
    EXPECT_EQ(TakeTrace(), (Lines{"down A", "up B"}));
    g->SetVisible(false);
    Step();
    Render();
    EXPECT_TRUE(TakeTrace().empty());
    g->SetVisible(true);
    EXPECT_TRUE(a->Visible());
    EXPECT_FALSE(c->Visible());

    g->ScaleObject(2);
    EXPECT_EQ(TakeTrace(), (Lines{"size A 40x20", "size A 40x40", "size B 40x20", "size B 40x40", "size C 40x20",
                                  "size C 40x40"}));
    EXPECT_EQ(a->XPos(), 30);
    EXPECT_EQ(c->YPos(), 200);
}

TEST_F(GroupScene, InsertingNextToChildrenAndUngrouping)
{
    TXQObjGroup* g = Group("G");
    TTraceChild* a = Child(g, "A", 0, 0);
    TTraceChild* b = Child(g, "B", 0, 0);
    auto name = [](TXQObjBase* o) { return o->ObjName().toStdString(); };
    auto order = [&] {
        std::string s;
        for (int i = 0; i < g->Count(); ++i) s += name(g->Items(i)) + std::to_string(g->Items(i)->ObjIndex());
        return s;
    };
    struct Case {
        const char* Name;
        TXQObjBase* After;
        std::string Want;
    };
    TTraceChild stranger;
    const std::vector<Case> cases = {
        {"X", a, "A1X2B3"},
        {"Y", b, "A1X2B3Y4"},
        {"Z", nullptr, "A1X2B3Y4Z5"},
        {"W", &stranger, "A1X2B3Y4Z5W6"}, // not a child: appended, not lost
    };
    for (const Case& c : cases) {
        auto* o = new TTraceChild;
        o->SetObjName(c.Name);
        o->SetParent(&Scene);
        g->InsertObjectAt(c.After, o);
        EXPECT_EQ(o->FGroup, g) << c.Name;
        EXPECT_EQ(order(), c.Want) << c.Name;
    }

    // Ungrouping a top-level group at scene index 1: the children take its place, in order.
    auto* first = new TTraceChild;
    first->SetObjName("First");
    Scene.ObjectList()->Insert(0, first);
    g->UnGroup();
    std::string scene;
    for (TXQObjBase* o : *Scene.ObjectList()) scene += name(o) + " ";
    EXPECT_EQ(scene, "First A X B Y Z W G ");
    EXPECT_EQ(g->Count(), 0);
    EXPECT_EQ(a->FGroup, nullptr);

    // AddToGroup takes an object out of the scene list without freeing it.
    g->AddToGroup(b);
    EXPECT_EQ(b->FGroup, g);
    EXPECT_FALSE(Scene.ObjectList()->Contains(b));
    EXPECT_EQ(g->Items(0), b);
}

TEST_F(GroupScene, BoundingRectangleCountsOnlyPictureKinds)
{
    struct Case {
        const char* What;
        std::vector<std::pair<uint8_t, QPointF>> Children;
        QRectF Want;
    };
    const std::vector<Case> cases = {
        {"two pictures", {{1, {10, 10}}, {2, {40, 30}}}, QRectF(10, 10, 50, 40)},
        {"labels only", {{30, {10, 10}}, {30, {40, 30}}}, QRectF(0, 0, 0, 0)},
        {"picture and label", {{12, {5, 5}}, {30, {100, 100}}}, QRectF(5, 5, 20, 20)},
        {"scroll bar counts", {{33, {0, 0}}, {1, {50, 0}}}, QRectF(0, 0, 70, 20)},
    };
    for (const Case& c : cases) {
        TXQObjGroup g;
        g.SetParent(&Scene);
        int n = 0;
        for (const auto& [style, at] : c.Children) {
            auto* ch = new TTraceChild(style);
            ch->SetObjName(QString::number(++n));
            ch->Fx = float(at.x());
            ch->Fy = float(at.y());
            ch->SetSize(20, 20);
            g.AddObject(ch);
        }
        EXPECT_EQ(g.GetBoundingRect(), c.Want) << c.What;
    }

    // A group of labels sits at (0, 0) after play starts; moving it moves the labels. A child group
    // does not widen its parent.
    TXQObjGroup* g = Group("Labels");
    TTraceChild* l = Child(g, "L", 40, 40, 30);
    auto* inner = new TXQObjGroup;
    inner->SetParent(&Scene);
    Child(inner, "P", 300, 300);
    g->AddObject(inner);
    Play();
    EXPECT_EQ(g->XPos(), 0);
    EXPECT_EQ(g->YPos(), 0);
    g->SetXPos(10);
    EXPECT_EQ(l->XPos(), 50);
    EXPECT_EQ(g->GetBoundingRect(), QRectF(0, 0, 0, 0));
}

TEST_F(GroupScene, DrawGroupPlacesTheBoundingCornerAndRestoresChildren)
{
    const int pic = SpriteScene::Picture(MakeStrip(1, 10, 10));
    TXQObjGroup* g = Group("G");
    TXQObjDraw* p = Picture(g, pic, "P", 100, 50);
    TXQObjDraw* q = Picture(g, pic, "Q", 110, 60);
    q->SetVisible(false);
    TXQDibContext ctx(40, 40);
    ctx.Clear();
    ctx.BeginScene();
    g->DrawGroup(&ctx, 5, 5);
    ctx.EndScene();
    const QImage& img = *ctx.Bitmap();
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 255);
    EXPECT_EQ(qAlpha(img.pixel(24, 24)), 255) << "hidden children are drawn too";
    EXPECT_EQ(qAlpha(img.pixel(4, 4)), 0);
    EXPECT_EQ(p->XPos(), 100);
    EXPECT_FALSE(q->Visible());
}


// A skew object (type 41) in a group or a scroll box, on a picture entry that loads when used:
// hiding the container cleans its children and the entry lets the picture go, and so does the
// skew; shown again, it takes the picture back by index and draws as before.
TEST(ContainerPictures, AHiddenContainersSkewChildLetsItsPictureGoAndTakesItBack)
{
    RegisterSceneObjectKinds();
    for (const uint8_t kind : {ObjStyle::Group, ObjStyle::Scrollbox}) {
        SCOPED_TRACE(int(kind));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("skew.gmf"));
        {
            TXQScene maker;
            maker.SetDibAttr(40, 20);
            auto stored = std::make_unique<TDibEntry>();
            auto dib = std::make_unique<TDibObject>(true);
            auto* image = new QImage(6, 4, QImage::Format_ARGB32_Premultiplied);
            image->fill(0xFFFF0000);
            dib->AssignBitmap(image, true);
            stored->SetDib(std::move(dib));
            stored->Filename = QStringLiteral("red");
            stored->LoadWhenUsed = true;
            const int pic = maker.AddDibEntry(std::move(stored));
            std::unique_ptr<TXQObjGroup> box;
            if (kind == ObjStyle::Group)
                box = std::make_unique<TXQObjGroup>();
            else
                box = std::make_unique<TXQObjScrollbox>();
            box->SetParent(&maker);
            box->SetObjName(QStringLiteral("Box"));
            box->SetSize(30, 16);
            auto* skew = new TXQObjSkew;
            skew->SetParent(&maker);
            skew->SetObjName(QStringLiteral("Skew"));
            skew->SetID(int16_t(pic));
            skew->SetDibObject(maker.GetDib(pic));
            skew->SetPosition(4, 4);
            skew->SetActive(false);
            box->AddObject(skew);
            maker.AddObject(box.release());
            ASSERT_TRUE(maker.SaveToFile(file));
        }
        TXQScene scene;
        ASSERT_TRUE(scene.LoadFromFile(file));
        scene.SetViewSize(40, 20);
        scene.SetSceneReady(true);
        scene.SetPlaying(true);
        scene.BeforePlay();
        TXQObjBase* box = scene.GetObjectName(QStringLiteral("Box"));
        ASSERT_TRUE(box && box->ObjectList() && box->ObjectList()->Count() == 1);
        TXQObjBase* skew = box->ObjectList()->Items(0);
        ASSERT_EQ(skew->Style(), TXQObjSkew::SkewStyle);
        TDibEntry* entry = scene.GetDibEntry(skew->ID());
        ASSERT_TRUE(entry && entry->LoadWhenUsed);

        TXQDibContext ctx(40, 20);
        const auto frame = [&] {
            scene.DoAction(&ctx);
            ctx.Clear();
            scene.DoDraw(&ctx);
            return ctx.Bitmap()->copy();
        };
        const QImage before = frame();
        ASSERT_TRUE(skew->DibObject());
        int red = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) red += before.pixel(x, y) == 0xFFFF0000;
        EXPECT_EQ(red, 24) << "the whole picture is drawn";

        box->SetVisible(false);
        EXPECT_EQ(entry->Dib(), nullptr) << "the entry let the picture go";
        EXPECT_EQ(skew->DibObject(), nullptr) << "and the skew holds no freed picture";

        box->SetVisible(true);
        EXPECT_EQ(frame(), before);
        EXPECT_TRUE(entry->Dib());
        EXPECT_EQ(skew->DibObject(), entry->Dib());
    }
}

// A scene file A, G, C whose container G holds X, then (nested or not) a child of a kind no module
// has, then W: the scene keeps A and G with what G read before the foreign record; nothing after
// that record can be found.
TEST_F(GroupScene, AForeignChildEndsTheReadingButKeepsWhatCameBefore)
{
    struct Case {
        const char* What;
        bool Scrollbox, Nested;
        const char* Children; // of G, as read back
    };
    const Case cases[] = {
        {"group", false, false, "X"},
        {"scroll box", true, false, "X"},
        {"group in a group", false, true, "X Inner(Y)"},
        {"group in a scroll box", true, true, "X Inner(Y)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQScene src;
        src.SetDibAttr(200, 100);
        const int pic = src.AddDib(MakeStrip(1, 10, 10), QString());
        const auto picture = [&](TXQObjGroup* G, const char* Name) {
            auto* p = new TXQObjDraw;
            p->SetObjName(QString::fromUtf8(Name));
            p->SetParent(&src);
            p->SetID(int16_t(pic));
            src.AssignDibToObject(p, pic);
            if (G)
                G->AddObject(p);
            else
                src.AddObject(p);
        };
        const auto container = [&](bool Box, const char* Name) {
            TXQObjGroup* g = Box ? new TXQObjScrollbox : new TXQObjGroup;
            g->SetObjName(QString::fromUtf8(Name));
            g->SetParent(&src);
            return g;
        };
        picture(nullptr, "A");
        TXQObjGroup* g = container(c.Scrollbox, "G");
        src.AddObject(g);
        picture(g, "X");
        TXQObjGroup* holder = g;
        if (c.Nested) {
            holder = container(false, "Inner");
            g->AddObject(holder);
            picture(holder, "Y");
        }
        auto* foreign = new TForeignRecord;
        foreign->SetParent(&src);
        holder->AddObject(foreign);
        picture(holder, "Z");
        picture(g, "W");
        picture(nullptr, "C");

        // The scene file, the same file imported into an empty scene, and the object block.
        const QByteArray file = SceneBytes(src);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("foreign.scn"));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        }
        QByteArray block;
        {
            QBuffer out(&block);
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(src.SaveObjectsTo(out));
        }
        const std::function<bool(TXQScene&)> readers[] = {
            [&](TXQScene& S) { return LoadScene(S, file); },
            [&](TXQScene& S) { return S.ImportFromFile(path); },
            [&](TXQScene& S) {
                QBuffer in(&block);
                in.open(QIODevice::ReadOnly);
                return S.LoadObjectsFrom(in);
            },
        };
        for (const auto& read : readers) {
            TXQScene back;
            ASSERT_TRUE(read(back));
            ASSERT_EQ(back.ObjectList()->Count(), 2);
            EXPECT_EQ(back.ObjectList()->Items(0)->ObjName(), "A");
            TXQObjBase* g2 = back.ObjectList()->Items(1);
            ASSERT_EQ(g2->ObjName(), "G");
            EXPECT_EQ(g2->Style(), c.Scrollbox ? TXQObjScrollbox::ScrollboxStyle : TXQObjGroup::GroupStyle);
            const auto names = [&back](const auto& self, const TXQObjList& List) -> std::string {
                std::string out;
                for (const TXQObjBase* child : List) {
                    if (!out.empty()) out += ' ';
                    out += child->ObjName().toStdString();
                    if (const TXQObjList* inner = child->ObjectList()) out += "(" + self(self, *inner) + ")";
                    EXPECT_EQ(child->Parent(), &back);
                }
                return out;
            };
            EXPECT_EQ(names(names, *g2->ObjectList()), c.Children);
            EXPECT_EQ(g2->ObjectList()->Items(0)->FGroup, g2);
            EXPECT_FALSE(back.GetObjectName("C"));
            EXPECT_FALSE(back.GetObjectName("Ghost"));
        }
    }
}

// A foreign record three containers deep (group, scroll box, group) imported twice into a playing
// scene, the containers deleted from the inside out, then a clean object block read in their place.
TEST_F(GroupScene, AForeignRecordDeepInsideImportedTwiceThenDeleted)
{
    TXQScene src;
    src.SetDibAttr(200, 100);
    const int pic = src.AddDib(MakeStrip(1, 10, 10), QString());
    const auto add = [&](TXQObjGroup* G, TXQObjBase* Obj, const char* Name) {
        Obj->SetObjName(QString::fromUtf8(Name));
        Obj->SetParent(&src);
        if (auto* p = dynamic_cast<TXQObjDraw*>(Obj)) {
            p->SetID(int16_t(pic));
            src.AssignDibToObject(p, pic);
        }
        if (G)
            G->AddObject(Obj);
        else
            src.AddObject(Obj);
        return dynamic_cast<TXQObjGroup*>(Obj);
    };
    add(nullptr, new TXQObjDraw, "A");
    TXQObjGroup* g = add(nullptr, new TXQObjGroup, "G");
    add(g, new TXQObjDraw, "X");
    TXQObjGroup* box = add(g, new TXQObjScrollbox, "B");
    add(box, new TXQObjDraw, "Y");
    TXQObjGroup* inner = add(box, new TXQObjGroup, "I");
    add(inner, new TXQObjDraw, "Z");
    auto* foreign = new TForeignRecord;
    foreign->SetParent(&src);
    inner->AddObject(foreign);
    add(inner, new TXQObjDraw, "Q");
    add(box, new TXQObjDraw, "R");
    add(g, new TXQObjDraw, "S");
    add(nullptr, new TXQObjDraw, "C");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("deep.scn"));
    {
        const QByteArray file = SceneBytes(src);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    }
    const auto names = [](const auto& self, const TXQObjList& List) -> std::string {
        std::string out;
        for (const TXQObjBase* child : List) {
            if (!out.empty()) out += ' ';
            out += child->ObjName().toStdString();
            if (const TXQObjList* kids = child->ObjectList()) out += "(" + self(self, *kids) + ")";
        }
        return out;
    };

    Play();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(Scene.ImportFromFile(path));
        EXPECT_TRUE(Scene.ForeignRecordMet());
        EXPECT_EQ(names(names, *Scene.ObjectList()), "A G(X B(Y I(Z)))");
        Step();
    }
    // Deleted from the inside out while playing, each container going with what it holds.
    for (const char* n : {"I", "B", "G"}) {
        SCOPED_TRACE(n);
        TXQObjBase* obj = Scene.GetObjectName(QString::fromUtf8(n));
        ASSERT_TRUE(obj);
        Scene.DeleteThis(obj);
        Step();
        EXPECT_FALSE(Scene.GetObjectName(QString::fromUtf8(n)));
    }
    EXPECT_EQ(names(names, *Scene.ObjectList()), "A");

    // A clean block read next is read whole: nothing of the foreign record is left to end it.
    TXQScene clean;
    clean.SetDibAttr(200, 100);
    auto* k = new TXQObjGroup;
    k->SetObjName(QStringLiteral("K"));
    k->SetParent(&clean);
    clean.AddObject(k);
    for (const char* n : {"K1", "K2"}) {
        auto* d = new TXQObjDraw;
        d->SetObjName(QString::fromUtf8(n));
        d->SetParent(&clean);
        k->AddObject(d);
    }
    auto* tail = new TXQObjDraw;
    tail->SetObjName(QStringLiteral("T"));
    tail->SetParent(&clean);
    clean.AddObject(tail);
    QByteArray block;
    {
        QBuffer out(&block);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(clean.SaveObjectsTo(out));
    }
    QBuffer in(&block);
    in.open(QIODevice::ReadOnly);
    EXPECT_TRUE(Scene.LoadObjectsFrom(in));
    EXPECT_FALSE(Scene.ForeignRecordMet());
    EXPECT_EQ(names(names, *Scene.ObjectList()), "K(K1 K2) T");
    Step();
}

// Freeing the scene runs every object's BeforeFree once: a child of a group or a scroll box, at
// any depth, raises its OnDeleted once.
TEST_F(GroupScene, FreeingTheSceneRunsEachChildsBeforeFreeOnce)
{
    std::map<std::string, int> deleted;
    {
        TXQScene scene;
        scene.SetDibAttr(200, 100);
        const int pic = scene.AddDib(MakeStrip(1, 10, 10), QString());
        const auto watch = [&](TXQObjBase* Obj, const char* Name) {
            Obj->SetObjName(QString::fromUtf8(Name));
            Obj->SetParent(&scene);
            Obj->SetOnDeleted([&deleted, Name](TObject*) { ++deleted[Name]; });
            return Obj;
        };
        const auto picture = [&](TXQObjGroup* G, const char* Name) {
            auto* p = static_cast<TXQObjDraw*>(watch(new TXQObjDraw, Name));
            p->SetID(int16_t(pic));
            scene.AssignDibToObject(p, pic);
            G->AddObject(p);
        };
        auto* group = static_cast<TXQObjGroup*>(watch(new TXQObjGroup, "Group"));
        scene.AddObject(group);
        picture(group, "InGroup");
        auto* inner = static_cast<TXQObjGroup*>(watch(new TXQObjGroup, "Inner"));
        group->AddObject(inner);
        picture(inner, "InInner");
        auto* box = static_cast<TXQObjGroup*>(watch(new TXQObjScrollbox, "Box"));
        scene.AddObject(box);
        picture(box, "InBox");
        auto* label = static_cast<TXQObjBase*>(watch(new TXQObjLabel, "Label"));
        box->AddObject(static_cast<TXQObjLabel*>(label));
    }
    const std::map<std::string, int> once = {{"Box", 1},     {"Group", 1}, {"InBox", 1}, {"InGroup", 1},
                                             {"InInner", 1}, {"Inner", 1}, {"Label", 1}};
    EXPECT_EQ(deleted, once);
}

// Deleting a group with marked objects inside it, from a script and from a macro in a child's own
// event that steps the scene while it runs: each object of the tree raises its OnDeleted once.
TEST_F(GroupScene, DeletingAGroupRunsEachBeforeFreeOnce)
{
    struct TStepPlayer : TXQPlayerAbstract {
        TXQScene* Scene = nullptr;
        void ProcessLoop() override { Scene->DoAction(nullptr); }
    };
    struct TCase {
        const char* Script;    // run by the scene, or by InGroup's own event
        bool InChildsOwnEvent;
    };
    const TCase cases[] = {
        {"Bury G|Bury Inner|Bury Box|Bury InBox", false},
        {"Bury InInner|Bury G|Bury InBox|Bury Box|Bury Label", false},
        {"Bury THIS|Bury Inner|Bury G|Bury Label|Bury Box|ProcessLoop", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        std::map<std::string, int> deleted;
        TXQScene scene;
        scene.SetDibAttr(200, 100);
        const int pic = scene.AddDib(MakeStrip(1, 10, 10), QString());
        const auto watch = [&](TXQObjBase* Obj, const char* Name, TXQObjGroup* G) {
            Obj->SetObjName(QString::fromUtf8(Name));
            Obj->SetParent(&scene);
            Obj->SetOnDeleted([&deleted, Name](TObject*) { ++deleted[Name]; });
            if (G) G->AddObject(Obj);
            else scene.AddObject(Obj);
            return Obj;
        };
        const auto picture = [&](TXQObjGroup* G, const char* Name) {
            auto* p = new TXQObjDraw;
            p->SetID(int16_t(pic));
            scene.AssignDibToObject(p, pic);
            return watch(p, Name, G);
        };
        auto* g = static_cast<TXQObjGroup*>(watch(new TXQObjGroup, "G", nullptr));
        TXQObjBase* inGroup = picture(g, "InGroup");
        auto* inner = static_cast<TXQObjGroup*>(watch(new TXQObjGroup, "Inner", g));
        picture(inner, "InInner");
        auto* box = static_cast<TXQObjGroup*>(watch(new TXQObjScrollbox, "Box", nullptr));
        picture(box, "InBox");
        watch(new TXQObjLabel, "Label", box);
        scene.SetSceneReady(true);
        scene.SetPlaying(true);

        TStepPlayer player;
        player.Scene = &scene;
        scene.SetPlayer(&player);
        if (c.InChildsOwnEvent) {
            inGroup->macroOnClick = ParseMacroText(QString::fromUtf8(c.Script).replace(u'|', u'\n'));
            AnalyzeMacroList(&scene, inGroup, inGroup->macroOnClick.get());
            inGroup->macroOnClick->Execute(inGroup, 1);
        } else {
            RunMacroText(&scene, nullptr, QString::fromUtf8(c.Script).replace(u'|', u'\n'));
        }
        scene.DoAction(nullptr);
        scene.SetPlayer(nullptr);
        EXPECT_EQ(scene.ObjectList()->Count(), 0);
        const std::map<std::string, int> once = {{"Box", 1},     {"G", 1},     {"InBox", 1}, {"InGroup", 1},
                                                 {"InInner", 1}, {"Inner", 1}, {"Label", 1}};
        EXPECT_EQ(deleted, once);
    }
}

// Picture bookkeeping through a group: renumbering after a library entry goes, a replaced entry,
// the use test and the clean-up reach the children the kinds name, nested groups included.
TEST_F(GroupScene, ASkewChildFollowsItsPictureWhenAnEntryBeforeItGoes)
{
    for (const uint8_t kind : {ObjStyle::Group, ObjStyle::Scrollbox}) {
        SCOPED_TRACE(int(kind));
        const int first = SpriteScene::Picture(MakeStrip(1, 10, 10));
        const int second = SpriteScene::Picture(MakeStrip(1, 14, 12));
        TXQObjGroup* box = kind == ObjStyle::Group ? new TXQObjGroup : new TXQObjScrollbox;
        box->SetObjName(QStringLiteral("Box"));
        box->SetParent(&Scene);
        Scene.AddObject(box);
        auto* skew = new TXQObjSkew;
        skew->SetParent(&Scene);
        skew->SetObjName(QStringLiteral("Skew"));
        skew->SetID(int16_t(second));
        Scene.AssignDibToObject(skew, second);
        box->AddObject(skew);
        TDibObject* shown = Scene.GetDib(second);
        ASSERT_EQ(skew->DibObject(), shown);

        Scene.RemoveDib(first);
        EXPECT_EQ(skew->ID(), second - 1) << "the skew names its picture by its new index";
        EXPECT_EQ(Scene.GetDib(skew->ID()), shown);
        Reset();
    }
}

TEST_F(GroupScene, PictureBookkeepingReachesTheChildrenItNames)
{
    const int first = SpriteScene::Picture(MakeStrip(1, 10, 10));
    const int second = SpriteScene::Picture(MakeStrip(1, 14, 12));
    TXQObjGroup* g = Group("G");
    TXQObjDraw* pic = Picture(g, second, "Pic", 0, 0);
    TXQObjGroup* inner = Inner(g);
    TXQObjDraw* deep = Picture(inner, second, "Deep", 30, 0);
    // A label holding the picture is not a kind the group renumbers or gives new pictures.
    auto* label = new TXQObjLabel;
    label->SetParent(&Scene);
    label->SetID(int16_t(second));
    Scene.AssignDibToObject(label, second);
    g->AddObject(label);
    TDibObject* shown = Scene.GetDib(second);

    EXPECT_TRUE(g->UseDib(shown));
    EXPECT_FALSE(g->UseDib(Scene.GetDib(first)));
    EXPECT_TRUE(inner->UseDib(shown));

    // ValidateID: the first entry goes; the picture kinds follow their picture to index 0.
    Scene.RemoveDib(first);
    EXPECT_EQ(pic->ID(), 0);
    EXPECT_EQ(deep->ID(), 0);
    EXPECT_EQ(label->ID(), second) << "a label is not renumbered";

    // ValidateDibID: the entry gets a new picture; the picture kinds take it and its size. The
    // label, now naming the entry without holding a picture, is not given it.
    label->SetDibObject(nullptr);
    label->SetID(0);
    const int labelWidth = label->Width();
    Scene.ReplaceDibEntry(0, MakeStrip(1, 20, 16));
    TDibObject* replaced = Scene.GetDib(0);
    ASSERT_NE(replaced, nullptr);
    for (TXQObjDraw* p : {pic, deep}) {
        EXPECT_EQ(p->DibObject(), replaced) << p->ObjName().toStdString();
        EXPECT_EQ(p->Width(), 20);
        EXPECT_EQ(p->Height(), 16);
    }
    EXPECT_EQ(label->DibObject(), nullptr);
    EXPECT_EQ(label->Width(), labelWidth);
    EXPECT_TRUE(g->UseDib(replaced));

    // Clean: every child, nested ones too, lets its picture go (the entry, loaded when used,
    // is unloaded once nobody shows it) and a dialog child becomes inactive.
    const int third = SpriteScene::Picture(MakeStrip(1, 8, 8));
    TDibEntry* entry = Scene.GetDibEntry(third);
    ASSERT_TRUE(entry && entry->Dib());
    entry->LoadWhenUsed = true;
    TXQObjGroup* h = Group("H");
    TXQObjGroup* holder = Inner(h);
    TXQObjDraw* alone = Picture(holder, third, "Alone", 0, 0);
    auto* dialog = new TXQObjDialog;
    dialog->SetParent(&Scene);
    dialog->AddAction(-1, QString(), QString());
    h->AddObject(dialog);
    dialog->SetActive(true);
    ASSERT_TRUE(dialog->Active());
    h->Clean();
    EXPECT_FALSE(dialog->Active());
    EXPECT_EQ(entry->Dib(), nullptr);
    EXPECT_EQ(alone->DibObject(), nullptr);
}

// A child's draw macro deletes or moves children or the group and runs a frame at once: the
// group and the scene draw what is still there, each once, in the order the frame began with.
TEST_F(GroupScene, DrawMacrosThatDeleteOrMoveChildrenOrTheGroupMidFrame)
{
    struct TStepPlayer : TXQPlayerAbstract {
        TXQScene* Scene = nullptr;
        void ProcessLoop() override { Scene->DoAction(nullptr); }
    };
    struct TCase {
        const char* Script; // A's OnDraw; A, B and C in G, then T at the top
        Lines Drawn;        // the first frame
        Lines Next;         // the frame after
    };
    const TCase cases[] = {
        {"Bury THIS|ProcessLoop", {"draw A", "draw B", "draw C", "draw T"}, {"draw B", "draw C", "draw T"}},
        {"Bury B|ProcessLoop", {"draw A", "draw C", "draw T"}, {"draw A", "draw C", "draw T"}},
        {"Bury G|ProcessLoop", {"draw A", "draw T"}, {"draw T"}},
        {"MoveFront THIS|ProcessLoop", {"draw A", "draw B", "draw C", "draw T"}, {"draw B", "draw C", "draw A", "draw T"}},
        {"MoveFront G|ProcessLoop", {"draw A", "draw B", "draw C", "draw T"}, {"draw T", "draw A", "draw B", "draw C"}},
    };
    TStepPlayer player;
    player.Scene = &Scene;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        TXQObjGroup* g = Group("G");
        TTraceChild* a = Child(g, "A", 10, 10);
        Child(g, "B", 40, 10);
        Child(g, "C", 70, 10);
        auto* t = new TTraceChild;
        t->SetObjName(QStringLiteral("T"));
        t->SetParent(&Scene);
        Scene.AddObject(t);
        t->SetSize(20, 20);
        t->SetPosition(100, 100);
        t->UpdateLocalRect();
        a->macroOnDraw = ParseMacroText(QString::fromUtf8(c.Script).replace(u'|', u'\n'));
        Scene.SetPlayer(&player);
        Play();
        const auto drawn = [] {
            Lines out;
            for (const std::string& line : TakeTrace())
                if (line.rfind("draw ", 0) == 0) out.push_back(line);
            return out;
        };
        TakeTrace();
        Render();
        EXPECT_EQ(drawn(), c.Drawn);
        if (Scene.ObjectAlive(a)) a->macroOnDraw.reset();
        Step();
        TakeTrace();
        Render();
        EXPECT_EQ(drawn(), c.Next);
        Scene.SetPlayer(nullptr);
        Reset();
    }
}

} // namespace
} // namespace pimoli::test
