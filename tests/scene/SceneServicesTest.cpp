// The scene's services that dispatch on the kind of object: the pen on a background, list items
// and the item commands, database records, the scene position setters and scaling.
#include "SceneTestKinds.h"

#include "database/ODFFile.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace scenetest;

namespace {

// One object of every kind the services address, logging what it is asked.
class TLog {
public:
    QStringList Lines;
    void Add(const QString& Line) { Lines << Line; }
};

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

class TStrings : public TXQObjBase, public IXQStringListKind {
public:
    explicit TStrings(TLog& ALog) : Log(ALog) {}
    int AddItem(const QString& T, int D) override
    {
        Log.Add(QStringLiteral("strings add %1 %2").arg(T).arg(D));
        return 0;
    }
    void DeleteItem(int I) override { Log.Add(QStringLiteral("strings delete %1").arg(I)); }
    void Clear() override { Log.Add(QStringLiteral("strings clear")); }
    QString GetItemText(int I) const override { return QStringLiteral("str%1").arg(I); }
    int GetItemData(int I) const override { return 10 + I; }
    TLog& Log;
};

class TTracker : public TXQObjBase, public IXQTrackerKind {
public:
    explicit TTracker(TLog& ALog) : Log(ALog) {}
    void EnableItem(const QString& N, bool E) override { Log.Add(QStringLiteral("tracker %1 %2").arg(N).arg(E)); }
    void SetImage(const TDibObject*) override {}
    TLog& Log;
};

class TDatabase : public TXQObjBase, public IXQDatabaseKind {
public:
    uint8_t GetField(const QString& N, double& V, QString& S) override
    {
        if (N != QStringLiteral("NUM")) return 0;
        V = File ? File->GetFl(N) : 0;
        S.clear();
        return 2;
    }
    void SetField(const QString& N, double V, const QString&) override
    {
        if (File) File->SetFl(N, int32_t(V));
    }
    bool DatabaseActive() const override { return Active; }
    bool ComponentOpen() const override { return File != nullptr; }
    TODFFile* DatabaseFile() const override { return File; }
    TODFFile* File = nullptr;
    bool Active = true;
};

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
    scene.SetViewTo(20, 20);
    TLog log;
    auto* bg = Put<TBackground>(scene, "Bg", log);
    auto* other = Put<TPlain>(scene, "Other");
    scene.SetGraphAttr(bg, 0x0000FF, 0);
    EXPECT_EQ(scene.GraphWidth, 1) << "at least 1";
    scene.MoveTo(bg, 2, 3);
    scene.LineTo(bg, 4, 5);
    scene.BarTo(bg, 6, 7);
    scene.EllipseTo(bg, 8, 9);
    scene.DrawObjectOn(bg, other, true);
    scene.DrawObjectOn(other, bg, true);
    scene.executeClear(bg);
    EXPECT_EQ(log.Lines, (QStringList{"bg attr 255 0", "bg move 2 3", "bg line 4 5", "bg bar 6 7", "bg ellipse 8 9",
                                      "bg draw Other 1", "bg clear"}));
    EXPECT_EQ(scene.GraphX, 8);
    EXPECT_EQ(scene.GraphY, 9);
    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(qAlpha(canvas->pixel(7, 8)), 0) << "the background drew on itself";

    // Any other object, or none, draws on the scene canvas; an ellipse only moves the pen.
    scene.MoveTo(nullptr, 0, 0);
    scene.SetGraphOpacity(other, 100);
    scene.BarTo(other, 10, 10);
    EXPECT_EQ(canvas->pixel(5, 5), 0xFFFF0000u);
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
    db->File = file.get();
    auto* plain = Put<TPlain>(scene, "Plain");

    scene.executeAppendBlank(db);
    scene.SetODFFieldInfo(db, QStringLiteral("NUM"), 7, QString());
    double v = -1;
    QString text;
    EXPECT_EQ(scene.GetODFFieldInfo(db, QStringLiteral("NUM"), v, text), 2);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(scene.GetODFFieldInfo(plain, QStringLiteral("NUM"), v, text), 0) << "no database object";
    EXPECT_EQ(scene.GetODFFieldInfo(nullptr, QStringLiteral("NUM"), v, text), 0);
    scene.executeInsertBlank(db);
    EXPECT_EQ(file->Reccount(), 2u);
    db->Active = false;
    scene.executeAppendBlank(db);
    scene.executeInsertBlank(db);
    scene.executeAppendBlank(plain);
    EXPECT_EQ(file->Reccount(), 2u) << "an inactive database object adds no record";
    scene.executeFlush(db);
    auto reread = std::make_unique<TODFFile>(dir.filePath(QStringLiteral("r.odf")), 0);
    EXPECT_EQ(reread->Reccount(), 2u) << "flushed while the component is open";
}

TEST(SceneServices, PositionSettersAndScaling)
{
    TXQScene scene;
    scene.SetDibAttr(1000, 400);
    scene.SetViewSize(640, 400);
    auto* a = Put<TPlain>(scene, "A");
    a->SetXPos(100);
    scene.SetPositionX(-50);
    EXPECT_EQ(scene.PositionX(), -50);
    EXPECT_EQ(a->XPos(), 50) << "objects shift as scrolling shifts them";
    scene.SetPositionX(-400);
    EXPECT_EQ(scene.PositionX(), 0) << "beyond the scene: stored as 0";
    EXPECT_EQ(a->XPos(), 100);
    scene.SetPositionY(5);
    EXPECT_EQ(scene.PositionY(), 0);

    auto dib = std::make_unique<TDibObject>(true);
    dib->SetSize(10, 4);
    scene.AddDib(std::move(dib), QString());
    a->SetYPos(20);
    scene.ScaleScene(1.5);
    EXPECT_EQ(a->XPos(), 150);
    EXPECT_EQ(a->YPos(), 30);
    EXPECT_EQ(a->Width(), 15);
    EXPECT_EQ(scene.Width(), 1500);
    EXPECT_EQ(scene.ViewWidth(), 960);
    EXPECT_EQ(scene.GetDib(0)->Width(), 15);
}

namespace {

class TTextLabel : public TXQObjBase, public IXQTextFontKind {
public:
    TObjectTextFont TextFont() const override { return Font; }
    void DibFontChanged() override { ++Lookups; }
    TObjectTextFont Font;
    int Lookups = 0;
};

class TProvider : public TXQObjBase, public IXQDibFontProviderKind {
public:
    void Activate() override { ++Activations; }
    TProviderFont ProviderFont() const override { return {}; }
    int Activations = 0;
};

} // namespace

TEST(SceneServices, TextInTheFontOfAnObject)
{
    TXQScene scene;
    scene.SetViewTo(200, 60);
    auto* label = Put<TTextLabel>(scene, "Label");
    label->Font.Family = QStringLiteral("DejaVu Sans");
    label->Font.Size = 20;
    label->Font.Color = 0x0000FF; // red
    auto* plain = Put<TPlain>(scene, "Plain");
    auto* provider = Put<TProvider>(scene, "Fonts");

    const int wide = scene.VYTextWidth(label, QStringLiteral("WWWW"));
    const int narrow = scene.VYTextWidth(label, QStringLiteral("ii"));
    EXPECT_GT(wide, narrow);
    EXPECT_GT(narrow, 0);
    EXPECT_GT(scene.VYTextHeight(label, QStringLiteral("x")), 10);
    label->Font.Bold = true;
    EXPECT_GE(scene.VYTextWidth(label, QStringLiteral("WWWW")), wide) << "the object's style is used";
    EXPECT_EQ(scene.VYTextWidth(plain, QStringLiteral("WWWW")), 0);
    EXPECT_EQ(scene.VYTextHeight(nullptr, QStringLiteral("WWWW")), 0);
    EXPECT_EQ(scene.VYTextWidth(provider, QStringLiteral("W")), 0) << "a provider without a font";
    EXPECT_EQ(provider->Activations, 1);

    // A label that wants a bitmap font and has none looks it up once, then measures 0.
    label->Font.UseDibFont = true;
    EXPECT_EQ(scene.VYTextWidth(label, QStringLiteral("W")), 0);
    EXPECT_EQ(label->Lookups, 1);
    label->Font.UseDibFont = false;

    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    auto inked = [](const QImage& Img) {
        int n = 0;
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x) n += qAlpha(Img.pixel(x, y)) > 128 && qRed(Img.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_EQ(scene.VYTextOut(plain, 0, 0, QStringLiteral("WWWW")), 0);
    EXPECT_EQ(inked(*canvas), 0) << "other kinds draw nothing";
    EXPECT_EQ(scene.VYTextOut(label, 0, 0, QStringLiteral("WWWW")), 0);
    EXPECT_GT(inked(*canvas), 20) << "red text on the scene canvas";

    std::unique_ptr<TDibObject> dib = scene.CreateDibFromText(label, QStringLiteral("Hi"), 0x0000FF);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), scene.VYTextWidth(label, QStringLiteral(" Hi ")));
    EXPECT_EQ(dib->Height(), scene.VYTextHeight(label, QStringLiteral(" Hi ")));
    ASSERT_NE(dib->Image(), nullptr);
    EXPECT_GT(inked(*dib->Image()), 5);
    EXPECT_EQ(scene.CreateDibFromText(nullptr, QStringLiteral("Hi"), 0), nullptr);
    std::unique_ptr<TDibObject> none = scene.CreateDibFromText(plain, QStringLiteral("Hi"), 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty()) << "a kind without a font measures nothing";
}
