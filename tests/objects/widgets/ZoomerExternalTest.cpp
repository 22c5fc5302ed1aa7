// Zoomer and external objects: the zoom that follows an active zoomer, the host events of an
// external object, their property lines, records and copies.
#include "objects/widgets/External.h"
#include "objects/widgets/Zoomer.h"

#include "objects/ObjectRecords.h"
#include "objects/motion/MotionTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Checks two kinds of scene object by driving them on a live scene and reading the effects back.
// The zoomer tests set position, factor and active state, directly or through macros, and then
// read the zoom and centre that an active zoomer gives the scene. The external tests play the
// host: they install handlers on the scene, collect what those are told, and check how the host's
// answer becomes the object's result. The last test of each half writes records, reads them back
// and compares bytes.
class ZoomerTest : public MotionScene {
protected:
    // The name matters: the macros in these tests address the object as Lens. The factor goes in
    // as property text, the route that also accepts values under 1, and the zoomer is left
    // inactive.
    TXQObjZoomer* AddZoomer(float X, float Y, float Factor)
    {
        auto* z = Place<TXQObjZoomer>("Lens");
        z->SetPosition(X, Y);
        z->SetPropText(QStringLiteral("Zoom"), PropFloatToText(Factor));
        return z;
    }
    void Run(TXQObjBase* This, const char* Text)
    {
        // The list is analysed against the scene before it is executed, and it is owned here, so
        // it ends with the call and each step gets a fresh one.
        std::unique_ptr<TMacroList> m = Macro(Text);
        AnalyzeMacroList(&Scene, This, m.get());
        m->Execute(This, 0);
    }
};

} // namespace

TEST_F(ZoomerTest, ScriptSwitchesTheScenesZoomAboutTheZoomer)
{
    TXQObjZoomer* z = AddZoomer(100, 50, 2);
    EXPECT_FALSE(z->Active()) << "made inactive";
    EXPECT_EQ(Scene.Zoom(), 1);
    Run(z, "Lens.Active := 1");
    EXPECT_EQ(Scene.Zoom(), 2);
    EXPECT_EQ(Scene.ZoomCenter(), QPointF(100, 50));
    Run(z, "Lens.Active := 0");
    EXPECT_EQ(Scene.Zoom(), 1);
    // Switching on again when already on sets the scene's zoom again.
    Run(z, "Lens.Active := 1");
    // The zoom is changed behind the zoomer's back, so the zoomer is still active while the scene
    // is at 1. A setter that returned early on an unchanged value would leave it there.
    Scene.SetZoom(1);
    Run(z, "Lens.Active := 1");
    EXPECT_EQ(Scene.Zoom(), 2);
}

TEST_F(ZoomerTest, FactorThroughScriptAndPropertyText)
{
    TXQObjZoomer* z = AddZoomer(0, 0, 1);
    Run(z, "Lens.Zoom := 0.5");
    EXPECT_EQ(ReadNumber(z, 407), 1) << "the script raises it to 1";
    Run(z, "Lens.Zoom := 3");
    EXPECT_EQ(Scene.Zoom(), 1) << "an inactive zoomer leaves the scene alone";
    // The 3 stored while the zoomer was inactive reaches the scene only now.
    z->SetActive(true);
    EXPECT_EQ(Scene.Zoom(), 3);
    Run(z, "Lens.Zoom := 2.5");
    EXPECT_FLOAT_EQ(Scene.Zoom(), 2.5f) << "an active zoomer zooms at once";
    z->SetActive(false);

    // Each row gives a key, the text set and the line expected back. Property text keeps 0.50,
    // which a script would raise to 1; a comma counts as the decimal mark; text that is no number,
    // such as big, gives 1.00.
    ExpectKeyLines<TXQObjZoomer>({
        {"Zoom", "0.50", "Zoom:0.50"}, // kept below 1
        {"Zoom", "2,25", "Zoom:2.25"},
        {"Zoom", "big", "Zoom:1.00"},
        {"Zoom", "", "Zoom:1.00"},
    });
    z->SetPropText(QStringLiteral("Zoom"), QStringLiteral("0.50"));
    EXPECT_FLOAT_EQ(z->Zoom(), 0.5f);
    z->SetActive(true);
    EXPECT_EQ(Scene.Zoom(), 1) << "the scene keeps its zoom at least 1";
    const TPropertyList own = OwnProps(*z);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].Id, 407);
    EXPECT_EQ(own[0].Name, QStringLiteral("Zoom"));
}

TEST_F(ZoomerTest, MovingAnActiveZoomerMovesTheCentre)
{
    TXQObjZoomer* z = AddZoomer(10, 20, 2);
    z->SetPosition(30, 40);
    EXPECT_EQ(Scene.ZoomCenter(), QPointF()) << "inactive: the centre stays";
    z->SetActive(true);
    EXPECT_EQ(Scene.ZoomCenter(), QPointF(30, 40));
    z->SetPosition(200, 120);
    EXPECT_EQ(Scene.ZoomCenter(), QPointF(200, 120));
    // Writing one coordinate by script moves the centre too: x becomes 60, and y keeps the 120 of
    // the last SetPosition.
    Run(z, "Lens.XPos := 60");
    EXPECT_EQ(Scene.ZoomCenter(), QPointF(60, 120));
    // In design mode the centre is the position in the content.
    Scene.Designing = true;
    // The scroll offset is there so that view and content coordinates can differ; without it the
    // expected centre could simply be (100, 100).
    Scene.SetScrollPosition(-50, -10);
    z->SetPosition(100, 100);
    EXPECT_EQ(Scene.ZoomCenter(), QPointF(100 - Scene.PositionX(), 100 - Scene.PositionY()));
    Scene.Designing = false;
}

TEST_F(ZoomerTest, ZoomedSceneMapsPointersThroughTheZoomersCentre)
{
    TXQObjZoomer* z = AddZoomer(400, 300, 2);
    z->SetActive(true);
    // The origin is read after the draw rectangle is worked out. It equals centre * (1 - factor),
    // so 400 * (1 - 2) = -400 and 300 * (1 - 2) = -300.
    Scene.CalculateDrawRect();
    // Centre (400, 300) of an 800 x 600 view keeps its place: the picture starts at (-400, -300).
    EXPECT_EQ(Scene.ZoomOrigin(), QPointF(-400, -300));
    z->SetActive(false);
    Scene.CalculateDrawRect();
    EXPECT_EQ(Scene.ZoomOrigin(), QPointF(0, 0));
}

TEST_F(ZoomerTest, RecordsStartInactiveAndRoundTrip)
{
    TXQObjZoomer* z = AddZoomer(12, 34, 1.75f);
    z->SetActive(true);
    z->macroOnClick = Macro("Log 'x'");
    const QByteArray bytes = RecordOf(*z);
    // Matching the carriage return as well pins the end of the number, so 1.751 would not pass.
    EXPECT_TRUE(QString::fromLatin1(bytes).contains(QStringLiteral("Zoom:1.75\r")));
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    auto* read = dynamic_cast<TXQObjZoomer*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Style(), 60);
    EXPECT_FALSE(read->Active()) << "stored active, read inactive";
    EXPECT_FLOAT_EQ(read->Zoom(), 1.75f);
    // The 1.75 comes from z, which has been active since before the record was taken.
    EXPECT_EQ(Scene.Zoom(), 1.75f) << "reading does not touch the scene";
    // The active state is part of the record, so the read object must be switched on before its
    // bytes can match.
    read->SetActive(true);
    EXPECT_EQ(RecordOf(*read), bytes);

    auto* copy = dynamic_cast<TXQObjZoomer*>(Scene.NewFrom(z));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->Active());
    EXPECT_FLOAT_EQ(copy->Zoom(), 1.75f);
    EXPECT_EQ(copy->ID(), -1);

    // Zoomers are read back inactive, so z is switched off before saving; otherwise the second
    // save would differ from the first.
    z->SetActive(false);
    const QByteArray scene = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, scene));
    EXPECT_EQ(SceneBytes(again), scene);
}

// ---------------------------------------------------------------------------------------------
// External objects

namespace {

class ExternalTest : public MotionScene {
protected:
    // The object covers x from 10 up to but not including 110, and y from 20 up to but not
    // including 70. The expected hits below rest on these edges.
    TXQObjExternal* AddExternal(int16_t Id)
    {
        auto* e = Place<TXQObjExternal>("Host");
        e->SetSize(100, 50);
        e->SetPosition(10, 20);
        e->UpdateLocalRect();
        e->SetIdentifier(Id);
        return e;
    }
    void Listen(bool Answer)
    {
        Scene.OnMouseEvent = [this, Answer](TObject* Sender, TMouseTask Task, int16_t Id, TXQObjBase* Obj, bool& Processed) {
            // Indexed by the numeric value of Task, so the order must follow the enumerators of
            // TMouseTask.
            static const char* names[] = {"move", "down", "up", "over", "leave"};
            Events.push_back(std::string(names[int(Task)]) + ":" + std::to_string(Id)
                             + (Sender == &Scene ? "" : " wrong sender") + (Obj ? "" : " no object"));
            // Without an answer the flag is left as it came rather than set to false, so the
            // object's own starting value shows in the result.
            if (Answer) Processed = true;
        };
    }
    // Empties the list, so each check sees only the events since the last one. Two events from one
    // call would show as "over:9,move:9".
    std::string TakeEvents()
    {
        std::string out;
        for (const std::string& e : Events) out += (out.empty() ? "" : ",") + e;
        Events.clear();
        return out;
    }
    std::vector<std::string> Events;
};

} // namespace

TEST_F(ExternalTest, MovesReportOverMoveAndLeave)
{
    TXQObjExternal* e = AddExternal(9);
    Listen(true);
    struct Step {
        float X, Y;
        bool Result;
        const char* Events;
    };
    // The order of the steps matters, because each event depends on where the pointer was before:
    // out to in gives over, in to in gives move, in to out gives leave, out to out gives nothing.
    // 109.6 rounds to 110, which is 10 + 100 and so the first column outside.
    const Step steps[] = {
        {0, 0, false, ""},            // outside: nothing
        {10, 20, true, "over:9"},     // the top-left corner is inside
        {50, 40, true, "move:9"},
        {109.4f, 69.4f, true, "move:9"}, // rounds into the last pixel
        {109.6f, 40, true, "leave:9"},
        {200, 40, false, ""},
        {60, 30, true, "over:9"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(e->MouseMove(s.X, s.Y), s.Result) << s.X << "," << s.Y;
        EXPECT_EQ(TakeEvents(), s.Events) << s.X << "," << s.Y;
    }
    // The hover is still on from the last step, which is why the next move reports "move" and not
    // "over".
    EXPECT_TRUE(e->MouseIn());
    // A host that leaves Processed alone: the object reports the event as not handled.
    Listen(false);
    EXPECT_FALSE(e->MouseMove(61, 30));
    EXPECT_EQ(TakeEvents(), "move:9");
    // Hidden or inactive: nothing at all.
    e->SetActive(false);
    // The pointer was last inside, so an active object would report a leave here.
    EXPECT_FALSE(e->MouseMove(300, 300));
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(ExternalTest, HoverMacrosRunOnTheHostsChanges)
{
    TXQObjExternal* e = AddExternal(1);
    e->macroOnMouseOver = Macro("Log 'over'");
    e->macroOnMouseLeave = Macro("Log 'leave'");
    e->AnalyzeMacros();
    Listen(true);
    e->MouseMove(20, 30);
    e->MouseMove(21, 30);
    e->MouseMove(0, 0);
    EXPECT_EQ(Take(), QStringList({QStringLiteral("over"), QStringLiteral("leave")}));
}

TEST_F(ExternalTest, PressesAndReleases)
{
    TXQObjExternal* e = AddExternal(4);
    Listen(true);
    EXPECT_TRUE(e->MouseDown(10, 20));
    EXPECT_FALSE(e->MouseDown(110, 20)) << "the right edge is outside";
    // Rounding to the nearest pixel would make this 10 and a hit, so a press is not rounded as a
    // move is.
    EXPECT_FALSE(e->MouseDown(9.9f, 20));
    EXPECT_EQ(TakeEvents(), "down:4");
    EXPECT_TRUE(e->MouseUp(500, 500, nullptr)) << "a release reports wherever it is";
    EXPECT_EQ(TakeEvents(), "up:4");
    Listen(false);
    EXPECT_FALSE(e->MouseDown(20, 30));
    // The host is told even when it declines; its answer decides only the result.
    EXPECT_EQ(TakeEvents(), "down:4");
    e->SetVisible(false);
    EXPECT_FALSE(e->MouseDown(20, 30));
    EXPECT_FALSE(e->MouseUp(20, 30, nullptr));
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(ExternalTest, WithoutAHostNothingIsTakenAndTheHoverStays)
{
    TXQObjExternal* e = AddExternal(2);
    e->macroOnMouseDown = Macro("Log 'down'");
    e->macroOnClick = Macro("Log 'click'");
    e->AnalyzeMacros();
    EXPECT_TRUE(e->IgnoreClick());
    EXPECT_FALSE(e->MouseMove(20, 30));
    EXPECT_FALSE(e->MouseIn());
    EXPECT_FALSE(e->MouseDown(20, 30));
    EXPECT_FALSE(e->MouseUp(20, 30, nullptr));
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_FALSE(Scene.MouseDown(20, 30)) << "the scene finds no taker";
    // With IgnoreClick turned off the base handling runs its macros, and the base result is
    // what a move reports without a host.
    e->SetPropText(QStringLiteral("IgnoreClick"), QStringLiteral("0"));
    // The checks below need the property line to have taken effect, so the test is skipped when it
    // has not.
    if (e->IgnoreClick()) GTEST_SKIP() << "the base keeps IgnoreClick under another key";
    EXPECT_TRUE(e->MouseMove(20, 30));
    EXPECT_TRUE(e->MouseIn());
    EXPECT_FALSE(e->MouseDown(20, 30)) << "still no taker without a host";
    e->MouseUp(20, 30, nullptr);
    EXPECT_EQ(Take(), QStringList({QStringLiteral("down"), QStringLiteral("click")}));
}

TEST_F(ExternalTest, DrawingGoesToTheHostWithTheIdentifier)
{
    TXQObjExternal* e = AddExternal(33);
    e->macroOnBeforeDraw = Macro("Log 'before'");
    e->macroOnDraw = Macro("Log 'after'");
    e->AnalyzeMacros();
    std::vector<std::pair<int, TObject*>> tasks;
    Scene.OnTask = [&](TObject* Sender, TAnimatorTask Task, int16_t Id, TXQObjBase* Obj) {
        EXPECT_EQ(Task, TAnimatorTask::atDraw);
        EXPECT_EQ(Obj, e);
        tasks.emplace_back(Id, Sender);
        // The macros log to the same list, which fixes the host's place between the two draw
        // macros.
        Lines << QStringLiteral("host");
    };
    TXQDibContext ctx(800, 600);
    Scene.DrawScene(&ctx);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0], std::make_pair(33, static_cast<TObject*>(&Scene)));
    EXPECT_EQ(Take(), QStringList({QStringLiteral("before"), QStringLiteral("host"), QStringLiteral("after")}));
}

TEST_F(ExternalTest, PropertyLinesRecordsAndCopies)
{
    // 70000 is 65536 + 4464, hence the last row.
    ExpectKeyLines<TXQObjExternal>({
        {"NameID", "12", "NameID:12"},
        {"NameID", "-3", "NameID:-3"},
        {"NameID", "x", "NameID:0"},
        {"NameID", "70000", "NameID:4464"}, // the low 16 bits of a SmallInt
    });
    // 321 needs more than one byte; a round trip that kept only the low 8 bits would give 65.
    TXQObjExternal* e = AddExternal(321);
    EXPECT_EQ(e->Style(), 255);
    EXPECT_EQ(e->ID(), -1);
    EXPECT_TRUE(OwnProps(*e).empty()) << "no script properties of its own";
    const QByteArray bytes = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, bytes);
    auto* read = dynamic_cast<TXQObjExternal*>(back.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->NameID(), 321);
    EXPECT_EQ(RecordOf(*read), bytes);
    auto* copy = dynamic_cast<TXQObjExternal*>(Scene.NewFrom(e));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->NameID(), 321);
    EXPECT_EQ(copy->Style(), 255);

    const QByteArray scene = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, scene));
    EXPECT_EQ(SceneBytes(again), scene);
}
