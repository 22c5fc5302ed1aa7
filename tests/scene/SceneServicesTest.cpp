// The scene's services that dispatch on the kind of object: the pen on a background, list items
// and the item commands, database records, the scene position setters and scaling, and text
// measured and drawn in the font of a label, a text field or a bitmap-font object.
#include "SceneTestKinds.h"

#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/DibFontMaker.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scripting/SceneMacroRun.h"
#include "scripting/ScriptFolderSet.h"

#include <QStringList>
#include <limits>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// One object of every kind the services address, logging what it is asked.
class TLog {
public:
    // Shared by the objects of one test, so a single comparison checks which calls arrived, their
    // arguments and their order across all objects.
    QStringList Lines;
    void Add(const QString& Line) { Lines << Line; }
};

// Both a scene object and a background kind: the scene receives a plain TXQObjBase pointer and has
// to find this interface itself. Each call leaves one line, such as "bg move 2 3", and nothing is
// drawn, so ink on the scene canvas can only come from the scene.
class TBackground : public TXQObjBase, public IXQBackgroundKind {
public:
    explicit TBackground(TLog& ALog) : Log(ALog) {}
    void MoveTo(float X, float Y) override { Log.Add(QStringLiteral("bg move %1 %2").arg(X).arg(Y)); }
    void LineTo(float X, float Y) override { Log.Add(QStringLiteral("bg line %1 %2").arg(X).arg(Y)); }
    void BarTo(float X, float Y) override { Log.Add(QStringLiteral("bg bar %1 %2").arg(X).arg(Y)); }
    void ElippseTo(float X, float Y) override { Log.Add(QStringLiteral("bg ellipse %1 %2").arg(X).arg(Y)); }
    void SetGraphAttr(TColor C, int16_t W) override { Log.Add(QStringLiteral("bg attr %1 %2").arg(C).arg(W)); }
    void DrawObject(TXQObjBase* O, bool L) override { Log.Add(QStringLiteral("bg draw %1 %2").arg(O->ObjName()).arg(L)); }
    void Clear() override { Log.Add(QStringLiteral("bg clear")); }
    TLog& Log;
};

// The getters answer from separate ranges, so a mixed-up call shows at once: for index 2 the text
// is list2 and the numbers are 102, 202 and 302. Clear and UpdateControl log separately because
// the scene is expected to call both, in that order.
class TListBox : public TXQObjBase, public IXQListBoxKind {
public:
    explicit TListBox(TLog& ALog) : Log(ALog) {}
    void Clear() override { Log.Add(QStringLiteral("list clear")); }
    void UpdateControl() override { Log.Add(QStringLiteral("list update")); }
    void AddItemData(const QString& T, int D) override { Log.Add(QStringLiteral("list add %1 %2").arg(T).arg(D)); }
    void DeleteItem(int I) override { Log.Add(QStringLiteral("list delete %1").arg(I)); }
    void Sort() override { Log.Add(QStringLiteral("list sort")); }
    QString GetItemText(int I) const override { return QStringLiteral("list%1").arg(I); }
    int GetItemDataIndex(int I) const override { return 100 + I; }
    int GetItemIconIndex(int I) const override { return 200 + I; }
    int GetItemTrailIconIndex(int I) const override { return 300 + I; }
    TLog& Log;
};

// Has items with text and data but no icons and no sorting, which makes the scene fall back to its
// defaults for those.
class TStrings : public TXQObjBase, public IXQStringListKind {
public:
    explicit TStrings(TLog& ALog) : Log(ALog) {}
    int AddItem(const QString& T, int D) override
    {
        Log.Add(QStringLiteral("strings add %1 %2").arg(T).arg(D));
        // A fixed answer; the tests read only the log.
        return 0;
    }
    void DeleteItem(int I) override { Log.Add(QStringLiteral("strings delete %1").arg(I)); }
    void Clear() override { Log.Add(QStringLiteral("strings clear")); }
    QString GetItemText(int I) const override { return QStringLiteral("str%1").arg(I); }
    int GetItemData(int I) const override { return 10 + I; }
    TLog& Log;
};

// Knows just the enable command. SetImage is there because the interface demands it and logs
// nothing.
class TTracker : public TXQObjBase, public IXQTrackerKind {
public:
    explicit TTracker(TLog& ALog) : Log(ALog) {}
    void EnableItem(const QString& N, bool E) override { Log.Add(QStringLiteral("tracker %1 %2").arg(N).arg(E)); }
    void SetImage(const TDibObject*) override {}
    TLog& Log;
};

// Passes field access on to a real TODFFile, so these tests look at records rather than at a log.
// Active and File are separate switches: the first governs adding records, the second whether the
// component counts as open.
class TDatabase : public TXQObjBase, public IXQDatabaseKind {
public:
    uint8_t GetField(const QString& N, double& V, QString& S) override
    {
        // 0 means there is no such field and 2 marks a number. The name is compared exactly,
        // including letter case.
        if (N != QStringLiteral("NUM")) return 0;
        V = File ? File->GetFl(N) : 0;
        S.clear();
        return 2;
    }
    void SetField(const QString& N, double V, const QString&) override
    {
        // The value is stored as a whole number, so a fraction would be cut off, and the text
        // argument is ignored. Without a file the call does nothing.
        if (File) File->SetFl(N, int32_t(V));
    }
    bool DatabaseActive() const override { return Active; }
    bool ComponentOpen() const override { return File != nullptr; }
    TODFFile* DatabaseFile() const override { return File; }
    // Borrowed from the test, which keeps the file alive and closes it.
    TODFFile* File = nullptr;
    bool Active = true;
};

// Puts the object straight into the scene's list, past AddObject and its queue, so it is there at
// once in whatever state the scene is. Arguments go by plain reference so that one TLog can be
// shared. The 10 x 10 size is what the scaling test starts from.
template <class T, class... A> T* Put(TXQScene& Scene, const char* Name, A&... Args)
{
    auto* obj = new T(Args...);
    obj->SetObjName(QString::fromLatin1(Name));
    obj->SetParent(&Scene);
    obj->SetSize(10, 10);
    Scene.ObjectList()->Add(obj);
    return obj;
}

} // namespace

TEST(SceneServices, ThePenDrawsOnABackgroundOrOnTheSceneCanvas)
{
    TXQScene scene;
    // Gives the scene canvas its bitmap, which the pixel checks below read.
    scene.SetViewTo(20, 20);
    TLog log;
    auto* bg = Put<TBackground>(scene, "Bg", log);
    auto* other = Put<TPlain>(scene, "Other");
    // The background gets the width as passed, 0, while the scene keeps at least 1 for its own
    // pen. The colour stays with the scene too and is used for the bar further down.
    scene.SetGraphAttr(bg, 0x0000FF, 0);
    EXPECT_EQ(scene.GraphWidth, 1) << "at least 1";
    scene.MoveTo(bg, 2, 3);
    scene.LineTo(bg, 4, 5);
    scene.BarTo(bg, 6, 7);
    scene.EllipseTo(bg, 8, 9);
    scene.DrawObjectOn(bg, other, true);
    // Leaves no line in the log, because the target is not a background.
    scene.DrawObjectOn(other, bg, true);
    scene.executeClear(bg);
    EXPECT_EQ(log.Lines, (QStringList{"bg attr 255 0", "bg move 2 3", "bg line 4 5", "bg bar 6 7", "bg ellipse 8 9",
                                      "bg draw Other 1", "bg clear"}));
    // The scene follows the pen even when a background does the drawing, so it ends at the last
    // point, 8, 9.
    EXPECT_EQ(scene.GraphX, 8);
    EXPECT_EQ(scene.GraphY, 9);
    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(qAlpha(canvas->pixel(7, 8)), 0) << "the background drew on itself";

    // Any other object, or none, draws on the scene canvas; an ellipse only moves the pen.
    scene.MoveTo(nullptr, 0, 0);
    scene.SetGraphOpacity(other, 100);
    scene.BarTo(other, 10, 10);
    // The bar runs from 0, 0 to 10, 10 and covers this pixel. A TColor has red in its lowest byte,
    // so 0x0000FF becomes opaque red in the ARGB image.
    EXPECT_EQ(canvas->pixel(5, 5), 0xFFFF0000u);
    // An ellipse from 10, 10 to 18, 18 would cover pixel 15, 15. It stays transparent and only the
    // pen moves on.
    scene.EllipseTo(nullptr, 18, 18);
    EXPECT_EQ(qAlpha(canvas->pixel(15, 15)), 0);
    EXPECT_EQ(scene.GraphX, 18);
}

TEST(SceneServices, ItemsAndItemCommandsByKind)
{
    TXQScene scene;
    TLog log;
    auto* list = Put<TListBox>(scene, "List", log);
    auto* strings = Put<TStrings>(scene, "Strings", log);
    auto* tracker = Put<TTracker>(scene, "Tracker", log);
    auto* plain = Put<TPlain>(scene, "Plain");

    struct TCase {
        TXQObjBase* Obj;
        QString Text;
        int Data, Icon, Trail;
    };
    // Expected answers for index 2. Where a kind has no such value, or there is no object, the
    // text is empty, the data 0 and the icons -1, so that 0 remains usable as a real icon index.
    const TCase cases[] = {
        {list, QStringLiteral("list2"), 102, 202, 302},
        {strings, QStringLiteral("str2"), 12, -1, -1},
        {plain, QString(), 0, -1, -1},
        {nullptr, QString(), 0, -1, -1},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(scene.GetItemText(c.Obj, 2), c.Text);
        EXPECT_EQ(scene.GetItemData(c.Obj, 2), c.Data);
        EXPECT_EQ(scene.GetItemIcon(c.Obj, 2), c.Icon);
        EXPECT_EQ(scene.GetItemTrailIcon(c.Obj, 2), c.Trail);
    }
    // Every command goes to every object, and a kind must silently ignore what it does not know.
    // The expected log therefore has no sort for the string list, only the enable line for the
    // tracker and nothing for the plain object.
    const std::vector<TXQObjBase*> all = {list, strings, tracker, plain};
    for (TXQObjBase* obj : all) {
        scene.executeAddItem(obj, QStringLiteral("x"), 5);
        scene.executeDeleteItem(obj, 1);
        scene.executeSort(obj);
        scene.executeClear(obj);
        scene.executeEnableItem(obj, QStringLiteral("Region"), true);
    }
    scene.executeClear(nullptr);
    EXPECT_EQ(log.Lines, (QStringList{"list add x 5", "list delete 1", "list sort", "list clear", "list update",
                                      "strings add x 5", "strings delete 1", "strings clear", "tracker Region 1"}));
}

TEST(SceneServices, DatabaseRecordsThroughTheScene)
{
    QTemporaryDir dir;
    auto s = std::make_unique<TODFStructure>();
    s->Add(ftLongint, QStringLiteral("NUM"), 0, 0);
    s->UpdatePosition();
    auto file = TODFFile::CreateNew(dir.filePath(QStringLiteral("r.odf")), std::move(s));
    ASSERT_EQ(file->State(), 0);
    TXQScene scene;
    auto* db = Put<TDatabase>(scene, "Db");
    // Only lent: the file is declared before the scene and so outlives the object that points to
    // it.
    db->File = file.get();
    auto* plain = Put<TPlain>(scene, "Plain");

    scene.executeAppendBlank(db);
    // Writes into the record just appended; without it there would be no record to take the 7.
    scene.SetODFFieldInfo(db, QStringLiteral("NUM"), 7, QString());
    double v = -1;
    QString text;
    EXPECT_EQ(scene.GetODFFieldInfo(db, QStringLiteral("NUM"), v, text), 2);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(scene.GetODFFieldInfo(plain, QStringLiteral("NUM"), v, text), 0) << "no database object";
    EXPECT_EQ(scene.GetODFFieldInfo(nullptr, QStringLiteral("NUM"), v, text), 0);
    // The second record; the count of 2 is the reference for the refused additions below.
    scene.executeInsertBlank(db);
    EXPECT_EQ(file->Reccount(), 2u);
    db->Active = false;
    scene.executeAppendBlank(db);
    scene.executeInsertBlank(db);
    scene.executeAppendBlank(plain);
    EXPECT_EQ(file->Reccount(), 2u) << "an inactive database object adds no record";
    // The object is still inactive, but its component is open, and that is what flushing depends
    // on.
    scene.executeFlush(db);
    // Opens the same file a second time while the first is still open, so the count comes from
    // what has reached the disk.
    auto reread = std::make_unique<TODFFile>(dir.filePath(QStringLiteral("r.odf")), 0);
    EXPECT_EQ(reread->Reccount(), 2u) << "flushed while the component is open";
}

TEST(SceneServices, PositionSettersAndScaling)
{
    TXQScene scene;
    // With a view of 640 x 400 this leaves 360 to scroll sideways and nothing downwards. Hence -50
    // is accepted, -400 lies too far out, and a vertical position of 5 falls back to 0.
    scene.SetDibAttr(1000, 400);
    scene.SetViewSize(640, 400);
    auto* a = Put<TPlain>(scene, "A");
    a->SetXPos(100);
    scene.SetPositionX(-50);
    EXPECT_EQ(scene.PositionX(), -50);
    EXPECT_EQ(a->XPos(), 50) << "objects shift as scrolling shifts them";
    // Falling back to 0 is itself a scroll: the object moves right by the 50 it had been shifted
    // and is at 100 again.
    scene.SetPositionX(-400);
    EXPECT_EQ(scene.PositionX(), 0) << "beyond the scene: stored as 0";
    EXPECT_EQ(a->XPos(), 100);
    scene.SetPositionY(5);
    EXPECT_EQ(scene.PositionY(), 0);

    auto dib = std::make_unique<TDibObject>(true);
    dib->SetSize(10, 4);
    scene.AddDib(std::move(dib), QString());
    a->SetYPos(20);
    // Everything grows by the same factor: position 100, 20 to 150, 30, object width 10 to 15,
    // scene 1000 to 1500, view 640 to 960 and the stored picture from 10 to 15.
    scene.ScaleScene(1.5);
    EXPECT_EQ(a->XPos(), 150);
    EXPECT_EQ(a->YPos(), 30);
    EXPECT_EQ(a->Width(), 15);
    EXPECT_EQ(scene.Width(), 1500);
    EXPECT_EQ(scene.ViewWidth(), 960);
    EXPECT_EQ(scene.GetDib(0)->Width(), 15);
}

namespace {

// A size in pixels rather than points keeps the measurements independent of the screen's
// resolution. The tests need this font family to be installed.
QFont TestFont(int PixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(PixelSize);
    return f;
}

// The real text kinds in a scene whose folder holds a bitmap font file: a label and a text field
// in DejaVu Sans 20, a bitmap-font object not yet active, and an object without a font.
class SceneText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folders.IsValid());
        // The file must exist before anything measures with the font object, which loads it on
        // first use from the folder set as ScenePath.
        ASSERT_TRUE(CreateDibFontFromSystemFont(TestFont(16), true)->SaveToFile(folders.Data + QStringLiteral("chu.dfu")));
        scene.ScenePath = folders.Data;
        scene.SetViewTo(200, 60);
        label = Put<TXQObjLabel>(scene, "Label");
        field = Put<TXQObjTextfield>(scene, "Field");
        label->SetFontName(QStringLiteral("DejaVu Sans"));
        label->SetFontSize(20);
        // Set explicitly so that the widths do not depend on each kind's default style.
        label->SetFontBold(false);
        field->SetFontName(QStringLiteral("DejaVu Sans"));
        field->SetFontSize(20);
        field->SetFontBold(false);
        label->SetFontColor(0x0000FF); // red
        field->SetFontColor(0xFF0000); // blue
        provider = Put<TXQObjDibFont>(scene, "Chu");
        // Only names the file. The object stays inactive until it is first measured or drawn with.
        provider->SetPropText(QStringLiteral("Filename"), QStringLiteral("chu.dfu"));
        provider->SetValue(137, 0x00FF00, QString(), nullptr); // green
        plain = Put<TPlain>(scene, "Plain");
    }
    // What the scene canvas measures in DejaVu Sans of that size and style.
    int CanvasWidth(float Size, TFontStyles Style, const QString& Text)
    {
        TDibCanvas* c = scene.Canvas();
        c->SetFontFamily(QStringLiteral("DejaVu Sans"));
        c->SetFontSize(Size);
        c->SetFontStyle(Style);
        return RoundInt(c->TextWidth(Text));
    }
    // The live bitmap, not a copy: a fill here clears what the next text is drawn on.
    QImage& SceneBitmap() { return *scene.Canvas()->Context()->Bitmap(); }

    // Declared before the scene, so the font files are still there for as long as its objects
    // exist. The pointers below belong to the scene.
    test::TScriptFolderSet folders;
    TXQScene scene;
    TXQObjLabel* label = nullptr;
    TXQObjTextfield* field = nullptr;
    TXQObjDibFont* provider = nullptr;
    TPlain* plain = nullptr;
};

} // namespace

TEST_F(SceneText, SystemFontsMeasureOnTheSceneCanvas)
{
    const QString ww = QStringLiteral("WWWW");
    const int regular = scene.VYTextWidth(label, ww);
    // Guards the comparisons that follow, which would also hold if every width were 0.
    EXPECT_GT(regular, 20);
    EXPECT_EQ(regular, CanvasWidth(20, 0, ww));
    EXPECT_EQ(scene.VYTextWidth(field, ww), regular) << "a text field of the same font measures the same";
    // CanvasWidth and the scene share this canvas, so the size is set again before its height is
    // compared with the label's.
    scene.Canvas()->SetFontSize(20);
    EXPECT_EQ(scene.VYTextHeight(label, ww), RoundInt(scene.Canvas()->TextHeight()));
    EXPECT_GT(scene.VYTextHeight(field, ww), 10);

    // Each setting in a row, as a script changes them.
    label->SetFontBold(true);
    // Measured again after every setter: a font remembered from the previous call would still give
    // the regular width.
    const int bold = scene.VYTextWidth(label, ww);
    EXPECT_GT(bold, regular);
    EXPECT_EQ(bold, CanvasWidth(20, fsBold, ww));
    label->SetFontUnderline(true);
    EXPECT_EQ(scene.VYTextWidth(label, ww), bold) << "underline is not measured";
    label->SetFontSize(40);
    // Twice the size gives about twice the width. The slack of a fifth allows for glyph widths
    // that are rounded differently at each size.
    EXPECT_NEAR(scene.VYTextWidth(label, ww), 2 * bold, bold / 5);
    field->SetFontItalic(true);
    // The field still has size 20 and no bold, because the changes above went to the label alone.
    EXPECT_EQ(scene.VYTextWidth(field, ww), CanvasWidth(20, fsItalic, ww));

    EXPECT_EQ(scene.VYTextWidth(plain, ww), 0);
    EXPECT_EQ(scene.VYTextHeight(plain, ww), 0);
    EXPECT_EQ(scene.VYTextWidth(nullptr, ww), 0);
}

TEST_F(SceneText, ALongTextInAHugeFontMeasuresItsWholeWidth)
{
    label->SetFontSize(2000);
    const double one = scene.VYTextWidth(label, QStringLiteral("W"));
    ASSERT_GT(one, 1000);
    // The width must grow in step with the length. At more than 1000 pixels a letter, 60000
    // letters come to over 60 million, far beyond what a picture or a 16-bit number can hold. One
    // percent is allowed for rounding.
    for (int n : {100, 20000, 60000}) {
        SCOPED_TRACE(n);
        const int w = scene.VYTextWidth(label, QString(n, u'W'));
        EXPECT_NEAR(w, one * n, one * n / 100);
    }
    // 20000 such letters are over 20 million pixels wide, so the picture is cut to the largest
    // side allowed. The height is within bounds and stays whole.
    const std::unique_ptr<TDibObject> pic = scene.CreateDibFromText(label, QString(20000, u'W'), 0);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), MaxPictureSide);
    EXPECT_GT(pic->Height(), 1000);
}

TEST_F(SceneText, BitmapFontsMeasureWithTheFontObjectsFont)
{
    const QString ww = QStringLiteral("WWiW");
    // Has to hold before the first measurement; otherwise the check after it would prove nothing
    // about activation.
    ASSERT_FALSE(provider->Active());
    const int width = scene.VYTextWidth(provider, ww);
    EXPECT_TRUE(provider->Active()) << "measuring activates the object, which loads its font";
    ASSERT_NE(provider->Font(), nullptr);
    EXPECT_EQ(width, RoundInt(provider->Font()->TextWidth(ww)));
    EXPECT_GT(width, 20);
    EXPECT_EQ(scene.VYTextHeight(provider, ww), provider->Font()->TextHeight());
    // Without this difference, the equal widths below could not tell the bitmap font from the
    // system font.
    EXPECT_NE(width, scene.VYTextWidth(label, ww)) << "the fixture's fonts differ";

    // A label and a text field that name the object measure in its font, looked up on first use.
    label->SetUseDibFont(true);
    // The name is found regardless of letter case: the object is called Chu.
    label->SetFontName(QStringLiteral("CHU"));
    field->SetUseDibFont(true);
    field->SetFontName(QStringLiteral("Chu"));
    // The casts give both entries one type, which a braced list in a range loop needs.
    for (TXQObjBase* o : {static_cast<TXQObjBase*>(label), static_cast<TXQObjBase*>(field)}) {
        EXPECT_EQ(scene.VYTextWidth(o, ww), width) << o->ObjName().toStdString();
        EXPECT_EQ(scene.VYTextHeight(o, ww), provider->Font()->TextHeight()) << o->ObjName().toStdString();
    }

    // The object's file changes: the label follows the new font, and without one measures 0.
    ASSERT_TRUE(CreateDibFontFromSystemFont(TestFont(30))->SaveToFile(folders.Data + QStringLiteral("big.dfu")));
    // Property 153 takes the new file name. The label is not touched, so it has to notice by
    // itself that the object's font changed from 16 to 30 pixels.
    provider->SetValue(153, 0, QStringLiteral("big.dfu"), nullptr);
    EXPECT_GT(scene.VYTextWidth(label, ww), width);
    // A file that cannot be loaded leaves the object without a font. The label must then measure 0
    // and not go on with the font it used before.
    provider->SetValue(153, 0, QStringLiteral("missing.dfu"), nullptr);
    EXPECT_EQ(scene.VYTextWidth(provider, ww), 0);
    EXPECT_EQ(scene.VYTextWidth(label, ww), 0);
    EXPECT_EQ(scene.VYTextHeight(label, ww), 0);
    // The name exists in the scene, but the object found is no font object.
    label->SetFontName(QStringLiteral("Plain"));
    EXPECT_EQ(scene.VYTextWidth(label, ww), 0) << "a name of another kind gives no font";
}

TEST_F(SceneText, TextOutDrawsOnTheSceneCanvasInTheObjectsColour)
{
    const QString text = QStringLiteral("WWWW");
    struct TCase {
        TXQObjBase* Obj;
        // 0 is red, 1 green and 2 blue, matching the colours given in SetUp.
        int Channel; // of the object's colour
    } cases[] = {{label, 0}, {field, 2}, {provider, 1}};
    // Runs first, while the canvas is still empty, so any ink would come from this call.
    EXPECT_EQ(scene.VYTextOut(plain, 0, 0, text), 0);
    EXPECT_EQ(test::InkedPixels(SceneBitmap()), 0) << "other kinds draw nothing";
    for (const TCase& c : cases) {
        SceneBitmap().fill(Qt::transparent);
        // The result is 0 whether something was drawn or not, as with the plain object above, so
        // only the ink tells.
        EXPECT_EQ(scene.VYTextOut(c.Obj, 2, 2, text), 0);
        EXPECT_GT(test::InkedIn(SceneBitmap(), c.Channel), 20) << c.Obj->ObjName().toStdString();
        // The text must show in one channel only; ink in another would mean a colour left over
        // from a different object.
        for (int other : {0, 1, 2}) {
            if (other == c.Channel) continue;
            EXPECT_EQ(test::InkedIn(SceneBitmap(), other), 0) << c.Obj->ObjName().toStdString();
        }
    }
    // A label that measures in a bitmap font still draws in its system font.
    label->SetUseDibFont(true);
    label->SetFontName(QStringLiteral("Chu"));
    SceneBitmap().fill(Qt::transparent);
    scene.VYTextOut(label, 2, 2, text);
    // Red is the label's own colour, whereas the font object it names is green.
    EXPECT_GT(test::InkedIn(SceneBitmap(), 0), 20);
}

TEST_F(SceneText, PicturesOfTextInAGivenColour)
{
    struct TCase {
        TXQObjBase* Obj;
        TColor Colour;
        int Channel;
    } cases[] = {{label, 0xFF0000, 2}, {field, 0x0000FF, 0}, {provider, 0x0000FF, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Obj->ObjName().toStdString());
        std::unique_ptr<TDibObject> dib = scene.CreateDibFromText(c.Obj, QStringLiteral("Hi"), c.Colour);
        ASSERT_TRUE(dib && dib->Image());
        // The picture is made for the text with a space on either side, so it is wider than Hi
        // alone.
        EXPECT_EQ(dib->Width(), scene.VYTextWidth(c.Obj, QStringLiteral(" Hi ")));
        EXPECT_EQ(dib->Height(), scene.VYTextHeight(c.Obj, QStringLiteral(" Hi ")));
        EXPECT_GT(dib->Width(), scene.VYTextWidth(c.Obj, QStringLiteral("Hi")));
        EXPECT_GT(test::InkedIn(*dib->Image(), c.Channel), 5);
        EXPECT_EQ(test::InkedIn(*dib->Image(), 1), 0) << "neither the object's colour nor an outline";
    }
    // No object gives no picture at all, while an object without a font gives a picture that is
    // empty. Callers have to handle both.
    EXPECT_EQ(scene.CreateDibFromText(nullptr, QStringLiteral("Hi"), 0), nullptr);
    std::unique_ptr<TDibObject> none = scene.CreateDibFromText(plain, QStringLiteral("Hi"), 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty()) << "a kind without a font measures nothing";

    // The font object's font keeps outline and shadow off afterwards.
    provider->SetValue(180, 1, QString(), nullptr);
    // Makes the outline green. With red text asked for below, any green in the picture could only
    // come from that outline.
    provider->SetValue(138, 0x00FF00, QString(), nullptr);
    std::unique_ptr<TDibObject> plainText = scene.CreateDibFromText(provider, QStringLiteral("Hi"), 0x0000FF);
    ASSERT_TRUE(plainText && plainText->Image());
    EXPECT_EQ(test::InkedIn(*plainText->Image(), 1), 0) << "no green outline";
    // Making the picture switches the outline off in the font itself and leaves it off. VYTextOut
    // applies the object's settings anew, which is why the flag is on again at the end.
    EXPECT_FALSE(provider->Font()->Outline());
    SceneBitmap().fill(Qt::transparent);
    scene.VYTextOut(provider, 2, 2, QStringLiteral("Hi"));
    EXPECT_GT(test::InkedIn(SceneBitmap(), 1), 5) << "text out sets the object's outline again";
    EXPECT_TRUE(provider->Font()->Outline());
}

TEST_F(SceneText, ALabelWhoseFontObjectIsDeletedMeasuresWithTheNextOne)
{
    const QString ww = QStringLiteral("WWiW");
    label->SetUseDibFont(true);
    label->SetFontName(QStringLiteral("Chu"));
    // This first use ties the label to the object's font, so the deletion below has something to
    // take away from it.
    const int width = scene.VYTextWidth(label, ww);
    ASSERT_GT(width, 0);

    // A script deletes the font object; the step frees it; then it makes another of that name.
    scene.DeleteThis(provider);
    // DeleteThis only marks the object. Its font lives on until the next logic step, so measuring
    // still works.
    EXPECT_EQ(scene.VYTextWidth(provider, ww), width) << "marked, not yet freed";
    TXQDibContext context(200, 60);
    scene.SetSceneReady(true);
    // The step that frees the marked object. From here on the fixture's provider pointer is
    // dangling and must not be used.
    scene.DoAction(&context);
    ASSERT_EQ(scene.GetObjectName(QStringLiteral("Chu")), nullptr);
    EXPECT_EQ(scene.VYTextWidth(label, ww), 0) << "the freed font is dropped";
    EXPECT_EQ(scene.VYTextHeight(label, ww), 0);
    // Drawing with the font gone only has to return.
    scene.VYTextOut(label, 2, 2, ww);

    ASSERT_TRUE(CreateDibFontFromSystemFont(TestFont(30))->SaveToFile(folders.Data + QStringLiteral("big.dfu")));
    // Takes the same name in another case. The label is given nothing new: it still says Chu and
    // finds this object when it next measures, now at 30 pixels instead of 16.
    auto* next = Put<TXQObjDibFont>(scene, "chu");
    next->SetPropText(QStringLiteral("Filename"), QStringLiteral("big.dfu"));
    EXPECT_GT(scene.VYTextWidth(label, ww), width) << "looked up again on its next use";
    EXPECT_TRUE(next->Active());
}

TEST_F(SceneText, HostileTextsSizesAndPositionsStayWithinThePictureLimit)
{
    const QString huge(20000, QLatin1Char('W'));
    // One size far too large and one below zero, so both ends are tried together with every text.
    label->SetFontSize(1000000);
    field->SetFontSize(-5);
    // The element type is spelled out because the four pointers have different classes.
    for (TXQObjBase* o : std::initializer_list<TXQObjBase*>{label, field, provider, plain}) {
        SCOPED_TRACE(o->ObjName().toStdString());
        // Nothing, very much, and three control characters. The last is a null character that
        // still counts, as a QStringLiteral keeps its full length.
        for (const QString& t : {QString(), huge, QStringLiteral("\n\t\u0000")}) {
            // At the largest int, adding any width or height would overflow, and at the smallest,
            // subtracting would. The call has to answer 0 in each case.
            for (int xy : {std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max()})
                EXPECT_EQ(scene.VYTextOut(o, xy, xy, t), 0);
            std::unique_ptr<TDibObject> dib = scene.CreateDibFromText(o, t, 0xFFFFFFFF);
            // Every object here yields a picture, even for an empty text or for the kind without a
            // font; only a null object would yield none.
            ASSERT_TRUE(dib);
            EXPECT_LE(dib->Width(), MaxPictureSide);
            EXPECT_LE(dib->Height(), MaxPictureSide);
            // Just the empty and the three-character text get this check, so the 20000 letters are
            // bounded only through their picture.
            if (t.size() < 100) {
                EXPECT_GE(scene.VYTextWidth(o, t), 0);
            }
        }
    }
}
