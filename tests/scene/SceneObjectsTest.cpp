// The scene's object services: adding and queued changes, deletion marks, focus and caret, name
// lookups and duplicate names, the object below a dragged one, z-order, parent links, pictures
// and the sound bookkeeping of objects.
#include "SceneTestKinds.h"

#include "core/DataStringList.h"
#include "core/XQDibObj.h"
#include "scene/SoundManager.h"
#include "platform/audio/Bass.h"
#include "scripting/Macros.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Tests fill a local scene through AddTo, act on it and read the result back through the scene's
// own getters, while the last one works on bare object lists. TTestObj is a plain object whose
// style number and blink colour a test can choose, and Picture supplies images of a known size. A
// scene that does not play changes its lists at once, while a playing one queues additions, so
// AddTo belongs before SetPlaying(true). The tests delete no object they add and hold only plain
// pointers to them. The sound test mixes its output by hand, so its positions move only when it
// says so.
class TTestObj : public TXQObjBase {
public:
    // The style decides how the scene treats the object. Tests pass 30 or 35 where 12 will not do:
    // UpdateDibEntry gives an object of style 30 no picture, and ObjStop deactivates one of style
    // 35.
    explicit TTestObj(uint8_t AStyle = 12) { FStyle = AStyle; }
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override
    {
        // SetFocus takes the caret colour from this property. Answering it from Blink lets a test
        // supply a fraction; every other number goes to the base class.
        if (pn == 207) {
            Value = Blink;
            SValue.clear();
            return vkNumber;
        }
        return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    double Blink = 0;
};

// The name is set before the object is added, so lookups can find it as soon as it is listed.
// Nothing here frees the object: the scene has it from AddObject on, and the returned pointer is
// good only while the scene keeps it.
TTestObj* AddTo(TXQScene& Scene, const char* Name, uint8_t Style = 12)
{
    auto* obj = new TTestObj(Style);
    obj->SetObjName(QString::fromUtf8(Name));
    Scene.AddObject(obj);
    obj->SetParent(&Scene);
    return obj;
}

std::unique_ptr<TDibObject> Picture(int W, int H)
{
    auto dib = std::make_unique<TDibObject>(true);
    // Not deleted here, because the image is handed over to the picture with AssignBitmap. Callers
    // look at the size, not at the colour.
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::green);
    dib->AssignBitmap(image, true);
    return dib;
}

} // namespace

TEST(SceneObjects, AddingAndQueuedChanges)
{
    TXQScene scene;
    TTestObj* a = AddTo(scene, "A");
    EXPECT_EQ(scene.ObjectCount(), 1) << "a scene that does not play adds at once";
    EXPECT_EQ(scene.GetObject(0), a);
    // An index past the last object answers null, so callers can probe without checking the count
    // first.
    EXPECT_EQ(scene.GetObject(1), nullptr);

    scene.SetPlaying(true);
    auto* b = new TTestObj;
    scene.AddObject(b);
    auto* c = new TTestObj;
    // The object already in the scene comes first and the new one second. The queued entry keeps
    // the first as posToAdd, while a plain AddObject leaves posToAdd unset.
    scene.InsertObjectAbove(a, c);
    EXPECT_EQ(scene.ObjectCount(), 1) << "while playing, additions wait for the next step";
    ASSERT_EQ(scene.AddedObjects().size(), 2u);
    EXPECT_EQ(scene.AddedObjects()[0]->newObject, b);
    EXPECT_FALSE(scene.AddedObjects()[0]->posToAdd.IsSet());
    EXPECT_TRUE(scene.AddedObjects()[1]->posToAdd.Names(a));

    // The move is only recorded: the entry keeps the number 2 and names b, the last argument, as
    // its origin.
    scene.PrepareMove(2, a, b);
    ASSERT_EQ(scene.MoveObjects().size(), 1u);
    EXPECT_EQ(scene.MoveObjects()[0]->omiPos, 2);
    EXPECT_TRUE(scene.MoveObjects()[0]->omiOrigin.Names(b));
}

TEST(SceneObjects, DeletionMarks)
{
    TXQScene scene;
    TTestObj* a = AddTo(scene, "A");
    scene.SetFocus(a);
    scene.DeleteThis(a);
    EXPECT_EQ(scene.FocusedObj(), nullptr) << "the focus goes at once";
    EXPECT_TRUE(a->WillDeleted());
    // Marking twice must leave one entry in Deleteds, so that the step which removes marked
    // objects meets this one once.
    scene.DeleteThis(a);
    EXPECT_EQ(scene.Deleteds().size(), 1u);
    EXPECT_EQ(scene.ObjectCount(), 1) << "removed at the next logic step";
    // The object still counts in ObjectCount, yet a lookup by name already passes over it because
    // it is marked.
    EXPECT_EQ(scene.GetObjectName(QStringLiteral("A")), nullptr);
}

TEST(SceneObjects, FocusAndCaret)
{
    TXQScene scene;
    int raised = 0;
    // Counts calls of SetFocus, not changes of focus. The total runs 1 for the null at the start,
    // 3 after the same field twice, 4 when the focus is cleared, and 6 after the hidden and the
    // inactive object are both refused.
    scene.OnSetFocus = [&raised](TObject*) { ++raised; };
    scene.SetFocus(nullptr);
    EXPECT_EQ(raised, 1) << "raised also when nothing changes";

    TTestObj* field = AddTo(scene, "Field");
    // Halfway between 255 and 256; the even neighbour is 256, which is the colour expected below.
    field->Blink = 255.5;
    scene.SetFocus(field);
    EXPECT_EQ(scene.FocusedObj(), field);
    EXPECT_EQ(scene.Caret()->Owner(), field);
    EXPECT_EQ(scene.Caret()->Color(), 256u) << "BlinkColor rounded, halves to even";
    scene.SetFocus(field);
    EXPECT_EQ(raised, 3);

    // Applied because the field has the focus. The later move to 9, 9 comes without a focus, so X
    // stays 4.
    scene.SetCaretPos(4, 5);
    EXPECT_EQ(scene.Caret()->X(), 4);
    scene.SetFocus(nullptr);
    EXPECT_EQ(scene.Caret()->Owner(), field) << "clearing the focus leaves the caret's owner";
    scene.SetCaretPos(9, 9);
    EXPECT_EQ(scene.Caret()->X(), 4) << "no focus, no caret moves";

    // An invisible or inactive object cannot take the focus. The request leaves it at null but
    // still raises OnSetFocus.
    TTestObj* hidden = AddTo(scene, "Hidden");
    hidden->SetVisible(false);
    scene.SetFocus(hidden);
    EXPECT_EQ(scene.FocusedObj(), nullptr);
    TTestObj* inactive = AddTo(scene, "Inactive");
    inactive->SetActive(false);
    scene.SetFocus(inactive);
    EXPECT_EQ(scene.FocusedObj(), nullptr);
    EXPECT_EQ(raised, 6);
}

TEST(SceneObjects, DuplicateNames)
{
    struct Case {
        const char* name;
        QStringList existing;
        const char* expected;
    };
    // Takes every number from Ball_01 to Ball_99, so the next free one needs a third digit: two
    // digits are a minimum width, not a limit.
    QStringList many;
    for (int n = 1; n <= 99; ++n) many << QStringLiteral("Ball_%1").arg(n, 2, 10, QLatin1Char('0'));
    // The stem is the text before the first underscore, and the number counts up from 01 to the
    // first free name. Star_07 gives the stem Star, 01 and 02 are taken, so Star_03 follows. For
    // a_b_c the stem is a, and A_01 blocks a_01 because letter case does not count. An empty stem
    // is allowed and gives _01.
    const Case cases[] = {
        {"Star_07", {QStringLiteral("Star_01"), QStringLiteral("Star_02")}, "Star_03"},
        {"Ball", {}, "Ball_01"},
        {"Ball", many, "Ball_100"},
        {"a_b_c", {QStringLiteral("A_01")}, "a_02"},
        {"_x", {}, "_01"},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that names from an earlier one do not take numbers.
        TXQScene scene;
        for (const QString& name : c.existing) AddTo(scene, name.toUtf8().constData());
        EXPECT_EQ(scene.GetDuplicateName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(SceneObjects, NameListsAndEnabledFlags)
{
    TXQScene scene;
    AddTo(scene, "Zebra");
    AddTo(scene, "zoo", 30);
    AddTo(scene, "Apple");
    // The filter ignores letter case: Z finds both Zebra and zoo and leaves Apple out.
    auto list = scene.GetListOfObjectNames(QStringLiteral("Z"));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItems(0), QStringLiteral("Zebra"));
    EXPECT_EQ(list->GetItems(1), QStringLiteral("zoo"));
    // The data beside each name is the object's style, here the 30 given to zoo.
    EXPECT_EQ(list->GetData(1), 30);

    EXPECT_TRUE(scene.GetEnable(2));
    // Flags are addressed by list index, and 2 is Apple. Disabling also hides the object, as the
    // check on Visible shows.
    scene.SetEnable(2, false);
    EXPECT_FALSE(scene.GetEnable(2));
    EXPECT_FALSE(scene.GetObject(2)->Visible());
    // Only three objects exist. Reading beyond them answers false, and the write that follows must
    // simply return.
    EXPECT_FALSE(scene.GetEnable(7));
    scene.SetEnable(7, false);
}

TEST(SceneObjects, ObjectBelowByLargestOverlap)
{
    // Declared before the scene so that it is destroyed after it: the objects refer to these
    // pictures through SetExternalDib without owning them.
    std::vector<std::unique_ptr<TDibObject>> pictures;
    TXQScene scene;
    auto place = [&](const char* name, float x, float y, int w, int h, bool container) {
        TTestObj* obj = AddTo(scene, name);
        pictures.push_back(Picture(w, h));
        obj->SetExternalDib(pictures.back().get());
        obj->SetPosition(x, y);
        obj->SetContainer(container);
        return obj;
    };
    // Left spans x 0 to 20 and Right 20 to 40. Plain covers both and lies above them, but it is no
    // container, so the search must pass over it.
    TTestObj* left = place("Left", 0, 0, 20, 20, true);
    TTestObj* right = place("Right", 20, 0, 20, 20, true);
    TTestObj* plain = place("Plain", 0, 0, 40, 40, false);
    TTestObj* dragged = place("Dragged", 12, 5, 12, 10, false);
    EXPECT_EQ(scene.SearchObjBelow(dragged), left) << "8 x 10 over Left against 4 x 10 over Right";
    // Dragged now spans x 14 to 26, so 6 columns lie on each side of the border at 20. Right was
    // added after Left, so it is the closer one below in the z-order.
    dragged->SetPosition(14, 5);
    EXPECT_EQ(scene.SearchObjBelow(dragged), right) << "6 x 10 against 6 x 10: the nearer one";
    (void)plain;
    EXPECT_EQ(scene.SearchObjBelow(left), nullptr) << "nothing below the bottom object";
    EXPECT_EQ(scene.SearchObjBelow(nullptr), nullptr);
}

TEST(SceneObjects, ZOrderChanges)
{
    TXQScene scene;
    TTestObj* a = AddTo(scene, "A");
    TTestObj* b = AddTo(scene, "B");
    TTestObj* c = AddTo(scene, "C");
    // Reads the names from index 0, the back, to the last index, the front.
    auto order = [&scene] {
        QString s;
        for (int i = 0; i < scene.ObjectCount(); ++i) s += scene.GetObject(i)->ObjName();
        return s;
    };
    scene.BringToFront(a);
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    scene.SendToBack(c);
    EXPECT_EQ(order(), QStringLiteral("CBA"));
    // The moved object is the second argument and goes up a single place, not directly above the
    // first. From CBA that gives BCA; landing right above A would give BAC.
    scene.MoveAbove(a, c); // C one place up
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    scene.MoveAbove(a, a); // already last
    EXPECT_EQ(order(), QStringLiteral("BCA"));
    // The same single step downwards: from BCA, A passes only C and gives BAC, although B is the
    // object named.
    scene.MoveBelow(b, a); // A one place down
    EXPECT_EQ(order(), QStringLiteral("BAC"));
    scene.MoveBelow(b, b); // already first
    EXPECT_EQ(order(), QStringLiteral("BAC"));
    scene.Designing = true;
    scene.BringToFront(b);
    EXPECT_EQ(order(), QStringLiteral("BAC")) << "nothing in design mode";
    (void)c;
}

TEST(SceneObjects, ResetParentsRebuildsTheLinks)
{
    TXQScene scene;
    TTestObj* root = AddTo(scene, "Root");
    TTestObj* child = AddTo(scene, "Child");
    TTestObj* stray = AddTo(scene, "Stray");
    root->SetPosition(10, 10);
    // The parent is given by name, and ResetParents finds Root from root, so letter case does not
    // matter. Stray names an object that does not exist and must not turn up among Root's
    // children.
    child->SetPropText(QStringLiteral("Parent"), QStringLiteral("root"));
    child->SetPosition(15, 30);
    stray->SetPropText(QStringLiteral("Parent"), QStringLiteral("Nobody"));
    scene.ResetParents();
    ASSERT_NE(root->Children(), nullptr);
    ASSERT_EQ(root->Children()->size(), 1u);
    // The distance is child minus parent: 15 - 10 and 30 - 10. Moving the root to x 20 keeps the
    // 5, which puts the child at 25.
    EXPECT_EQ(child->ParentDistance(), QPointF(5, 20));
    root->SetXPos(20);
    EXPECT_EQ(child->XPos(), 25);
    scene.ResetParents();
    EXPECT_EQ(root->Children()->size(), 1u) << "emptied and rebuilt, not doubled";
}

TEST(SceneObjects, PictureTable)
{
    TXQScene scene;
    EXPECT_EQ(scene.GetDib(0), nullptr);
    EXPECT_EQ(scene.AddDib(Picture(1, 1), QStringLiteral("one")), 0);
    EXPECT_EQ(scene.AddDib(Picture(2, 2), QStringLiteral("two")), 1);
    EXPECT_EQ(scene.AddDib(Picture(5, 5), QStringLiteral("five")), 2);
    // By width the table goes from 1, 2, 5 to 1, 3, 2, 5, and the names move along with their
    // pictures.
    EXPECT_EQ(scene.InsertDib(Picture(3, 3), 1), 1) << "an index below the last inserts";
    EXPECT_EQ(scene.GetDib(1)->Width(), 3);
    EXPECT_EQ(scene.GetDib(2)->Width(), 2);
    EXPECT_EQ(scene.DibName(2), QStringLiteral("two"));
    // 3 is the last index, so the picture lands behind it at 4 although the answer is 3. Do not
    // use the result to find the picture in this case.
    EXPECT_EQ(scene.InsertDib(Picture(4, 4), 3), 3) << "at the last index it appends, answering the index";
    EXPECT_EQ(scene.DibCount(), 5);
    EXPECT_EQ(scene.GetDib(3)->Width(), 5);
    EXPECT_EQ(scene.GetDib(4)->Width(), 4);
    EXPECT_EQ(scene.Reload(9), nullptr);

    TTestObj* obj = AddTo(scene, "Pic");
    obj->SetID(0);
    // Cleared first, so that the check below shows the assignment itself asks for a redraw.
    scene.NeedDrawNow = false;
    scene.AssignDibToObject(obj, 3);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(3));
    EXPECT_TRUE(scene.NeedDrawNow);
    // An index outside the table changes nothing: the object keeps the picture it had.
    scene.AssignDibToObject(obj, 99);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(3));

    // A replaced picture rebinds the drawing objects that show its entry.
    auto replacement = Picture(7, 5);
    // UpdateDibEntry finds the objects to rebind by their ID, so it has to match the entry first.
    obj->SetID(3);
    scene.UpdateDibEntry(3, replacement.get());
    EXPECT_EQ(obj->DibObject(), replacement.get());
    EXPECT_EQ(obj->Width(), 7);
    TTestObj* label = AddTo(scene, "Label", 30);
    label->SetID(3);
    // Binds the object back to the table's own picture. The replacement belongs to the test and is
    // destroyed before the scene, so the object must not go on showing it.
    scene.UpdateDibEntry(3, scene.GetDib(3));
    EXPECT_EQ(label->DibObject(), nullptr) << "only picture kinds";
    EXPECT_EQ(obj->DibObject(), scene.GetDib(3));

    // The second argument is left out of the search. Without the label, obj still uses entry 3;
    // without obj, the label alone does not count although its ID is 3.
    EXPECT_TRUE(scene.PictureInUse(3, label));
    EXPECT_FALSE(scene.PictureInUse(3, obj));
    scene.TryRemoveDib(3, label);
    EXPECT_EQ(obj->DibObject(), scene.GetDib(3)) << "entries held in memory stay";
}

TEST(SceneObjects, SoundBookkeeping)
{
    TXQScene scene;
    TTestObj* player = AddTo(scene, "Player");
    TTestObj* dialog = AddTo(scene, "Dialog", 35);
    player->macroOnSoundEnd = ParseMacroText(QStringLiteral("Show Player"), false);
    scene.ObjPlayed(nullptr, player, 3);
    EXPECT_TRUE(player->Sounding());
    // A marker: only the sound-end macro, run with the id 0 given to ObjStop, turns this 5 into 0.
    scene.SetEventValue1(5);
    scene.ObjStop(nullptr, player, 0);
    EXPECT_FALSE(player->Sounding());
    EXPECT_TRUE(player->Active());
    EXPECT_EQ(scene.EventValue1(), 0) << "the sound-end macro runs with the id";

    scene.ObjPlayed(nullptr, dialog, 1);
    scene.ObjStop(nullptr, dialog, 0);
    EXPECT_FALSE(dialog->Active()) << "a dialog stopped from outside goes inactive";
    EXPECT_FALSE(dialog->Sounding());

    // Nothing to compare here: a null owner and an owner that is no scene object just have to be
    // accepted.
    scene.SoundEnded(nullptr, nullptr, 1);
    scene.SoundEnded(nullptr, &scene, 1); // not an object
}

TEST(SceneObjects, SoundManagerReportsReachTheOwners)
{
    TXQScene scene;
    TTestObj* owner = AddTo(scene, "Owner");
    owner->macroOnSoundEnd = ParseMacroText(QStringLiteral("Show Owner"), false);
    ASSERT_TRUE(scene.SoundManager);
    // Calls the handler directly, as the manager would when a sound starts, so no audio output is
    // needed.
    scene.SoundManager->OnPlay(scene.SoundManager.get(), owner, 2);
    EXPECT_TRUE(owner->Sounding());
    // Differs from both ids expected later, 2 for a sound that ends by itself and 0 for a stop on
    // request.
    scene.SetEventValue1(-1);
    scene.SoundManager->OnStopped(scene.SoundManager.get(), owner, 2);
    EXPECT_FALSE(owner->Sounding());
    EXPECT_EQ(scene.EventValue1(), 2);

    // A stop on request reports the owner with id 0, even with nothing playing.
    scene.SoundManager->OnPlay(scene.SoundManager.get(), owner, 2);
    scene.SoundManager->Stop(owner, 2);
    EXPECT_FALSE(owner->Sounding());
    EXPECT_EQ(scene.EventValue1(), 0);
}

// Pausing the scene pauses its sounds where they are and resuming lets them go on; stopping play
// stops every sound. The sounds run on a manual output, mixed here.
TEST(SceneObjects, PausedAndStoppedSceneSounds)
{
    // Closes any output still open from elsewhere, so that the next call can start the manual one.
    DoneBassAudio();
    ASSERT_EQ(InitBassAudio(nullptr, nullptr, TBassOutputStart::Manual), BassInitOk);
    TXQScene scene;
    TTestObj* a = AddTo(scene, "A");
    TTestObj* b = AddTo(scene, "B");
    scene.SetPlaying(true);
    ASSERT_NE(scene.SoundManager->Play(scenetest::ShortWav(44100), a, 1, false), nullptr);
    ASSERT_NE(scene.SoundManager->Play(scenetest::ShortWav(44100), b, 2, true), nullptr);
    // With a manual output the sounds advance only through such calls, so the position is above 0
    // here without any waiting.
    BASS_MixFrames(nullptr, 441);
    auto states = [&] {
        std::vector<uint32_t> out;
        for (int i = 0; i < scene.SoundManager->Count(); ++i)
            out.push_back(BASS_ChannelIsActive(scene.SoundManager->Items(i)->Stream()));
        return out;
    };
    auto position = [&] { return BASS_ChannelGetPosition(scene.SoundManager->Items(0)->Stream(), BASS_POS_BYTE); };
    const std::vector<uint32_t> playing(2, BASS_ACTIVE_PLAYING), paused(2, BASS_ACTIVE_PAUSED);
    ASSERT_EQ(states(), playing);
    const uint64_t before = position();
    EXPECT_GT(before, 0u);

    scene.SetPaused(true);
    // Pausing twice must not add up: the single SetPaused(false) below has to set the sounds going
    // again.
    scene.SetPaused(true);
    EXPECT_EQ(states(), paused);
    BASS_MixFrames(nullptr, 441);
    EXPECT_EQ(position(), before) << "a paused sound stays where it was";
    scene.SetPaused(false);
    EXPECT_EQ(states(), playing);
    BASS_MixFrames(nullptr, 441);
    EXPECT_GT(position(), before);
    scene.SetPaused(false);   // no change: nothing happens
    EXPECT_EQ(states(), playing);

    // The handles are copied first because stopping empties the manager's list, after which Items
    // could not supply them.
    std::vector<HSTREAM> streams;
    for (int i = 0; i < 2; ++i) streams.push_back(scene.SoundManager->Items(i)->Stream());
    scene.SetPlaying(false);
    EXPECT_EQ(scene.SoundManager->Count(), 0);
    for (HSTREAM h : streams) EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    DoneBassAudio();
}

TEST(SceneObjects, OwningAndNamingObjectLists)
{
    // Both lists hold the same three objects, but only this one frees them. The other is declared
    // later and so goes first.
    TXQObjList owning(true);
    TXQObjList naming(false);
    auto* a = new TTestObj;
    auto* b = new TTestObj;
    auto* c = new TTestObj;
    for (TXQObjBase* obj : {a, b, c}) {
        owning.Add(obj);
        naming.Add(obj);
    }
    naming.Remove(b);
    EXPECT_EQ(naming.Count(), 2);
    // The entry is removed all the same, as the count shows. The null result keeps a caller from
    // owning an object that another list will free.
    EXPECT_EQ(naming.Extract(c), nullptr) << "a naming list hands over nothing";
    EXPECT_EQ(naming.Count(), 1);

    std::unique_ptr<TXQObjBase> taken = owning.Extract(c);
    EXPECT_EQ(taken.get(), c);
    // An index past the end appends, and release hands the ownership back to the list. From a, b,
    // c the next steps give c, a, b after the move and b, a, c after the exchange, so Delete(1)
    // hits a.
    owning.Insert(99, taken.release());
    EXPECT_EQ(owning.Last(), c);
    owning.Move(2, 0);
    EXPECT_EQ(owning[0], c);
    owning.Exchange(0, 2);
    EXPECT_EQ(owning[2], c);
    owning.Delete(1); // frees a
    EXPECT_EQ(owning.Count(), 2);
    // Only the pointer value is compared; a is already freed and must not be used in any other
    // way.
    EXPECT_EQ(owning.IndexOf(a), -1);
    EXPECT_EQ(owning.Items(5), nullptr);
}
