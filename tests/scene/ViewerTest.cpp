// The viewer control: key codes and scene keys, keys through Qt events, edge-zone navigation,
// touch only while playing, the double-click press, opening and the owner's events, key buttons,
// painting, resizing and visible bounds, snapshots, the keyboard requests and pointer shapes.
#include "SceneTestKinds.h"

#include "core/PathAlias.h"
#include "scene/GesRecognizer.h"
#include "scene/Player.h"
#include "scene/Viewer.h"
#include "scripting/Macros.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// The constructor stores this number in FStyle and SetUp registers TPaint under it. The two must
// agree, or a saved scene would not come back with its TPaint objects.
constexpr uint8_t PaintStyle = 225;
// Both carry full alpha because QImage::pixel returns alpha too and the painting test compares
// whole pixels.
constexpr QRgb Red = 0xFFFF0000, Blue = 0xFF0000FF;

// TColor keeps red in its lowest byte while QRgb keeps blue there, so the two channels trade
// places and alpha is dropped: Red 0xFFFF0000 becomes 0x0000FF and Blue 0xFF0000FF becomes
// 0xFF0000.
TColor ToColor(QRgb c) { return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }

// Fills its rectangle with its stored colour; may want typed keys.
class TPaint : public TXQObjBase {
public:
    TPaint() { FStyle = PaintStyle; }
    // The base class reads its own fields first, then the colour follows. A failed base read stops
    // before the colour is touched. The order has to mirror Write.
    bool ReadFromStream(QIODevice& f, uint32_t Version) override
    {
        return TXQObjBase::ReadFromStream(f, Version) && ReadLE(f, Colour);
    }
    bool Write(QIODevice& f) override { return TXQObjBase::Write(f) && WriteLE(f, Colour); }
    // Gives a blank object of the same type; the colour is not carried over.
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TPaint>(); }
    void Draw(TXQDibContext* ADib) override { ADib->FillRect(LocalRect(), Colour, 100); }
    bool KeyNeeded() const override { return NeedsKeys; }
    bool KeyNumbers() const override { return Numbers; }
    uint32_t Colour = 0;
    // Neither this flag nor Numbers is written to the stream, so a loaded object starts with both
    // false and a test must set them after opening the scene.
    bool NeedsKeys = false;
    bool Numbers = false;
};

// Each test saves a small scene into its own temporary folder and loads it through a real
// TXQViewer, so saving, loading and object creation by kind number are all exercised before the
// behaviour under test.
class Viewer : public ::testing::Test {
protected:
    // The kinds have to be registered before a scene that holds them is loaded. A failed ASSERT
    // here keeps the test body from running, so no test works with a folder that could not be
    // made.
    void SetUp() override
    {
        RegisterTestKinds();
        RegisterSceneObjectKind(PaintStyle, SceneObjectKindOf<TPaint>("TPaint", false));
        ASSERT_TRUE(Dir.isValid());
    }

    // Left half red, right half blue; key macros for the listed keys (down, up).
    QString Write(const QString& Name, std::initializer_list<int> DownKeys = {}, std::initializer_list<int> UpKeys = {},
                  bool SizeX = false)
    {
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        s.SetEnableSizeX(SizeX);
        // The halves meet at x = 32 and together cover the 64 x 40 picture, so a pixel's colour
        // tells which object painted it.
        Add<TPaint>(s, "left", 0, 0, 32, 40)->Colour = ToColor(Red);
        Add<TPaint>(s, "right", 32, 0, 32, 40)->Colour = ToColor(Blue);
        // Scene keys count from 1 and the macro lists from 0: the list {1, 8} fills slots 0 and 7.
        // What the macro does is unimportant here; its presence marks the key as used.
        for (int k : DownKeys) s.macroDownKeys[size_t(k - 1)] = ParseMacroText(QStringLiteral("Show left"));
        for (int k : UpKeys) s.macroUpKeys[size_t(k - 1)] = ParseMacroText(QStringLiteral("Show left"));
        const QString path = Dir.filePath(Name);
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(s.SaveToFile(path));
        return path;
    }
    void Open(TXQViewer& v, const QString& File)
    {
        // An ASSERT that fails here leaves only this helper; the calling test goes on with its
        // next statement.
        ASSERT_TRUE(v.LoadFromFile(File));
        v.Play();
        ASSERT_TRUE(v.Playing());
    }
    // Needs a viewer that already has a player, so call it only after a scene was loaded.
    static TXQScene* Main(TXQViewer& v) { return v.Player()->MainScene(); }

    QTemporaryDir Dir;
};

// Checks the two mappings one after the other: Qt key to platform code, then platform code to
// scene key 1 to 10. Scene key 0 means that the code drives no scene key. Return and Enter share
// code 13 and so both end at scene key 6, while Menu has no code at all and gives 0 twice.
TEST_F(Viewer, KeyCodesAndSceneKeys)
{
    const struct {
        int QtKey;
        uint16_t Code;
        int SceneKey;
    } keys[] = {
        {Qt::Key_Left, 37, 1},   {Qt::Key_Right, 39, 2},  {Qt::Key_Up, 38, 3},      {Qt::Key_Down, 40, 4},
        {Qt::Key_Space, 32, 5},  {Qt::Key_Return, 13, 6}, {Qt::Key_Enter, 13, 6},   {Qt::Key_Escape, 27, 7},
        {Qt::Key_Control, 17, 8}, {Qt::Key_Shift, 16, 9}, {Qt::Key_Alt, 18, 10},    {Qt::Key_Backspace, 8, 0},
        {Qt::Key_Home, 36, 0},   {Qt::Key_End, 35, 0},    {Qt::Key_Delete, 46, 0},  {Qt::Key_A, 65, 0},
        {Qt::Key_Z, 90, 0},      {Qt::Key_5, 53, 0},      {Qt::Key_F1, 112, 0},     {Qt::Key_Back, 137, 0},
        {Qt::Key_VolumeDown, 174, 0}, {Qt::Key_VolumeUp, 175, 0}, {Qt::Key_Menu, 0, 0},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(PlatformKeyCode(k.QtKey), k.Code) << k.QtKey;
        EXPECT_EQ(SceneKeyOfCode(k.Code), k.SceneKey) << k.QtKey;
    }
}

// KeyDown and KeyUp take the code and the character by reference and clear them to report that
// they were consumed. That happens even for keys without a scene key, such as Backspace or the
// letter a.
TEST_F(Viewer, KeysHoldAndReleaseTheirSceneKeys)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("keys.gmf")));
    // A key may arrive as a code or as a character alone: the space holds scene key 5 both as {0,
    // ' '} and as {32, 0}. SceneKey 0 expects no key to be held.
    const struct {
        uint16_t Key;
        char Char;
        int SceneKey;
    } cases[] = {
        {37, 0, 1}, {39, 0, 2}, {38, 0, 3}, {40, 0, 4}, {0, ' ', 5}, {32, 0, 5}, {13, 0, 6},
        {27, 0, 7}, {17, 0, 8}, {16, 0, 9}, {18, 0, 10}, {0, 'a', 0}, {8, 0, 0}, {36, 0, 0},
    };
    for (const auto& c : cases) {
        uint16_t key = c.Key;
        QChar ch = c.Char ? QChar(QLatin1Char(c.Char)) : QChar();
        v.KeyDown(key, ch, Qt::NoModifier);
        EXPECT_EQ(key, 0) << c.Key << " consumed";
        EXPECT_TRUE(ch.isNull());
        // Compares all ten buffers, so holding an additional key fails as surely as not holding
        // the right one.
        for (int id = 1; id <= 10; ++id) EXPECT_EQ(Main(v)->KeyBuffer(id), id == c.SceneKey) << c.Key << "/" << id;
        // KeyDown has cleared both variables, so they are filled again; otherwise KeyUp would be
        // given no key to release.
        key = c.Key;
        ch = c.Char ? QChar(QLatin1Char(c.Char)) : QChar();
        v.KeyUp(key, ch, Qt::NoModifier);
        EXPECT_EQ(key, 0);
        for (int id = 1; id <= 10; ++id) EXPECT_FALSE(Main(v)->KeyBuffer(id));
    }
}

TEST_F(Viewer, BackVolumeAndNoPlayer)
{
    TXQViewer bare;
    uint16_t key = 37;
    QChar ch;
    bare.KeyDown(key, ch, Qt::NoModifier);
    EXPECT_EQ(key, 37); // without a player nothing happens
    key = 137;
    bare.KeyDown(key, ch, Qt::NoModifier);
    EXPECT_EQ(key, 0); // the back key is consumed even so

    TXQViewer v;
    Open(v, Write(QStringLiteral("back.gmf")));
    key = 137;
    v.KeyDown(key, ch, Qt::NoModifier);
    EXPECT_EQ(key, 0);
    // Consuming the back key must not hold a scene key as a side effect.
    for (int id = 1; id <= 10; ++id) EXPECT_FALSE(Main(v)->KeyBuffer(id));
    for (uint16_t volume : {uint16_t(174), uint16_t(175)}) {
        key = volume;
        v.KeyDown(key, ch, Qt::NoModifier);
        EXPECT_EQ(key, volume); // left to the platform
    }
}

TEST_F(Viewer, QtKeyEventsReachTheSceneKeys)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("qt.gmf")));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &down);
    EXPECT_TRUE(Main(v)->KeyBuffer(1));
    // The last argument marks the event as auto-repeat. Qt sends such releases while the key is
    // still physically down, so honouring them would make a held key flicker.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&v, &repeated);
    EXPECT_TRUE(Main(v)->KeyBuffer(1)); // a repeat's release is no release
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&v, &up);
    EXPECT_FALSE(Main(v)->KeyBuffer(1));

    // A space event brings both its key and its text. The pair must still act as one key: held
    // after the press, free after a single release.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&v, &space);
    EXPECT_TRUE(Main(v)->KeyBuffer(5));
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&v, &spaceUp);
    EXPECT_FALSE(Main(v)->KeyBuffer(5));
}

// The zones are 88 pixels wide at either side. In a control of 640, x below 88 holds key 1 and x
// above 640 - 88 = 552 holds key 2. The borders belong to the middle: 87.5 navigates but 88 does
// not, 552.5 navigates but 552 does not.
TEST_F(Viewer, EdgeZonesHoldArrowKeysUntilTheRelease)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("edge.gmf")));
    // The x values in the table are worked out for this default width.
    ASSERT_EQ(v.width(), 640);
    const struct {
        bool Navigate;
        float X;
        int HeldKey;
    } cases[] = {{true, 10, 1}, {true, 87.5f, 1}, {true, 88, 0}, {true, 300, 0}, {true, 552, 0},
                 {true, 552.5f, 2}, {true, 630, 2}, {false, 10, 0}, {false, 630, 0}};
    for (const auto& c : cases) {
        v.SetAutoNavigate(c.Navigate);
        v.MouseDown(c.X, 50);
        for (int id = 1; id <= 2; ++id) EXPECT_EQ(Main(v)->KeyBuffer(id), id == c.HeldKey) << c.X;
        v.MouseUp(c.X, 50);
        EXPECT_FALSE(Main(v)->KeyBuffer(1));
        EXPECT_FALSE(Main(v)->KeyBuffer(2));
    }
    // The last rows of the table switched navigation off, so it is switched on again before the
    // zones are used.
    v.SetAutoNavigate(true);
    v.MouseDown(630, 50);
    EXPECT_EQ(v.Navigating(), 2);
    v.MouseUp(630, 50);
    EXPECT_EQ(v.Navigating(), 2); // kept after the release

    // With multi-touch on, the mouse does nothing.
    v.SetMultiTouchEnabled(true);
    // Navigation is still on and x = 10 lies in the left zone, so only the multi-touch setting can
    // keep key 1 free here.
    v.MouseDown(10, 50);
    EXPECT_FALSE(Main(v)->KeyBuffer(1));
    EXPECT_FALSE(v.Player()->GestureDowned());
}

// Qt reports a double click as press, release, double click, release: the double-click event takes
// the place of the second press. The gesture must stay up through it and through the release that
// follows.
TEST_F(Viewer, SecondPressOfADoubleClickIsNoPress)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("dbl.gmf")));
    const QPointF at(100, 100);
    auto send = [&](QEvent::Type Type) {
        // The button argument names the button that caused the event, the next one the buttons
        // still down afterwards. That is why a release passes NoButton there.
        QMouseEvent e(Type, at, v.mapToGlobal(at), Qt::LeftButton,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&v, &e);
    };
    send(QEvent::MouseButtonPress);
    EXPECT_TRUE(v.Player()->GestureDowned());
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(v.Player()->GestureDowned());
    send(QEvent::MouseButtonDblClick);
    EXPECT_FALSE(v.Player()->GestureDowned());
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(v.Player()->GestureDowned());
}

TEST_F(Viewer, TouchesReachThePlayerOnlyWhilePlaying)
{
    TXQViewer v;
    // Loads without playing, so a player exists but is stopped. The same touch is ignored now and
    // accepted after Play.
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("touch.gmf"))));
    v.SetMultiTouchEnabled(true);
    const TTouches one{TTouch{QPointF(20, 20)}};
    v.HandleMultiTouch(one, TTouchAction::Down);
    EXPECT_FALSE(v.Player()->GestureDowned());
    v.Play();
    v.HandleMultiTouch(one, TTouchAction::Down);
    EXPECT_TRUE(v.Player()->GestureDowned());
    v.HandleMultiTouch(one, TTouchAction::Up);
    EXPECT_FALSE(v.Player()->GestureDowned());
    v.SetMultiTouchEnabled(false);
    EXPECT_EQ(v.TouchManager()->TouchCount(), 0);
}

// Follows one viewer through its whole life: no alias, no scene name, automatic start, stop, close
// and a second opening. The events list records the order in which the owner is called.
TEST_F(Viewer, OpeningAndTheOwnersEvents)
{
    TXQViewer v;
    TPathAlias alias;
    EXPECT_FALSE(v.OpenFile());
    v.SetAlias(&alias);
    EXPECT_FALSE(v.OpenFile()); // no start scene name: no player either
    EXPECT_EQ(v.Player(), nullptr);

    const QString file = Write(QStringLiteral("Start.gmf"));
    // The alias path and the start scene name together lead OpenFile to the file just written.
    alias.SetPath(Dir.path());
    v.SetStartSceneName(QStringLiteral("Start.gmf"));
    QStringList events;
    v.OnLoading = [&](TObject* Sender, bool Finished) {
        EXPECT_EQ(Sender, &v);
        events << (Finished ? QStringLiteral("loaded") : QStringLiteral("loading"));
    };
    v.OnLoaded = [&](TObject* Sender, const QString& Name) {
        EXPECT_EQ(Sender, &v);
        events << QStringLiteral("file ") + QFileInfo(Name).fileName();
    };
    v.OnFinishInit = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &v);
        events << QStringLiteral("started");
    };
    v.OnSceneClosed = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &v);
        events << QStringLiteral("closed");
    };
    // Must be set before Loaded, which opens the start scene and, with this on, plays it as well.
    v.SetAutoPlay(true);
    v.Loaded();
    EXPECT_TRUE(v.Playing());
    // The file event comes between the two OnLoading calls, and OnFinishInit comes last, once the
    // scene has started.
    EXPECT_EQ(events.join(QLatin1Char(',')).toStdString(), "loading,file Start.gmf,loaded,started");
    EXPECT_EQ(v.ViewWidth(), 64);
    EXPECT_EQ(v.ViewHeight(), 40);

    events.clear();
    // A running sum shows which events arrive: 2 + 3 gives 5, the event after Close adds nothing,
    // and the one after opening again adds 1 + 1 to make 7.
    int users = 0;
    v.OnUserEvent = [&](TObject*, TXQObjBase*, int A, int B) { users += A + B; };
    Main(v)->RaiseUserEvent(nullptr, 2, 3);
    EXPECT_EQ(users, 5);
    v.Stop();
    EXPECT_EQ(events.join(QLatin1Char(',')).toStdString(), "closed");
    EXPECT_FALSE(v.Playing());

    // Close lets go of the owner's events; the player stays for the next scene.
    v.Close();
    TXQPlayer* player = v.Player();
    ASSERT_NE(player, nullptr);
    Main(v)->RaiseUserEvent(nullptr, 1, 1);
    EXPECT_EQ(users, 5);
    // The alias and the start scene name outlast Close, so the same file opens again without
    // setting anything. The owner's handlers are linked again too, as the sum of 7 shows.
    ASSERT_TRUE(v.OpenFile());
    v.Play();
    EXPECT_EQ(v.Player(), player);
    Main(v)->RaiseUserEvent(nullptr, 1, 1);
    EXPECT_EQ(users, 7);
}

TEST_F(Viewer, LoadFailuresAreReportedByTheViewer)
{
    TXQViewer v;
    // No OnError handler is set yet: a file that does not exist is reported by the return value
    // alone.
    EXPECT_FALSE(v.LoadFromFile(Dir.filePath(QStringLiteral("none.gmf"))));
    const QString bad = Dir.filePath(QStringLiteral("bad.gmf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(300, 'x'));
    // Closing first puts the bytes on disk before the viewer reads the file.
    f.close();
    std::vector<int> codes;
    v.OnError = [&](TObject* Sender, int Code, const QString& Msg) {
        EXPECT_EQ(Sender, &v);
        EXPECT_EQ(Msg, bad);
        codes.push_back(Code);
    };
    EXPECT_FALSE(v.LoadFromFile(bad));
    // Comparing the whole list also proves that the error is reported once and not several times.
    EXPECT_EQ(codes, std::vector<int>({1}));
}

// Button visibility follows the macros of the loaded scene. A single key counts if either list has
// a macro for it, while a jump button needs its arrow key and key 3 within one list.
TEST_F(Viewer, KeyButtonsShowForTheKeysTheSceneUsesAndHoldThem)
{
    TXQViewer v;
    QPushButton left, right, up, down, space, ctrl, shift, jumpLeft, jumpRight;
    v.SetControlLeft(&left);
    v.SetControlRight(&right);
    v.SetControlUp(&up);
    v.SetControlDown(&down);
    v.SetControlSpace(&space);
    v.SetControlCtrl(&ctrl);
    v.SetControlShift(&shift);
    v.SetControlJumpLeft(&jumpLeft);
    v.SetControlJumpRight(&jumpRight);

    // Key 1 down, key 3 up, key 8 down: jump-left needs both keys in the same list.
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("a.gmf"), {1, 8}, {3})));
    const struct {
        QPushButton* Button;
        bool Shown;
    } first[] = {{&left, true}, {&right, false}, {&up, true}, {&down, false}, {&space, false},
                 {&ctrl, true}, {&shift, false}, {&jumpLeft, false}, {&jumpRight, false}};
    // isHidden asks for the button's own state; isVisible would be false for a button without a
    // window on screen. The message is the row's index in the table.
    for (const auto& b : first) EXPECT_EQ(!b.Button->isHidden(), b.Shown) << (&b - first);

    // Loading another scene works everything out afresh: Ctrl, shown before, goes away. Keys 2 and
    // 3 are both down keys, so jump-right appears, but key 1 is an up key and key 3 a down key, so
    // jump-left stays hidden.
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("b.gmf"), {2, 3}, {1, 9, 5})));
    const struct {
        QPushButton* Button;
        bool Shown;
    } second[] = {{&left, true}, {&right, true}, {&up, true}, {&down, false}, {&space, true},
                  {&ctrl, false}, {&shift, true}, {&jumpLeft, false}, {&jumpRight, true}};
    for (const auto& b : second) EXPECT_EQ(!b.Button->isHidden(), b.Shown) << (&b - second);

    v.Play();
    // Emitting the signal runs the viewer's link without a mouse or a window. One button holds two
    // scene keys at once here, and its release must free both.
    emit jumpRight.pressed();
    EXPECT_TRUE(Main(v)->KeyBuffer(2));
    EXPECT_TRUE(Main(v)->KeyBuffer(3));
    emit jumpRight.released();
    EXPECT_FALSE(Main(v)->KeyBuffer(2));
    EXPECT_FALSE(Main(v)->KeyBuffer(3));

    // A latched Ctrl button keeps the key held until the hardware Ctrl is released.
    ctrl.setCheckable(true);
    emit ctrl.pressed();
    // The button has to be checked before released is emitted, because the release decides by that
    // state whether key 8 stays held.
    ctrl.setChecked(true);
    emit ctrl.released();
    EXPECT_TRUE(Main(v)->KeyBuffer(8));
    uint16_t key = 17;
    QChar ch;
    // Code 17 belongs to scene key 8. Its release frees the key and also unchecks the button, so
    // the two cannot disagree.
    v.KeyUp(key, ch, Qt::NoModifier);
    EXPECT_FALSE(Main(v)->KeyBuffer(8));
    EXPECT_FALSE(ctrl.isChecked());

    // Binding again at the next Play replaces the links.
    v.Stop();
    v.Play();
    emit left.pressed();
    EXPECT_TRUE(Main(v)->KeyBuffer(1));
    emit left.released();
    EXPECT_FALSE(Main(v)->KeyBuffer(1));
}

TEST_F(Viewer, PaintsThePictureStretchedAtItsOpacity)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("paint.gmf")));
    // Twice the scene's 64 x 40, so the border between the colours moves from x = 32 to x = 64.
    // Pixels 60 and 70 lie just on either side of it, and y = 70 exists only if the height is
    // stretched too.
    v.resize(128, 80);
    // The widget is never shown, and Qt holds back resize events for hidden widgets, so the viewer
    // is told to look at its size.
    v.CheckResize();
    v.Player()->RunFrame();
    QImage img = v.grab().toImage();
    ASSERT_EQ(img.size(), QSize(128, 80));
    EXPECT_EQ(img.pixel(10, 10), Red);
    EXPECT_EQ(img.pixel(60, 70), Red);
    EXPECT_EQ(img.pixel(70, 10), Blue);
    v.SetOpacity(0.5f);
    img = v.grab().toImage();
    const QRgb half = img.pixel(10, 10);
    // The exact blend depends on what lies behind the picture. It is enough that the colour
    // changed and red still leads.
    EXPECT_NE(half, Red);
    EXPECT_GT(qRed(half), qGreen(half));
}

TEST_F(Viewer, SizeScaleAndVisibleBounds)
{
    TXQViewer v;
    ASSERT_TRUE(v.LoadFromFile(Write(QStringLiteral("size.gmf"), {}, {}, true)));
    v.resize(100, 80);
    v.CheckResize();
    EXPECT_EQ(v.ViewWidth(), 100); // the view follows the control's width ...
    EXPECT_EQ(v.ViewHeight(), 40); // ... but not its height
    // The view is now 100 x 40 in a control of 100 x 80, which gives 100 / 100 = 1 across and 80 /
    // 40 = 2 down.
    EXPECT_EQ(v.Player()->SceneScale(), QSizeF(1, 2));

    QWidget parent;
    parent.resize(100, 50);
    TXQViewer child(&parent);
    ASSERT_TRUE(child.LoadFromFile(Write(QStringLiteral("bounds.gmf"))));
    // The parent's 100 x 50 area starts at (20, 10) in the child's own coordinates. At scale 2
    // that is (10, 5) with size 50 x 25 in scene units.
    child.setGeometry(-20, -10, 128, 80);
    child.CheckResize();
    child.Player()->ResetVisibleBounding();
    EXPECT_EQ(child.Player()->MainScene()->VisibleBounds(), QRect(10, 5, 50, 25));
    EXPECT_EQ(child.Player()->SubScene()->VisibleBounds(), QRect(10, 5, 50, 25));
    child.setGeometry(0, 0, 256, 160);
    child.CheckResize();
    child.Player()->ResetVisibleBounding();
    // The height is 50 / 4 = 12.5 and the expected whole number is 12.
    EXPECT_EQ(child.Player()->MainScene()->VisibleBounds(), QRect(0, 0, 25, 12)); // 100 x 50 / 4
}

TEST_F(Viewer, SnapshotWritesTheMainPictureAsJpeg)
{
    TXQViewer v;
    v.Snapshot(QStringLiteral("nothing")); // no player: nothing
    Open(v, Write(QStringLiteral("snap.gmf")));
    v.Player()->RunFrame();
    const QString folder = Dir.filePath(QStringLiteral("camera"));
    v.SetSnapshotFolder(folder);
    // Only the base name goes into the picture's name, so the folder, written with backslashes,
    // and the extension must be removed on every platform.
    v.Snapshot(QStringLiteral("C:\\lessons\\Lesson.gmf"));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Lesson\\d{17}\\.jpg$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    const QImage img(QDir(folder).filePath(files[0]));
    // The picture has the scene's size and not that of the control.
    ASSERT_EQ(img.size(), QSize(64, 40));
    // JPEG is lossy, so the colours are checked by a threshold, at points well away from the
    // border at x = 32.
    EXPECT_GT(qRed(img.pixel(5, 5)), 200);
    EXPECT_GT(qBlue(img.pixel(60, 5)), 200);
}

TEST_F(Viewer, CustomKeyboardFollowsTheFocusedObject)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("kbd.gmf")));
    // The cast succeeds because loading creates the registered type. The flags set below belong to
    // these loaded objects and are not in the file.
    auto* left = dynamic_cast<TPaint*>(Main(v)->GetObjectName(QStringLiteral("left")));
    auto* right = dynamic_cast<TPaint*>(Main(v)->GetObjectName(QStringLiteral("right")));
    ASSERT_TRUE(left && right);
    left->NeedsKeys = true;
    left->Numbers = true;
    right->NeedsKeys = true;
    QStringList requests;
    v.OnCustomKeyboardShow = [&](TObject*, bool IsNumber) { requests << (IsNumber ? QStringLiteral("numbers") : QStringLiteral("letters")); };
    v.OnCustomKeyboardHide = [&](TObject*) { requests << QStringLiteral("hide"); };
    Main(v)->SetFocus(left); // without the custom keyboard nothing is asked for
    EXPECT_TRUE(requests.isEmpty());
    v.SetUseCustomKeyboard(true);
    // Left already has the focus, so right is focused first to make the next call a real change.
    // Moving between two objects that need keys asks for the other layout directly, without a hide
    // in between.
    Main(v)->SetFocus(right);
    Main(v)->SetFocus(left);
    Main(v)->SetFocus(nullptr);
    EXPECT_EQ(requests.join(QLatin1Char(',')).toStdString(), "letters,numbers,hide");
}

TEST_F(Viewer, KeyboardShownMovesThePictureUpOverTheFocusedObject)
{
    TXQViewer v;
    Open(v, Write(QStringLiteral("vk.gmf")));
    v.resize(128, 80); // scale 2
    v.CheckResize();
    v.show();
    v.activateWindow();
    v.setFocus();
    // Showing and focusing take effect through the event loop. If the platform still gives no
    // focus, the test is skipped because the scroll cannot be judged.
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != &v) GTEST_SKIP() << "the platform gives no keyboard focus";
    TXQObjBase* left = Main(v)->GetObjectName(QStringLiteral("left")); // (0, 0) to (32, 40): 80 pixels high
    Main(v)->SetFocus(left);
    const QPoint origin = v.mapToGlobal(QPoint(0, 0));
    // The rectangle is in screen coordinates. The keyboard starts 50 pixels below the viewer's top
    // and the object ends at 40 * 2 = 80, so the picture moves by 50 - 80 = -30.
    v.KeyboardShown(QRect(origin.x(), origin.y() + 50, 128, 100));
    EXPECT_EQ(v.VKScroll().height(), -30.0); // the object's bottom meets the keyboard's top
    v.KeyboardShown(QRect(origin.x() + 500, origin.y() + 50, 128, 100));
    EXPECT_EQ(v.VKScroll().height(), 0.0); // the keyboard misses the object
    // Scrolls the picture up again, so that KeyboardHidden has something to take back.
    v.KeyboardShown(QRect(origin.x(), origin.y() + 50, 128, 100));
    v.KeyboardHidden();
    EXPECT_EQ(v.VKScroll().height(), 0.0);
    Main(v)->SetFocus(nullptr);
    v.KeyboardShown(QRect(origin.x(), origin.y() + 50, 128, 100));
    EXPECT_EQ(v.VKScroll().height(), 0.0); // nothing focused
}

TEST_F(Viewer, LoadProgressReachesTheOwner)
{
    TXQScene s;
    s.SetDibAttr(64, 40);
    s.SetViewSize(64, 40);
    s.AddDib(Picture(2, 2), QStringLiteral("a"));
    s.AddDib(Picture(2, 2), QStringLiteral("b"));
    const QString file = Dir.filePath(QStringLiteral("progress.gmf"));
    ASSERT_TRUE(s.SaveToFile(file));
    TXQViewer v;
    QStringList steps;
    // The handler receives the maximum first, but the steps are written as position/maximum.
    v.OnLoadingProgress = [&](TObject* Sender, int Max, int Position) {
        EXPECT_EQ(Sender, &v);
        steps << QStringLiteral("%1/%2").arg(Position).arg(Max);
    };
    ASSERT_TRUE(v.LoadFromFile(file));
    // Progress starts at 0, rises by one and reaches the maximum, with no step left out or
    // repeated.
    EXPECT_EQ(steps.join(QLatin1Char(' ')).toStdString(), "0/4 1/4 2/4 3/4 4/4");
    steps.clear();
    v.Player()->MainScene()->SaveToFile(Dir.filePath(QStringLiteral("again.gmf")));
    EXPECT_TRUE(steps.isEmpty()); // only loads are reported
}

TEST_F(Viewer, PointerShapes)
{
    TXQViewer v;
    const struct {
        TCursor Value;
        Qt::CursorShape Shape;
    } shapes[] = {{crNone, Qt::BlankCursor}, {crHandPoint, Qt::PointingHandCursor}, {crDefault, Qt::ArrowCursor}};
    for (const auto& s : shapes) {
        v.SetPointerShape(s.Value);
        EXPECT_EQ(v.cursor().shape(), s.Shape) << s.Value;
    }
}

} // namespace
