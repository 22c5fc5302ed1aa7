// The tracker scene object (type 34): its record with the model buffer, copies, script
// properties, taps and hover on regions, the narration position, wheel scrolling, pictures
// released while hidden and read again from the scene file, and the answer boxes of labels.
#include "../../objects/motion/MotionTestUtil.h"
#include "ExerciseSceneFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "exercises/objects/Textfield.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/ObjManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace pimoli::test {
namespace {

// Checks a tracker object by building its picture and regions in memory, loading them and reading
// the outcome through properties, records, macros or the model. TrackBuffer feeds the bands
// painted here to a throwaway TTrackerModel and returns the bytes that SetDataBuffer takes.
// AddTracker puts the object into the fixture's shared Scene. Regions are in picture coordinates
// while presses and mouse moves use scene coordinates, so a hit is found by subtracting the
// object's position and adding the scroll offset. Tests that tap, hover or need answer boxes call
// Play first.
QImage Stripes(int w, int h)
{
    QImage img = Canvas(w, h);
    // Integer division gives bands 50 rows high: rows 0 to 49 are red, 50 to 99 blue, 100 to 149
    // red again.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, (y / 50) % 2 ? Blue : Red);
    return img;
}

// A buffer of a vertical picture w x h with the given regions.
QByteArray TrackBuffer(int w, int h, const std::vector<std::pair<TTrackerRect, QString>>& Regions)
{
    TTrackerModel m(QRectF(0, 0, 10, 10));
    // The picture handle is a temporary that ends with this statement, so the code relies on
    // SetImage not keeping the raw pointer.
    m.SetImage(DibOf(Stripes(w, h)).get());
    // Items keep the order of the list, which is why tests can address the second region as
    // GetItem(1).
    for (const auto& [r, text] : Regions) m.AddItem(r, text);
    return m.GetDataBuffer(nullptr, 100);
}

// Records what the user macro would run with.
class TProbeTracker : public TXQObjTracker {
public:
    struct TRun {
        uint8_t Id;
        double Value1;
        QString Text;
    };
    std::vector<TRun> Runs;

protected:
    void RunEventMacro(TMacroList* List, uint8_t Id) override
    {
        // Comparing the list pointer keeps the object's other event macros out of Runs. The event
        // values are read from the parent before the base call, because the script it runs could
        // change them; without a parent there is nothing to read and no entry is made.
        if (List == macroOnUser.get() && FParent) Runs.push_back({Id, FParent->EventValue1(), FParent->EventString()});
        TXQObjTracker::RunEventMacro(List, Id);
    }
};

class TrackerScene : public ExerciseScene {
protected:
    // T lets a test place a recording subclass instead of the plain tracker. W and H are a
    // request: a vertical picture sets the width, so a 100 x 80 object given a 120 wide picture
    // ends up 120 x 80.
    template <class T = TXQObjTracker> T* AddTracker(float X, float Y, int W, int H, const QByteArray& Buf = {})
    {
        T* e = Add<T>(X, Y, W, H);
        e->SetObjName("Trk");
        if (!Buf.isEmpty()) e->SetDataBuffer(Buf);
        return e;
    }
};

TEST_F(TrackerScene, RecordWithoutPictureEndsInFourZeroBytes)
{
    auto* e = AddTracker(10, 10, 100, 80);
    const QByteArray record = RecordOf(*e);
    EXPECT_EQ(record.right(4), QByteArray(4, '\0'));
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjTracker*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 34);
    EXPECT_FALSE(r->TrackerModel()->HasPicture());
    EXPECT_EQ(r->DataSize(), 0u);
}

TEST_F(TrackerScene, RecordCarriesTheBufferAndTheSettings)
{
    // The first text is a plain label, the second a narration region with a start and an end time,
    // so loading finds two regions but one sentence.
    const QByteArray buf = TrackBuffer(120, 500, {{{10, 10, 40, 40}, "Mèo"}, {{10, 60, 40, 90}, "2:100-900"}});
    auto* e = AddTracker(10, 10, 100, 80, buf);
    EXPECT_EQ(e->Width(), 120) << "a vertical tracker takes the picture's width";
    EXPECT_EQ(e->Height(), 80);
    e->SetUseFrameRegion(true);
    e->TrackerModel()->SetHotColor(0x00123456);
    const QByteArray record = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjTracker*>(back.get());
    ASSERT_NE(r, nullptr);
    // The comparison is with what the object holds now, not with buf, since the hot colour changed
    // after loading and loading itself rewrites narration texts.
    EXPECT_EQ(r->DataSize(), uint32_t(e->GetDataBuffer(nullptr).size()));
    EXPECT_EQ(r->GetDataBuffer(nullptr), e->GetDataBuffer(nullptr));
    EXPECT_TRUE(r->UseFrameRegion());
    EXPECT_EQ(r->TrackerModel()->HotType(), TTrackerRegionType::hrFrame);
    EXPECT_EQ(r->TrackerModel()->HotColor(), 0x00123456u);
    ASSERT_TRUE(r->Sentences());
    EXPECT_EQ(r->Sentences()->Count(), 1);
    EXPECT_EQ(r->GetItem(1)->Text(), "0:0000100-0000900") << "loading rewrites the narration regions";

    // A record whose byte count runs past its end is refused.
    QByteArray cut = RecordOf(*e);
    cut.chop(10);
    QBuffer in;
    in.setData(cut);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(Scene.ReadAnObject(in, TXQScene::SceneVersion9, 1), nullptr);
}

TEST_F(TrackerScene, CopyTakesTheBufferAndTheHighlight)
{
    const QByteArray buf = TrackBuffer(100, 300, {{{0, 0, 20, 20}, "A"}});
    auto* e = AddTracker(0, 0, 100, 80, buf);
    e->TrackerModel()->SetShowHotRegion(false);
    e->SetUseFrameRegion(true);
    // NewInstance gives an object of the same class, and CopyFrom then carries the settings over.
    // The highlight is switched off and the frame on beforehand because both differ from a new
    // tracker's defaults.
    std::unique_ptr<TXQObjBase> copy = e->NewInstance();
    copy->CopyFrom(e);
    auto* c = dynamic_cast<TXQObjTracker*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 34);
    EXPECT_EQ(c->GetDataBuffer(nullptr), buf);
    EXPECT_FALSE(c->TrackerModel()->ShowHotRegion());
    EXPECT_TRUE(c->UseFrameRegion());
    EXPECT_EQ(c->TrackerModel()->HotType(), TTrackerRegionType::hrFrame);
    EXPECT_EQ(c->macroUserName, "OnHotrack");
    EXPECT_TRUE(c->AutoReleaseImage);
}

TEST_F(TrackerScene, ScriptProperties)
{
    // Holds each object until the test ends, as ExpectValues works with the raw pointers that make
    // returns.
    std::vector<std::unique_ptr<TXQObjTracker>> made;
    auto make = [&]() -> TXQObjBase* { return made.emplace_back(std::make_unique<TXQObjTracker>()).get(); };
    // Each row is a property number, the value written and the value read back. 255.4 is rounded
    // to 255, 3 counts as on for a switch, and writing 7 to the region count 169 changes nothing,
    // so an empty tracker still reads 0.
    ExpectValues(make, {{136, 255.4, 255}, {175, 0, 0}, {175, 3, 1}, {211, 0, 0}, {211, 1, 1}, {266, 1, 1},
                        {266, 0, 0}, {169, 7, 0}});
    TXQObjTracker fresh;
    EXPECT_EQ(ReadNumber(&fresh, 175), 1) << "a new tracker highlights";
    EXPECT_EQ(fresh.TrackerModel()->HotType(), TTrackerRegionType::hrBar);
    fresh.SetValue(266, 1, QString(), nullptr);
    EXPECT_EQ(fresh.TrackerModel()->HotType(), TTrackerRegionType::hrFrame);
    fresh.SetValue(266, 0, QString(), nullptr);
    EXPECT_EQ(fresh.TrackerModel()->HotType(), TTrackerRegionType::hrBar);

    std::vector<int> ids;
    for (const auto& item : OwnProps(fresh)) ids.push_back(item.Id);
    const std::vector<int> tail = {102, 175, 136, 115, 202, 321, 211, 266, 169};
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector<int>(ids.end() - ptrdiff_t(tail.size()), ids.end()), tail);
    // Key names are matched with their case: the row with the lower-case color leaves the colour
    // at $000000FF.
    ExpectKeyLines<TXQObjTracker>({{"Color", "$00FF0000", "Color:$00FF0000"}, {"FrameRegion", "1", "FrameRegion:1"},
                                   {"FrameRegion", "0", "FrameRegion:0"}, {"color", "$00FF0000", "Color:$000000FF"}});

    auto* e = AddTracker(0, 0, 100, 100, TrackBuffer(100, 400, {{{0, 300, 20, 330}, "Cá"}, {{0, 10, 20, 20}, "Gà"}}));
    EXPECT_EQ(ReadNumber(e, 169), 2);
    e->SetValue(202, 0, "cá", nullptr);
    EXPECT_EQ(ReadText(e, 202), "Cá");
    // The region ends at 330 and the view is 100 high, so the position is 330 + 8 - 100 = 238.
    EXPECT_EQ(ReadNumber(e, 102), 238) << "the region's end is brought 8 pixels inside the view";
    e->SetValue(102, 50.6, QString(), nullptr);
    EXPECT_EQ(ReadNumber(e, 102), 51);

    // Every read of Data makes a new handle; writing one loads its buffer.
    const double h1 = ReadNumber(e, 115), h2 = ReadNumber(e, 115);
    EXPECT_NE(h1, h2);
    const auto* d = Scene.ObjectManager()->GetData(int(h1));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Bytes(), e->GetDataBuffer(nullptr));
    const int other = Scene.ObjectManager()->Add(std::make_unique<TXQData>(TrackBuffer(60, 90, {{{1, 1, 5, 5}, "x"}})));
    e->SetValue(115, other, QString(), nullptr);
    EXPECT_EQ(ReadNumber(e, 169), 1);
    EXPECT_EQ(e->Width(), 60);
    e->SetValue(115, 9999, QString(), nullptr);
    EXPECT_EQ(ReadNumber(e, 169), 1) << "a handle that does not exist is ignored";
}

TEST_F(TrackerScene, SoundPosFollowsTheNarration)
{
    // Regions with the same time span form one sentence whatever number stands before the colon,
    // so these three regions give two sentences.
    auto* e = AddTracker(0, 0, 100, 100,
                  TrackBuffer(100, 600, {{{0, 10, 50, 30}, "1:100-900"}, {{50, 10, 90, 30}, "2:100-900"},
                                         {{0, 400, 50, 430}, "3:1000-2000"}}));
    ASSERT_EQ(e->Sentences()->Count(), 2);
    TTrackerModel* m = e->TrackerModel();
    e->SetValue(321, 150, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), m->GetItem(1)) << "the last region of the sentence";
    // The selection is cleared directly on the model, so selecting the same sentence a second time
    // would show up below as a non-null item.
    m->SetSelItem(nullptr);
    e->SetValue(321, 500.4, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), nullptr) << "the same sentence is selected once";
    // Entering another sentence selects its region and scrolls to it: 430 + 8 - 100 = 338.
    e->SetValue(321, 1500, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), m->GetItem(2));
    EXPECT_EQ(ReadNumber(e, 102), 338);
    e->SetValue(321, 950, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), m->GetItem(2)) << "between sentences the last one stays";
    e->SetValue(321, -1, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), nullptr);
    e->SetValue(321, 150, QString(), nullptr);
    EXPECT_EQ(m->SelItem(), m->GetItem(1)) << "after deselecting the sentence is taken again";
}

// Sound positions and data handles past every integer range: each row is written after the first
// sentence was selected, and a later ordinary position still selects the second one.
TEST_F(TrackerScene, SoundPosAndDataBeyondTheIntegerRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The large values lie past one integer type or another: 4294967296 is 2 to the 32nd and would
    // become 0 if cut to 32 bits, 2147483648 is one more than the largest 32-bit int, and 9.3e18
    // exceeds the signed 64-bit maximum of about 9.22e18. Converting a double to an integer type
    // that cannot hold it is undefined in C++, infinities and NaN included, so the range has to be
    // checked before the conversion.
    const struct {
        uint16_t Id;
        double Value;
        bool Deselects;
    } rows[] = {
        {321, 1e33, false}, {321, inf, false}, {321, 9.3e18, false}, {321, 4294967296.0, false}, {321, nan, false},
        {321, -1e33, true}, {321, -inf, true},
        {115, 1e33, false}, {115, -1e33, false}, {115, inf, false}, {115, nan, false}, {115, 2147483648.0, false},
    };
    const QByteArray buffer = TrackBuffer(100, 600, {{{0, 10, 50, 30}, "1:100-900"}, {{0, 400, 50, 430}, "2:1000-2000"}});
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Id << " := " << row.Value);
        auto* e = AddTracker(0, 0, 100, 100, buffer);
        TTrackerModel* m = e->TrackerModel();
        e->SetValue(321, 150, QString(), nullptr);
        ASSERT_EQ(m->SelItem(), m->GetItem(0));
        e->SetValue(row.Id, row.Value, QString(), nullptr);
        EXPECT_EQ(m->SelItem(), row.Deselects ? nullptr : m->GetItem(0));
        EXPECT_EQ(ReadNumber(e, 169), 2) << "the regions stay";
        e->SetValue(321, 1500, QString(), nullptr);
        EXPECT_EQ(m->SelItem(), m->GetItem(1));
    }
}

TEST_F(TrackerScene, TapsReportTheRegion)
{
    auto* e = AddTracker<TProbeTracker>(20, 30, 100, 100,
                                 TrackBuffer(100, 300, {{{10, 10, 40, 40}, "12"}, {{50, 10, 90, 40}, "Mèo"}}));
    Macro(e->macroOnUser, "RaiseEvent THIS 1, 0");
    std::vector<std::pair<TTrackerRect, QString>> tracked;
    e->OnHottrack = [&](TObject* Sender, const TTrackerRect& R, const QString& ID) {
        EXPECT_EQ(Sender, e);
        tracked.emplace_back(R, ID);
    };
    Play();
    // With the object at (20, 30), scene point (45, 55) is (25, 25) in the picture, inside the
    // first region; (80, 55) is (60, 25), inside the second; (45, 100) is (25, 70), outside both.
    Press({45, 55});
    EXPECT_EQ(e->TrackerModel()->SelText(), "12");
    Release({45, 55});
    ASSERT_EQ(e->Runs.size(), 1u);
    EXPECT_EQ(e->Runs[0].Id, 15);
    // The region's text is read as a number for the first event value; a text that is not one
    // gives 0, as the next tap shows.
    EXPECT_EQ(e->Runs[0].Value1, 12);
    EXPECT_EQ(e->Runs[0].Text, "12");
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].first, (TTrackerRect{10, 10, 40, 40}));

    Press({80, 55});
    Release({80, 55});
    ASSERT_EQ(e->Runs.size(), 2u);
    EXPECT_EQ(e->Runs[1].Value1, 0) << "a text that is no number";
    EXPECT_EQ(e->Runs[1].Text, "Mèo");

    Press({45, 55});
    Release({80, 55});
    EXPECT_EQ(e->Runs.size(), 2u) << "a tap that ends on another region reports nothing";
    Press({45, 100});
    Release({45, 100});
    EXPECT_EQ(e->Runs.size(), 2u) << "nor one outside every region";
    EXPECT_EQ(e->TrackerModel()->SelItem(), nullptr);

    e->SetValue(211, 0, QString(), nullptr);
    Press({45, 55});
    Release({45, 55});
    EXPECT_EQ(e->Runs.size(), 2u) << "tracking off";
}

TEST_F(TrackerScene, HoverSelectsAndWheelScrolls)
{
    auto* e = AddTracker(20, 30, 100, 100, TrackBuffer(100, 400, {{{10, 10, 40, 40}, "Hoa"}}));
    Play();
    EXPECT_TRUE(e->MouseMove(45, 55));
    EXPECT_EQ(e->TrackerModel()->SelText(), "Hoa");
    EXPECT_FALSE(e->MouseMove(95, 55));
    EXPECT_EQ(e->TrackerModel()->SelItem(), nullptr);
    EXPECT_TRUE(e->MouseWheel(-120, 50, 50));
    EXPECT_EQ(ReadNumber(e, 102), 12);
    EXPECT_TRUE(e->MouseWheel(120, 50, 50));
    EXPECT_EQ(ReadNumber(e, 102), 0);
    EXPECT_FALSE(e->MouseWheel(-120, 5, 5)) << "outside the object";
    // After 30 pixels of scrolling the same mouse point reads picture row 25 + 30 = 55, below the
    // region's end at 40.
    e->VScroll(30);
    EXPECT_EQ(ReadNumber(e, 102), 30);
    EXPECT_FALSE(e->MouseMove(45, 55)) << "the region scrolled away";
}

TEST_F(TrackerScene, LinkedScrollBarRunsAlongTheScrollDirection)
{
    auto* bar = new TXQObjScrollbar;
    bar->SetObjName("Bar");
    bar->SetParent(&Scene);
    Scene.AddObject(bar);
    // The bar starts with the other orientation, so the 0 expected below shows that loading the
    // horizontal picture turned it.
    bar->SetOrientation(1);
    bar->SetSize(18, 300);
    auto* e = AddTracker(20, 30, 200, 100);
    e->SetScrollbarName("Bar");
    Play();
    ASSERT_EQ(e->Scrollbar(), bar);
    TTrackerModel m(QRectF(0, 0, 10, 10));
    m.SetScrollOrient(TTrackerOrientation::dtoHorizontal);
    m.SetImage(DibOf(Stripes(700, 80)).get());
    e->SetDataBuffer(m.GetDataBuffer(nullptr, 100));
    EXPECT_EQ(e->Height(), 80) << "a horizontal tracker takes the picture's height";
    EXPECT_EQ(bar->Orientation(), 0);
    // The object keeps its width of 200 and takes the height 80 from the picture, so the bar
    // begins at 30 + 80 = 110 and its old width of 18 becomes its height.
    EXPECT_EQ(QRectF(bar->XPos(), bar->YPos(), bar->Width(), bar->Height()), QRectF(20, 110, 200, 18))
        << "under the object, as thick as the bar was wide";
    EXPECT_EQ(e->MaxScrolling(), 500);
    e->HScroll(120);
    EXPECT_EQ(bar->Position(), 120);
    EXPECT_EQ(ReadNumber(e, 102), 120);
}

TEST_F(TrackerScene, HiddenTrackerReadsItsPicturesAgainFromTheSceneFile)
{
    // The folder is removed when dir goes out of scope, and the file has to last until the hidden
    // tracker has read it again.
    QTemporaryDir dir;
    const QString file = dir.filePath("trk.gmf");
    const QByteArray buf = TrackBuffer(100, 300, {{{10, 10, 40, 40}, "Lá"}});
    {
        TXQScene maker;
        maker.SetDibAttr(200, 200);
        // A first tracker with another picture puts the tested one further back in the file, so
        // reading from a wrong place would not give the expected bytes.
        auto* before = new TXQObjTracker;
        maker.AddObject(before);
        before->SetParent(&maker);
        before->SetObjName("Before");
        before->SetSize(50, 50);
        before->SetDataBuffer(TrackBuffer(40, 90, {}));
        auto* e = new TXQObjTracker;
        maker.AddObject(e);
        e->SetParent(&maker);
        e->SetObjName("Trk");
        e->SetSize(100, 100);
        e->SetDataBuffer(buf);
        // Hidden before saving so that the loaded tracker starts hidden. This buffer did not come
        // from a file, so hiding keeps its picture and there is something to save.
        e->SetVisible(false);
        ASSERT_TRUE(maker.SaveToFile(file));
    }
    TXQScene scene;
    ASSERT_TRUE(scene.LoadFromFile(file));
    auto* e = dynamic_cast<TXQObjTracker*>(scene.GetObjectName("Trk"));
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->TrackerModel()->HasPicture()) << "a hidden tracker lets its pictures go at once";
    EXPECT_EQ(e->TrackerModel()->ItemCount(), 1);
    scene.SetSceneReady(true);
    scene.BeforePlay();
    e->SetVisible(true);
    ASSERT_TRUE(e->TrackerModel()->HasPicture());
    EXPECT_EQ(e->GetDataBuffer(nullptr), buf);
    e->SetVisible(false);
    EXPECT_FALSE(e->TrackerModel()->HasPicture());

    // A buffer given by a script has no place in the file: it stays while hidden.
    e->SetVisible(true);
    e->SetDataBuffer(TrackBuffer(30, 30, {}));
    e->SetVisible(false);
    EXPECT_TRUE(e->TrackerModel()->HasPicture());
}

TEST_F(TrackerScene, FillInLabelsGetAnswerBoxes)
{
    auto* e = AddTracker(20, 30, 150, 100);
    // With this on, a label is split at the # marks: the prompt stands before them, the answer to
    // show between them and the accepted spelling after the equals sign.
    e->TrackerModel()->SetUseExtentText(true);
    e->SetDataBuffer(TrackBuffer(150, 300, {{{10, 10, 140, 40}, "Thủ đô là#Hà Nội#.=ha noi"}, {{10, 50, 140, 80}, "Mèo||"}}));
    ASSERT_EQ(e->TrackerModel()->GetItem(0)->Text(), "Hà Nội");
    e->SetPropText("EditMode", "1");
    EXPECT_TRUE(e->GetPropText().contains("\rEditMode:1\r"));
    Play();
    EXPECT_TRUE(e->EditMode());
    Step();
    ASSERT_EQ(e->EditFieldCount(), 1) << "only the editable label takes an answer";
    TXQObjTextfield* field = e->EditField(0);
    ASSERT_TRUE(Scene.ObjectAlive(field));
    const QRectF box = e->TrackerModel()->GetItem(0)->GetEditingBounds(*e->DibCanvas(), 0, 0);
    EXPECT_EQ(field->XPos(), 20 + box.left());
    EXPECT_EQ(field->YPos(), 30 + box.top());
    field->SetText("ha");
    Step();
    EXPECT_EQ(e->EditFieldCount(), 1);
    // The accepted answer is "ha noi": capitals and a doubled space make no difference, while the
    // partial "ha" before left the box open.
    field->SetText("Ha  Noi");
    Step();
    EXPECT_EQ(e->EditFieldCount(), 0);
    EXPECT_TRUE(e->TrackerModel()->GetItem(0)->ShowText());
    // The box is looked up after one more step. From here on the pointer may be stale, so the test
    // passes it to ObjectAlive as a key and does not follow it.
    Step();
    EXPECT_FALSE(Scene.ObjectAlive(field)) << "the answered box is gone";
}

// The scene's EnableItem command and the memo-picture function reach the tracker through its
// kind interface.
TEST_F(TrackerScene, SceneCommandsEnableRegionsAndGiveThePicture)
{
    auto* e = AddTracker(10, 10, 100, 80, TrackBuffer(100, 200, {{{0, 0, 50, 50}, QStringLiteral("A")}}));
    Scene.executeEnableItem(e, QStringLiteral("A"), false);
    ASSERT_NE(e->TrackerModel()->FindItemName(QStringLiteral("A")), nullptr);
    EXPECT_FALSE(e->TrackerModel()->FindItemName(QStringLiteral("A"))->Enabled);
    Scene.executeEnableItem(e, QStringLiteral("A"), true);
    EXPECT_TRUE(e->TrackerModel()->FindItemName(QStringLiteral("A"))->Enabled);

    const auto dib = DibOf(Stripes(60, 300));
    static_cast<IXQTrackerKind*>(e)->SetImage(dib.get());
    ASSERT_TRUE(e->TrackerModel()->HasPicture());
    EXPECT_NE(e->TrackerModel()->ExerciseHeight(), 0);
}

} // namespace
} // namespace pimoli::test
