// The demo content: the four scene files written, read back, their pictures, frames, rows and the
// greeting sound, the macros their taps run, and what the first frame shows.
#include "DemoScenes.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Stars.h"
#include "objects/widgets/DrawObj.h"
#include "platform/SoundFixtures.h"
#include "scene/HeadlessRun.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// A tenth of a second of mono sine: 2205 samples at 22050 a second, swinging between -8000 and
// 8000, well inside 16 bits. The samples follow from a formula alone, so the bytes are repeatable
// and can be compared with what a scene file gives back.
QByteArray Greeting()
{
    std::vector<int16_t> tone(2205);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(double(i) * 0.2));
    return test::MakeWav(tone, 22050, 1);
}

QString FileOf(const QString& Data, const TDemoFile& File)
{
    return QDir(QDir(Data).filePath(QString::fromLatin1(File.Folder))).filePath(QString::fromLatin1(File.FileName));
}

std::string NameOf(const TDemoFile& File) { return std::string(File.Folder) + "/" + File.FileName; }

// Draws one frame with no player. The context is as large as the scene's view and is cleared
// first, so pixels nothing paints stay as Clear left them. The deep copy lets the picture outlive
// the local context. BeforePlay is not called here: a caller that needs what play start prepares
// must call it first.
QImage Render(TXQScene& Scene)
{
    TXQDibContext ctx(Scene.ViewWidth(), Scene.ViewHeight());
    ctx.Clear();
    Scene.DoDraw(&ctx);
    return ctx.Bitmap()->copy();
}

// A missing list gives an empty string, so a comparison fails with a readable message instead of a
// crash.
QString MacroText(TMacroList* List) { return List ? List->Decode(0) : QString(); }

// What tapping an object does.
enum class TTap { Nothing, Greeting, Open, Back };
// One expectation, shared by the test of the stored macros and the test that really taps.
// PartOpened is the number the open event must carry and stays 0 in the other rows.
struct TTapCase {
    TDemoPart Part;
    const char* Object;
    TTap Does;
    int PartOpened; // for Open
};
// A new row is checked by both tap tests, except that Nothing rows are only looked up for an
// absent click macro and never tapped. The CardABC row, for example, expects a stored line with
// parameters 101 and 2, and then one raised event whose second number is 2.
const TTapCase TapCases[] = {
    {TDemoPart::User, "Background", TTap::Nothing, 0},  {TDemoPart::User, "Title", TTap::Nothing, 0},
    {TDemoPart::User, "Row", TTap::Nothing, 0},         {TDemoPart::User, "Sun", TTap::Greeting, 0},
    {TDemoPart::User, "Ball", TTap::Greeting, 0},       {TDemoPart::User, "CardEnglish", TTap::Open, 1},
    {TDemoPart::User, "CardABC", TTap::Open, 2},        {TDemoPart::User, "CardMath", TTap::Open, 3},
    // The English things say their words (DemoEnglishTest).
    {TDemoPart::English, "Back", TTap::Back, 0},
    {TDemoPart::English, "SunWord", TTap::Nothing, 0},  {TDemoPart::ABC, "Back", TTap::Back, 0},
    {TDemoPart::Math, "Back", TTap::Back, 0},
    {TDemoPart::Math, "Number1", TTap::Greeting, 0},    {TDemoPart::Math, "Number2", TTap::Greeting, 0},
    {TDemoPart::Math, "Number3", TTap::Greeting, 0},    {TDemoPart::Math, "Ball3_3", TTap::Nothing, 0},
};

// Each test gets its own fixture object, hence its own temporary folder with freshly written
// scenes; nothing one test changes reaches another.
class DemoScenes : public ::testing::Test {
protected:
    // The kinds are registered before any scene is written or loaded. A failed ASSERT here keeps
    // the test body from running on a half-written folder.
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
        Data = Dir.filePath(QStringLiteral("Data"));
        QString error;
        ASSERT_TRUE(WriteDemoData(Data, Sound, error)) << error.toStdString();
    }

    // Loads a separate scene on each call, owned by the caller, so hiding objects or playing it
    // leaves the file and other loads alone. A failed load is recorded but the scene is still
    // returned; null comes back only when DemoFiles has no entry for Part.
    std::unique_ptr<TXQScene> Load(TDemoPart Part)
    {
        for (const TDemoFile& f : DemoFiles)
            if (f.Part == Part) {
                auto scene = std::make_unique<TXQScene>();
                EXPECT_TRUE(scene->LoadFromFile(FileOf(Data, f))) << NameOf(f);
                return scene;
            }
        return nullptr;
    }

    QTemporaryDir Dir;
    QString Data;
    // Kept as a member because the same bytes are written in SetUp and compared after loading.
    const QByteArray Sound = Greeting();
};

} // namespace

TEST_F(DemoScenes, EveryFileLoadsBackWithPicturesAndTheGreeting)
{
    for (const TDemoFile& f : DemoFiles) {
        SCOPED_TRACE(NameOf(f));
        TXQScene s;
        ASSERT_TRUE(s.LoadFromFile(FileOf(Data, f)));
        EXPECT_TRUE(s.SceneReady());
        EXPECT_EQ(s.Width(), SceneWidth);
        EXPECT_EQ(s.Height(), SceneHeight);
        EXPECT_EQ(s.ViewWidth(), SceneWidth);
        EXPECT_EQ(s.ViewHeight(), SceneHeight);

        // Fatal, because entry 0 is fetched and used just below.
        ASSERT_GE(s.SoundCount(), 1) << "the greeting first, then the page's own sounds";
        EXPECT_EQ(s.GetSoundName(QString::fromLatin1(GreetingName)), 0);
        TSoundEntry* greeting = s.GetSoundEntry(0);
        greeting->Reload();
        EXPECT_EQ(greeting->Bytes(), Sound) << "the WAV is stored unchanged";

        ASSERT_GE(s.ObjectCount(), 4);
        EXPECT_GE(s.DibCount(), 4);
        EXPECT_EQ(s.GetObject(0)->ObjName(), QStringLiteral("Background")) << "drawn first, under everything";
        for (TXQObjBase* obj : *s.ObjectList()) {
            SCOPED_TRACE(obj->ObjName().toStdString());
            if (!dynamic_cast<TXQObjDraw*>(obj)) continue; // the other kinds: their page's own test
            ASSERT_NE(obj->DibObject(), nullptr);
            EXPECT_FALSE(obj->DibObject()->IsEmpty());
            EXPECT_GT(obj->Width(), 0);
            EXPECT_GT(obj->Height(), 0);
            const QRectF r = obj->ObjRect();
            // Overlap is enough: a picture may stick out of the scene, as a tiled row may at the
            // right, but must not lie wholly outside.
            EXPECT_TRUE(r.intersects(QRectF(0, 0, SceneWidth, SceneHeight))) << "every picture is on screen";
        }
        // Comparing the two truth values checks both directions: a part without the button fails,
        // and so does a menu that has one.
        EXPECT_EQ(s.ObjectNameExists(QStringLiteral("Back")), f.Part != TDemoPart::User)
            << "every part has a way back; the menu has none";
    }
}

TEST_F(DemoScenes, TapMacrosAreStoredAndParsed)
{
    for (const TTapCase& c : TapCases) {
        SCOPED_TRACE(c.Object);
        std::unique_ptr<TXQScene> s = Load(c.Part);
        TXQObjBase* obj = s->GetObjectName(QString::fromLatin1(c.Object));
        ASSERT_NE(obj, nullptr);
        TMacroList* click = obj->macroOnClick.get();
        // The list itself must be absent; an empty one would fail too. The loop then moves on,
        // since the checks below dereference it.
        if (c.Does == TTap::Nothing) {
            EXPECT_EQ(click, nullptr);
            continue;
        }
        ASSERT_NE(click, nullptr);
        EXPECT_FALSE(obj->IgnoreClick());
        // With exactly one line, item 0 is the whole macro and no further command can hide behind
        // it.
        ASSERT_EQ(click->Count(), 1);
        const TMacroItem* line = click->GetItem(0);
        switch (c.Does) {
        case TTap::Greeting:
            // The text is compared with the helper that builds it, while the parsed command and
            // parameters are compared with literals. Changing a helper's wording or numbers
            // therefore still shows up here. The quotes are part of the parsed parameter.
            EXPECT_EQ(MacroText(click), GreetingMacro());
            EXPECT_EQ(line->Command, mcPlaySound);
            EXPECT_EQ(line->Parameter1, QStringLiteral("\"XinChao\""));
            break;
        case TTap::Open:
            EXPECT_EQ(MacroText(click), OpenPartMacro(c.PartOpened));
            EXPECT_EQ(line->Command, mcRaiseEvent);
            EXPECT_EQ(line->Parameter1, QStringLiteral("101"));
            EXPECT_EQ(line->Parameter2, QString::number(c.PartOpened));
            break;
        case TTap::Back:
            EXPECT_EQ(MacroText(click), BackMacro());
            EXPECT_EQ(line->Command, mcRaiseEvent);
            EXPECT_EQ(line->Parameter1, QStringLiteral("102"));
            break;
        case TTap::Nothing: break;
        }
    }
}

// A press and release at the middle of each tappable picture, in a playing scene.
TEST_F(DemoScenes, TapsQueueTheGreetingOrRaiseTheUserEvent)
{
    for (const TTapCase& c : TapCases) {
        if (c.Does == TTap::Nothing) continue;
        SCOPED_TRACE(c.Object);
        std::unique_ptr<TXQScene> s = Load(c.Part);
        std::vector<std::pair<int, int>> events;
        // Records the raised numbers in order, so a double or stray event shows up as well as a
        // missing one. It must be set before the tap.
        s->OnUserEvent = [&events](TObject*, TXQObjBase*, int A, int B) { events.emplace_back(A, B); };
        s->BeforePlay(); // binds the macros to the scene, as the player does
        s->SetPlaying(true);
        TXQObjBase* obj = s->GetObjectName(QString::fromLatin1(c.Object));
        ASSERT_NE(obj, nullptr);
        const QPointF mid = obj->ObjRect().center();
        ASSERT_TRUE(obj->MouseDown(float(mid.x()), float(mid.y()))) << "the middle of the picture is solid";
        obj->MouseUp(float(mid.x()), float(mid.y()), nullptr);
        switch (c.Does) {
        case TTap::Greeting:
            ASSERT_EQ(s->QueuedSounds().Count(), 1);
            // The queue must hold the scene's own entry 0, not a copy, and name the tapped object
            // as its source.
            EXPECT_EQ(s->QueuedSounds().GetItem(0)->Entry, s->GetSoundEntry(0));
            EXPECT_EQ(s->QueuedSounds().GetItem(0)->Obj, obj);
            EXPECT_TRUE(events.empty());
            break;
        case TTap::Open:
            EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{OpenPartEvent, c.PartOpened}}));
            EXPECT_EQ(s->QueuedSounds().Count(), 0);
            break;
        case TTap::Back:
            // The back event is expected with 0 as its second number.
            EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{BackEvent, 0}}));
            break;
        case TTap::Nothing: break;
        }
        s->SetPlaying(false);
    }
}

TEST_F(DemoScenes, RowsAreTiledAndBallsShowFramesOfOneSheet)
{
    for (TDemoPart part : {TDemoPart::User, TDemoPart::English, TDemoPart::ABC, TDemoPart::Math}) {
        SCOPED_TRACE(int(part));
        std::unique_ptr<TXQScene> s = Load(part);
        auto* row = dynamic_cast<TXQObjDraw*>(s->GetObjectName(QStringLiteral("Row")));
        ASSERT_NE(row, nullptr);
        EXPECT_GT(row->RepeatTime(), 10);
        EXPECT_GT(row->Spacing(), 0);
        EXPECT_EQ(row->Orientation(), 0) << "a row";
        // Each repeat counts its gap, the last one included: a picture 40 wide with spacing 10,
        // repeated 12 times, makes (40 + 10) * 12 = 600.
        EXPECT_EQ(row->Width(), (row->DibObject()->Width() + row->Spacing()) * row->RepeatTime());
        EXPECT_GE(row->XPos() + row->Width(), SceneWidth) << "the row runs across the whole scene";
    }

    // The menu's ball: frame 3 of its sheet. The numbers' balls: frames 0 .. 3 of one sheet.
    struct FrameCase {
        TDemoPart Part;
        const char* Object;
        int Frame;
    };
    // The Math rows follow (number + position - 2) modulo 4: Ball2_2 gives 2, and Ball3_3 gives 4,
    // which wraps to frame 0.
    const FrameCase cases[] = {
        {TDemoPart::User, "Ball", 3},      {TDemoPart::English, "Ball", 0},   {TDemoPart::Math, "Ball1_1", 0},
        {TDemoPart::Math, "Ball2_1", 1},   {TDemoPart::Math, "Ball2_2", 2},   {TDemoPart::Math, "Ball3_1", 2},
        {TDemoPart::Math, "Ball3_2", 3},   {TDemoPart::Math, "Ball3_3", 0},
    };
    const QStringList names = {QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green"),
                               QStringLiteral("orange")};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.Object);
        std::unique_ptr<TXQScene> s = Load(c.Part);
        TXQObjBase* ball = s->GetObjectName(QString::fromLatin1(c.Object));
        ASSERT_NE(ball, nullptr);
        TDibObject* sheet = ball->DibObject();
        // Fatal, since frames 0 to 3 are read by index below.
        ASSERT_EQ(sheet->FrameCount(), 4) << "the frame list survives the scene file";
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet->GetFrameInfo(i)->Name, names[i]);
        const TDexFrameItem* frame = sheet->GetFrameInfo(c.Frame);
        EXPECT_EQ(sheet->Width(), 4 * sheet->FrameWidth());
        // The object's origin is a place in the sheet, not on the screen: it picks the top left
        // corner of the part that is shown.
        EXPECT_EQ(QPoint(ball->OriginX(), ball->OriginY()), frame->Position);
        EXPECT_EQ(QSize(ball->Width(), ball->Height()), frame->Size);

        // Drawn, the object shows its frame's pixels: a point low right of the centre (the ball's
        // own colour, away from the stripes and the shine).
        const QImage shot = Render(*s);
        // For a ball 80 by 80 this is the point (60, 50).
        const QPoint in(ball->Width() * 3 / 4, ball->Height() * 5 / 8);
        const QRgb shown = shot.pixel(int(ball->XPos()) + in.x(), int(ball->YPos()) + in.y());
        const QRgb sheetPixel = sheet->Image()->pixel(frame->Position + in);
        // The sample must be opaque, or the background would blend into the drawn pixel and the
        // equality below could not hold.
        EXPECT_EQ(qAlpha(sheetPixel), 255);
        EXPECT_EQ(shown, sheetPixel);
    }
}

TEST_F(DemoScenes, FirstFrameIsBrightAndEveryPictureShows)
{
    for (const TDemoFile& f : DemoFiles) {
        SCOPED_TRACE(NameOf(f));
        std::unique_ptr<TXQScene> s = Load(f.Part);
        const QImage shot = Render(*s);
        ASSERT_EQ(shot.size(), QSize(SceneWidth, SceneHeight));

        // The background covers the whole view with light colours at the top.
        int opaque = 0;
        QSet<QRgb> colours;
        // Every seventh pixel both ways keeps the scan quick. The expected count rounds up because
        // pixel 0 is sampled too: a width of 800 gives (800 + 6) / 7 = 115 columns, at 0, 7 and so
        // on to 798.
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) {
                const QRgb p = shot.pixel(x, y);
                opaque += qAlpha(p) == 255;
                colours.insert(p);
            }
        EXPECT_EQ(opaque, ((shot.width() + 6) / 7) * ((shot.height() + 6) / 7));
        EXPECT_GT(colours.size(), 200) << "pictures, not a flat fill";
        const QColor sky(shot.pixel(SceneWidth / 2, 5));
        EXPECT_GT(sky.lightness(), 120);
        EXPECT_GT(sky.saturation(), 60);

        // Each picture changes what is shown where it lies: hidden, its pixels go back.
        for (TXQObjBase* obj : *s->ObjectList()) {
            if (obj->ObjName() == u"Background" || !obj->IsDrawingObject() || !obj->Visible()) continue;
            SCOPED_TRACE(obj->ObjName().toStdString());
            // One object is hidden at a time and shown again at once, so each comparison is
            // against the full picture less that object. An object wholly covered by later ones
            // would change nothing and fail.
            obj->SetVisible(false);
            const QImage without = Render(*s);
            obj->SetVisible(true);
            // Widened to whole pixels, then clipped to the picture, so pixel() is never asked for
            // a point outside it.
            const QRect r = obj->ObjRect().toAlignedRect().intersected(shot.rect());
            int changed = 0;
            for (int y = r.top(); y <= r.bottom(); y += 2)
                for (int x = r.left(); x <= r.right(); x += 2) changed += shot.pixel(x, y) != without.pixel(x, y);
            // A star field scatters small stars over its box: some of it is painted.
            const bool scattered = obj->Style() == TXQObjStars::StarsStyle;
            // Every second pixel each way samples a quarter of the box, and a tenth of those must
            // differ: a box 100 by 60 has 1500 samples, so more than 150 must change.
            EXPECT_GT(changed, scattered ? 20 : r.width() * r.height() / 4 / 10) << "at least a tenth of its box is painted";
        }
    }
}

TEST_F(DemoScenes, TheMenuPlaysThroughTheHeadlessRunner)
{
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    THeadlessRun run;
    ASSERT_TRUE(run.Open(QStringLiteral("User.gmf"), Data, user)) << run.LastError().toStdString();
    run.RunFrames(3);
    const QImage shot = run.Picture();
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), QSize(SceneWidth, SceneHeight)) << "one viewer pixel per scene unit";
    // A second load, drawn without the player, serves as the reference for the player's picture.
    std::unique_ptr<TXQScene> s = Load(TDemoPart::User);
    s->BeforePlay(); // labels render their pictures when play starts
    const QImage direct = Render(*s);
    // The player may add its own marks (a cursor); the scene itself must be what it shows.
    int differing = 0;
    // The player's pixel is forced opaque so only its colour counts. The direct one is not, so a
    // see-through pixel there counts as a difference.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) differing += (shot.pixel(x, y) | 0xFF000000u) != direct.pixel(x, y);
    // Under one pixel in a hundred may differ; at 800 by 600 that is fewer than 4800.
    EXPECT_LT(differing, shot.width() * shot.height() / 100) << "the player shows the scene as drawn";
}
