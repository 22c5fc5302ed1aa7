// Scene object base: defaults, state setters, the picture reference, names and parent links,
// copies, destruction and the scene values the event runners set.
#include "scene/ObjBase.h"

#include "core/DataStringList.h"
#include "core/XQDibObj.h"
#include "scene/Animator.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

using namespace pimoli;

namespace {

// Counts size notifications, adds a field and two custom macros of its own, and opens protected
// members to the tests. Extra and the custom macros show what a derived class has to bring to a
// copy.
class TTestObj : public TXQObjBase {
public:
    explicit TTestObj(uint8_t AStyle = 12) { FStyle = AStyle; }
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TTestObj>(FStyle); }
    void SizeChanged() override { ++SizeChanges; }
    // The base part is copied first, then the own field. The cast is unchecked, so AObj has to be
    // a TTestObj.
    void CopyFrom(const TXQObjBase* AObj) override
    {
        TXQObjBase::CopyFrom(AObj);
        Extra = static_cast<const TTestObj*>(AObj)->Extra;
    }
    uint16_t GetCustomMacroCount() const override { return 2; }
    TMacroList* GetCustomMacroIndex(int idx) const override
    {
        return idx >= 1 && idx <= 2 ? Custom[idx - 1].get() : nullptr;
    }
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override
    {
        if (idx < 1 || idx > 2) return false;
        Custom[idx - 1] = std::move(macro);
        return true;
    }
    void StoreTagString(const QString& Text) { SetValue(438, 0, Text, nullptr); }
    // Sets the flag directly because MouseDown takes no press while IgnoreClick is set, as it is
    // in a new object.
    void Press() { FLeftDown = true; }
    void Wheel(float X, float Y, int Delta) { DoMouseWheel(X, Y, Delta); }
    void Swipe(float X, float Y, TMouseGestureInfo* Info) { DoSwipe(X, Y, Info); }

    int SizeChanges = 0;
    int Extra = 0;
    std::unique_ptr<TMacroList> Custom[2];
};

std::unique_ptr<TMacroList> Macro(const char* Text) { return ParseMacroText(QString::fromUtf8(Text), false); }

std::unique_ptr<TDibObject> Picture(int W, int H)
{
    auto dib = std::make_unique<TDibObject>(true);
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::red);
    dib->AssignBitmap(image, true);
    return dib;
}

// The scene frees the object, so a test must not delete the returned pointer or use it after the
// scene is gone. No parent name is set, so the object starts outside any Children list.
TTestObj* AddTo(TXQScene& Scene, const char* Name)
{
    auto* obj = new TTestObj;
    obj->SetObjName(QString::fromUtf8(Name));
    Scene.AddObject(obj);
    obj->SetParent(&Scene);
    return obj;
}

} // namespace

TEST(ObjBaseState, FreshObject)
{
    TTestObj obj;
    EXPECT_EQ(obj.ObjName(), QStringLiteral("Noname"));
    EXPECT_EQ(obj.ID(), -1);
    EXPECT_TRUE(obj.Visible());
    EXPECT_TRUE(obj.Active());
    EXPECT_TRUE(obj.IgnoreClick());
    EXPECT_FALSE(obj.MouseDown(0, 0)) << "takes no press until IgnoreClick is cleared";
    EXPECT_EQ(obj.FlipX(), 1);
    EXPECT_EQ(obj.Transparent(), 100);
    EXPECT_EQ(obj.HotCursor(), 1);
    EXPECT_EQ(obj.DibStyle(), 1);
    EXPECT_TRUE(obj.DesignVisible);
    EXPECT_TRUE(obj.EnableClickEvent && obj.EnableCollideEvent && obj.EnableEndEvent);
    ASSERT_NE(obj.PathObject(), nullptr);
    EXPECT_EQ(obj.AnimationsCount(), 0);
    EXPECT_EQ(obj.ObjectList(), nullptr);
    EXPECT_EQ(obj.GetMacroListCount(), 0);
    EXPECT_EQ(obj.GetCenterPos(), QPointF(0.5, 0.5));
    EXPECT_EQ(obj.GetScale(), QSizeF(1, 1));
    EXPECT_EQ(obj.GetAngle(), 0);
}

TEST(ObjBaseState, ClampingAndNormalisingSetters)
{
    TTestObj obj;
    // The origin is held between 0 and the size less one, and the upper limit wins: a width of 0
    // gives -1, 20 in a height of 8 gives 7, and -4 gives 0.
    obj.SetOriginX(5);
    EXPECT_EQ(obj.OriginX(), -1) << "zero width";
    obj.SetSize(10, 8);
    obj.SetOriginX(5);
    obj.SetOriginY(20);
    EXPECT_EQ(obj.OriginX(), 5);
    EXPECT_EQ(obj.OriginY(), 7);
    obj.SetOriginX(-4);
    EXPECT_EQ(obj.OriginX(), 0);

    struct Flip {
        int in, out;
    };
    // The flips end up as 1 or -1: zero and negative values give -1, positive values give 1.
    for (Flip f : {Flip{0, -1}, Flip{7, 1}, Flip{-3, -1}, Flip{1, 1}}) {
        obj.SetFlipX(f.in);
        obj.SetFlipY(f.in);
        EXPECT_EQ(obj.FlipX(), f.out) << f.in;
        EXPECT_EQ(obj.FlipY(), f.out) << f.in;
    }
    obj.SetTransparent(150);
    EXPECT_EQ(obj.Transparent(), 100);
    obj.SetTransparent(-2);
    EXPECT_EQ(obj.Transparent(), 0);

    // SetSize above has already notified, so the counter starts again. The width goes from 10 to 0
    // and counts once; the first SetSize(4, 4) counts once for both sides together, and the second
    // changes nothing, which makes 2.
    obj.SizeChanges = 0;
    obj.SetWidth(-5);
    EXPECT_EQ(obj.Width(), 0);
    EXPECT_EQ(obj.SizeChanges, 1);
    obj.SetWidth(0);
    EXPECT_EQ(obj.SizeChanges, 1) << "no change, no notification";
    obj.SetSize(4, 4);
    obj.SetSize(4, 4);
    EXPECT_EQ(obj.SizeChanges, 2);
    EXPECT_EQ(obj.LocalRect(), QRectF(0, 0, 4, 4));
}

TEST(ObjBaseState, VisibilityActivityAndFocus)
{
    TXQScene scene;
    int cursorResets = 0;
    scene.OnCRSReset = [&cursorResets](TObject*) { ++cursorResets; };
    TTestObj* parent = AddTo(scene, "Parent");
    TTestObj* a = AddTo(scene, "A");
    TTestObj* b = AddTo(scene, "B");
    a->SetParentObjName(QStringLiteral("parent"));
    b->SetParentObjName(QStringLiteral("Parent"));
    ASSERT_EQ(parent->Children()->size(), 2u);

    scene.SetFocus(a);
    a->Press();
    // Hiding goes on to the linked children, and the three objects account for three cursor
    // resets. The pressed state of the child is cleared too, so it is not still held down when it
    // is shown again.
    parent->SetVisible(false);
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(a->LeftDown());
    EXPECT_EQ(scene.FocusedObj(), nullptr) << "a hidden child loses the focus";
    EXPECT_EQ(cursorResets, 3);
    parent->SetVisible(false);
    EXPECT_EQ(cursorResets, 3) << "no change, nothing happens";
    parent->SetEnabled(true);
    EXPECT_TRUE(a->Visible() && b->Visible());

    scene.SetFocus(b);
    ASSERT_EQ(scene.FocusedObj(), b);
    b->SetActive(false);
    EXPECT_EQ(scene.FocusedObj(), nullptr);
    scene.SetFocus(b);
    EXPECT_EQ(scene.FocusedObj(), nullptr) << "an inactive object takes no focus";

    a->SetSensitive(true);
    EXPECT_FALSE(a->IgnoreClick());
    scene.Designing = true;
    a->SetSensitive(false);
    // Three resets come from hiding the parent and four from the calls between. The last
    // SetSensitive adds none, because Designing was set just before it.
    EXPECT_EQ(cursorResets, 7) << "no cursor reset in design mode";
}

TEST(ObjBaseState, PictureReference)
{
    TXQScene scene;
    auto dib = Picture(24, 16);
    TTestObj* obj = AddTo(scene, "Pic");
    // The new object has index -1, so SetDibObject refuses. SetExternalDib below takes a picture
    // without an index and sets the size from it.
    obj->SetDibObject(dib.get());
    EXPECT_EQ(obj->DibObject(), nullptr) << "an object without picture index takes none";
    scene.NeedDrawNow = false;
    obj->SetExternalDib(dib.get());
    EXPECT_EQ(obj->DibObject(), dib.get());
    EXPECT_EQ(obj->Width(), 24);
    EXPECT_EQ(obj->Height(), 16);
    EXPECT_TRUE(scene.NeedDrawNow);

    const int first = scene.AddDib(Picture(10, 10), QStringLiteral("first"));
    const int second = scene.AddDib(Picture(30, 20), QStringLiteral("second"));
    TDibObject* none = nullptr;
    obj->AssignDib(second, none);
    EXPECT_EQ(obj->ID(), second);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(second));
    EXPECT_EQ(obj->Width(), 30);
    EXPECT_TRUE(obj->UseDib(scene.GetDib(second)));

    TTestObj* other = AddTo(scene, "Other");
    // The second argument is an object to leave out: obj uses the picture, so the answer is true
    // when other is left out and false when obj is.
    EXPECT_TRUE(obj->UsedDibID(second, other));
    EXPECT_FALSE(obj->UsedDibID(second, obj));
    EXPECT_FALSE(obj->UsedDibID(first, other));

    // The entry moved down one place: the object follows its picture.
    scene.RemoveDib(first);
    // The removed entry had index 0 and this one had 1. Without the change to 0 the object would
    // point past the end of the list, which now has one entry.
    EXPECT_EQ(obj->ID(), 0);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(0));
    // Objects without a picture keep their index when another entry is revalidated.
    EXPECT_EQ(other->ID(), -1);
    // Only the picture is dropped; the index stays. That lets ValidateDibID below attach the
    // picture of index 0 again.
    obj->SetNullImage();
    EXPECT_EQ(obj->DibObject(), nullptr);
    EXPECT_EQ(obj->ID(), 0);
    obj->ValidateID(nullptr, 5);
    EXPECT_EQ(obj->ID(), 0) << "no picture, nothing moved";
    obj->ValidateDibID(scene.GetDib(0), 0);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(0));

    // A removed picture is let go before it is freed.
    scene.RemoveDib(0);
    EXPECT_EQ(obj->DibObject(), nullptr);
}

TEST(ObjBaseState, NamesAndLookups)
{
    TXQScene scene;
    TTestObj* ball = AddTo(scene, "Ball");
    AddTo(scene, "BallBig");
    EXPECT_EQ(ball->ObjOfName(QStringLiteral("bALL")), ball);
    EXPECT_EQ(ball->ObjOfName(QStringLiteral("Ball ")), nullptr);
    EXPECT_EQ(scene.GetObjectName(QStringLiteral("BALLBIG"))->ObjName(), QStringLiteral("BallBig"));

    TDataStringList names;
    // The match works in both directions and ignores case: "al" is part of "Ball", and "Ball" is
    // part of "the ball game". The empty text and "Star" add nothing, so the list holds the same
    // name twice.
    ball->GetObjNamesToList(QStringLiteral("al"), names);
    ball->GetObjNamesToList(QStringLiteral("the ball game"), names);
    ball->GetObjNamesToList(QString(), names);
    ball->GetObjNamesToList(QStringLiteral("Star"), names);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.GetData(0), 12) << "the type byte goes with the name";

    // DeleteThis only marks the object, so the pointer is still valid here. Lookups pass over a
    // marked object, which keeps a name from leading to something about to be freed.
    scene.DeleteThis(ball);
    EXPECT_TRUE(ball->WillDeleted());
    EXPECT_EQ(ball->ObjOfName(QStringLiteral("Ball")), nullptr);
    EXPECT_EQ(scene.GetObjectName(QStringLiteral("Ball")), nullptr);
}

TEST(ObjBaseState, ParentLinksByName)
{
    TXQScene scene;
    TTestObj* root = AddTo(scene, "Root");
    TTestObj* other = AddTo(scene, "Other");
    TTestObj* child = AddTo(scene, "Child");
    child->SetParentObjName(QStringLiteral("Root"));
    ASSERT_EQ(root->Children()->size(), 1u);

    child->SetParentObjName(QStringLiteral("child"));
    EXPECT_EQ(child->ParentObjName(), QStringLiteral("Root")) << "its own name changes nothing";
    child->SetParentObjName(QStringLiteral("ROOT"));
    EXPECT_EQ(child->ParentObjName(), QStringLiteral("Root")) << "the same parent in other letters";

    child->SetParentObjName(QStringLiteral("Other"));
    EXPECT_TRUE(root->Children()->empty());
    ASSERT_EQ(other->Children()->size(), 1u);
    child->SetParentObjName(QString());
    EXPECT_TRUE(other->Children()->empty());

    // Linked through the text when the scene places its objects.
    child->SetPropText(QStringLiteral("Parent"), QStringLiteral("Root"));
    child->UpdateParent();
    // The text stores only the name, and UpdateParent makes the link. The second call must not add
    // the child again, or the parent's list would hold it twice.
    child->UpdateParent();
    EXPECT_EQ(root->Children()->size(), 1u);

    // A ring of parents would make every move endless: it is not linked.
    root->SetParentObjName(QStringLiteral("Child"));
    EXPECT_EQ(root->ParentObjName(), QStringLiteral("Child"));
    EXPECT_EQ(child->Children(), nullptr);
    root->SetXPos(5);
    EXPECT_EQ(child->XPos(), 5);

    child->BeforeFree();
    EXPECT_TRUE(root->Children()->empty()) << "a removed object leaves its parent's list";
}

// A scene file may name a ring of parents in its Parent lines; placing the objects links every
// line but the one that closes the ring, whichever object is placed first.
TEST(ObjBaseState, ARingOfStoredParentLinesIsNotLinked)
{
    struct Case {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Lines;   // object, its Parent line, in placing order
        const char* Closing;                                      // the object whose link is refused
    };
    const Case cases[] = {
        {"two naming each other", {{"A", "B"}, {"B", "A"}}, "B"},
        {"three in a ring", {{"A", "B"}, {"B", "C"}, {"C", "A"}}, "C"},
        {"three, placed from the end", {{"C", "A"}, {"B", "C"}, {"A", "B"}}, "A"},
        {"one naming itself in other letters", {{"A", "a"}}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXQScene scene;
        for (const char* name : {"A", "B", "C"}) AddTo(scene, name);
        // Two passes: first the names are stored without links, then UpdateParent links in the
        // listed order. In the second case A goes under B and B under C; C under A is refused,
        // because the parents of A lead back to C.
        for (const auto& [name, parent] : c.Lines)
            scene.GetObjectName(QString::fromLatin1(name))->SetPropText(QStringLiteral("Parent"), QString::fromLatin1(parent));
        for (const auto& [name, parent] : c.Lines) scene.GetObjectName(QString::fromLatin1(name))->UpdateParent();

        for (const auto& [name, parent] : c.Lines) {
            TXQObjBase* obj = scene.GetObjectName(QString::fromLatin1(name));
            EXPECT_EQ(obj->ParentObjName(), QString::fromLatin1(parent)) << "the stored name is kept";
            const std::vector<TXQObjBase*>* under = scene.GetObjectName(QString::fromLatin1(parent))->Children();
            const bool linked = under && std::find(under->begin(), under->end(), obj) != under->end();
            // A failure has to stop the test here: with a closed ring the move below would not
            // end.
            ASSERT_EQ(linked, std::strcmp(name, c.Closing) != 0) << name << " under " << parent;
        }
        // With the ring open, a move reaches the end of the chain once.
        TXQObjBase* closing = scene.GetObjectName(QString::fromLatin1(c.Closing));
        // The object whose link was refused is the top of the chain, so a move from there reaches
        // the others. They start at 0 and so end at 40.
        closing->SetXPos(40);
        for (const auto& [name, parent] : c.Lines) EXPECT_EQ(scene.GetObjectName(QString::fromLatin1(name))->XPos(), 40) << name;
    }
}

TEST(ObjBaseState, CopiesOfAnObject)
{
    TXQScene scene;
    auto dib = Picture(8, 8);
    TTestObj* root = AddTo(scene, "Root");
    TTestObj* source = AddTo(scene, "Ball");
    source->SetParentObjName(QStringLiteral("Root"));
    source->SetID(2);
    source->SetExternalDib(dib.get());
    source->SetPosition(5, 6);
    source->SetPropText(QStringLiteral("Visible"), QStringLiteral("0"));
    source->SetTag(4);
    source->SetInfo(QStringLiteral("info"));
    // The text tag, the next two values and the path further down are set so that the checks can
    // show the copy starts without them.
    source->StoreTagString(QStringLiteral("tag text"));
    source->SetValue(157, 3, QString(), root);
    source->SetValue(430, 0, QStringLiteral("Box"), nullptr);
    source->SetDragRegion(QRectF(1, 2, 3, 4));
    source->macroUserName = QStringLiteral("OnFrameChange");
    source->Extra = 77;
    source->macroOnClick = Macro("Show Ball");
    // The first slot is left empty to show that custom macros keep their place in the copy.
    source->Custom[1] = Macro("Hide Ball");
    source->AddAnimationFromText(QStringLiteral("Grow;Width;1;8;20;0;10;"));
    // The third field is 0 here and 1 in the line above: only the animation with 1 runs in the
    // copy.
    source->AddAnimationFromText(QStringLiteral("Idle;Opacity;0;0;100;0;10;"));
    source->PathObject()->CreateLinear(0, 0, 5, 0, 1);

    std::unique_ptr<TXQObjBase> made = TXQObjBase::CreateCopy(source);
    auto* copy = dynamic_cast<TTestObj*>(made.get());
    ASSERT_NE(copy, nullptr) << "the copy has the source's class";
    EXPECT_EQ(copy->ObjName(), QStringLiteral("Ball_copy"));
    EXPECT_TRUE(copy->Visible()) << "a copy is always visible";
    EXPECT_TRUE(copy->DesignVisible);
    EXPECT_EQ(copy->Parent(), &scene);
    EXPECT_EQ(copy->ID(), 2);
    EXPECT_EQ(copy->DibObject(), dib.get());
    EXPECT_EQ(copy->Style(), 12);
    EXPECT_EQ(copy->XPos(), 5);
    EXPECT_EQ(copy->LocalRect(), QRectF(5, 6, 8, 8));
    EXPECT_EQ(copy->Tag(), 4);
    EXPECT_EQ(copy->Info(), QStringLiteral("info"));
    EXPECT_EQ(copy->DragRegion(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(copy->macroUserName, QStringLiteral("OnFrameChange"));
    EXPECT_EQ(copy->Extra, 77) << "the derived class copies its own fields";
    EXPECT_EQ(copy->ParentObjName(), QStringLiteral("Root"));
    EXPECT_EQ(root->Children()->size(), 1u) << "not linked until UpdateParent";

    double value = 0;
    QString text;
    TObject* obj = nullptr;
    // The return value tells which output holds the result: here 3 goes with the text and 2 with
    // the number.
    EXPECT_EQ(copy->GetValue(438, value, text, obj), 3);
    EXPECT_EQ(text, QString()) << "no text tag";
    EXPECT_EQ(copy->GetValue(157, value, text, obj), 2);
    EXPECT_EQ(value, 0) << "no stores";
    EXPECT_EQ(copy->DragDropName(), QString()) << "no drop partner";
    EXPECT_EQ(copy->PathObject()->MaxPoint(), 0) << "a new path";

    ASSERT_TRUE(copy->macroOnClick);
    // Both objects own their lists through a unique_ptr, so the macro itself has to be copied. One
    // list held by both would be freed twice.
    EXPECT_NE(copy->macroOnClick.get(), source->macroOnClick.get());
    EXPECT_EQ(copy->macroOnClick->Decode(0), QStringLiteral("Show Ball"));
    EXPECT_EQ(copy->macroOnClick->Parent(), &scene) << "copied macros are analysed for the scene";
    EXPECT_EQ(copy->Custom[0], nullptr);
    ASSERT_TRUE(copy->Custom[1]);
    EXPECT_EQ(copy->Custom[1]->Decode(0), QStringLiteral("Hide Ball"));

    ASSERT_EQ(copy->AnimationsCount(), 2);
    EXPECT_TRUE(copy->GetAnimations(0)->Model()->Running()) << "active animations of a copy start at once";
    EXPECT_FALSE(copy->GetAnimations(1)->Model()->Running());
    EXPECT_EQ(copy->Width(), 8);
    EXPECT_EQ(copy->GetAnimations(1)->GetDataString(), source->GetAnimations(1)->GetDataString());

    EXPECT_EQ(TXQObjBase::CreateCopy(nullptr), nullptr);
}

TEST(ObjBaseState, CopyOfAnObjectWithoutPictureIndexTakesNoPicture)
{
    auto dib = Picture(8, 8);
    TTestObj source;
    // The source has index -1, so its picture is not passed on. The width is copied as a plain
    // value and stays 8.
    source.SetExternalDib(dib.get());
    auto copy = TXQObjBase::CreateCopy(&source);
    EXPECT_EQ(copy->DibObject(), nullptr);
    EXPECT_EQ(copy->Width(), 8);
}

TEST(ObjBaseState, BeforeFreeAndCaret)
{
    // Declared before the scene: its destructor frees the object, which calls the handler again.
    TObject* deleted = nullptr;
    TXQScene scene;
    TTestObj* obj = AddTo(scene, "Field");
    TTestObj* other = AddTo(scene, "Other");
    // The object tag now refers to other. If BeforeFree left it there, the tag could later point
    // to an object that is gone.
    obj->SetValue(82, 1, QString(), other);
    obj->SetOnDeleted([&deleted](TObject* Sender) { deleted = Sender; });
    // BeforeFree only prepares the removal: the handler runs and the tag is cleared, but the
    // object still exists and can be used below.
    obj->BeforeFree();
    EXPECT_EQ(deleted, obj);
    double value = 0;
    QString text;
    TObject* ret = nullptr;
    EXPECT_EQ(obj->GetValue(82, value, text, ret), 2) << "the object tag is cleared";

    obj->ShowCaret(20);
    EXPECT_EQ(scene.Caret()->Owner(), obj);
    EXPECT_EQ(scene.Caret()->Height(), 20);
    EXPECT_TRUE(scene.Caret()->Showing());
    obj->HideCaret();
    EXPECT_EQ(scene.Caret()->Owner(), nullptr);
    EXPECT_TRUE(scene.Caret()->Showing()) << "hidden by leaving it without an owner";
}

TEST(ObjBaseState, EventRunnersSetTheSceneValues)
{
    TXQScene scene;
    TTestObj* obj = AddTo(scene, "Obj");
    obj->SetSize(20, 20);
    // Marks the values with -7 and "x", so that a 0 or an empty string written by a runner can be
    // told from a value left alone.
    auto sentinel = [&scene] {
        scene.SetEventValue1(-7);
        scene.SetEventValue2(-7);
        scene.SetEventValue3(-7);
        scene.SetEventString(QStringLiteral("x"));
    };

    sentinel();
    obj->SetXPos(3);
    EXPECT_EQ(scene.EventValue1(), -7) << "without a list nothing is set";
    obj->macroOnMove = Macro("Show Obj");
    // The move macro gets the distance, not the position: from (3, 0) to (5, 1) gives 2 and 1.
    obj->SetPosition(5, 1);
    EXPECT_EQ(scene.EventValue1(), 2);
    EXPECT_EQ(scene.EventValue2(), 1);
    EXPECT_EQ(scene.EventValue3(), 0);

    sentinel();
    obj->macroOnMouseWheel = Macro("Show Obj");
    // The point reaches the macro relative to the object at (5, 1): 8 - 5 = 3 and 4 - 1 = 3. The
    // wheel step travels as text in EventString.
    EXPECT_TRUE(obj->MouseWheel(-120, 8, 4));
    EXPECT_EQ(scene.EventValue1(), 3);
    EXPECT_EQ(scene.EventValue2(), 3);
    EXPECT_EQ(scene.EventString(), QStringLiteral("-120"));
    // With x at 5 and a width of 20, the right edge at 25 no longer belongs to the object.
    EXPECT_FALSE(obj->MouseWheel(1, 25, 4)) << "outside the object";

    sentinel();
    obj->macroOnDblClk = Macro("Show Obj");
    // The x is again relative, 6 - 5 = 1. The string is emptied, so no text of an earlier event is
    // left for the macro to read.
    EXPECT_TRUE(obj->DoubleClick(6, 2));
    EXPECT_EQ(scene.EventValue1(), 1);
    EXPECT_EQ(scene.EventString(), QString());

    sentinel();
    obj->macroOnSoundEnd = Macro("Show Obj");
    // The scene passes the start and the end of a sound on to the object, which keeps Sounding in
    // step. The 4 given at the end becomes EventValue1.
    scene.ObjPlayed(nullptr, obj, 4);
    EXPECT_TRUE(obj->Sounding());
    scene.SoundEnded(nullptr, obj, 4);
    EXPECT_FALSE(obj->Sounding());
    EXPECT_EQ(scene.EventValue1(), 4);

    sentinel();
    obj->macroOnHide = Macro("Show Obj");
    obj->SetVisible(false);
    EXPECT_EQ(scene.EventValue1(), 0);
    EXPECT_EQ(scene.EventValue2(), 0);

    // The swipe macro runs with the release point; a run that leaves EventValue1 at 0 (nothing
    // handled) passes the swipe on.
    obj->macroOnSwipe = Macro("Show Obj");
    TMouseGestureInfo info;
    info.SwipingX = true;
    // The flag starts as true, so finding it still true shows that the swipe was not taken. The y
    // of 9 arrives unchanged, without the object's own y of 1 being subtracted as in MouseWheel.
    obj->Swipe(0, 9, &info);
    EXPECT_TRUE(info.SwipingX);
    EXPECT_EQ(scene.EventValue2(), 9);
}
