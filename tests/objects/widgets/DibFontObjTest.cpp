// Bitmap-font objects: the record through the factory, property text and script properties, the
// font file search confined to the Data and User folders and blind to letter case, packages and
// registry fonts, old-format files, and the labels that borrow the font.
#include "objects/widgets/LabelTestUtil.h"

#include "core/DibFont.h"
#include "core/DibFontPackageBytes.h"
#include "core/Stream.h"
#include "core/XQContext.h"
#include "exercises/objects/Textfield.h"
#include "scripting/Macros.h"
#include "scripting/ScriptFolderSet.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFile>
#include <algorithm>

using namespace pimoli;
using namespace pimoli::test;

namespace {

class DibFontObj : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Folders.IsValid() && QDir().mkpath(SceneDir));
        scene.ScenePath = SceneDir;
        scene.DataPath = DataDir;
    }
    static bool WriteFont(const QString& File)
    {
        return CreateDibFontFromSystemFont(TestSystemFont(14))->SaveToFile(File);
    }
    TXQObjDibFont* AddProvider(const QString& Name, const QString& File)
    {
        auto obj = std::make_unique<TXQObjDibFont>();
        obj->SetObjName(Name);
        obj->SetPropText(QStringLiteral("Filename"), File);
        obj->SetParent(&scene);
        TXQObjDibFont* p = obj.get();
        scene.AddObject(std::move(obj));
        return p;
    }
    TScriptFolderSet Folders;
    // Scripts reach Data (the scene folder lies inside it) and User (the data folder).
    const QString SceneDir = Folders.Data + QStringLiteral("scene/"), DataDir = Folders.User, OtherDir = Folders.Outside;
    TXQScene scene;
};

// A font file made from DejaVu Sans, and what that font measures (height, width of "WWW").
struct TMadeFont {
    QByteArray File;
    std::pair<int, int> Measure;
};
std::pair<int, int> MeasureOf(TDibFont* F)
{
    return F ? std::pair{F->TextHeight(), RoundInt(F->TextWidth(QStringLiteral("WWW")))} : std::pair{-1, -1};
}
TMadeFont MakeFont(int PixelSize, bool Bold = false)
{
    QFont f = TestSystemFont(PixelSize);
    f.setBold(Bold);
    std::unique_ptr<TDibFont> font = CreateDibFontFromSystemFont(f);
    TMadeFont made{{}, MeasureOf(font.get())};
    QBuffer buffer(&made.File);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(font->SaveToStream(buffer));
    return made;
}
bool WriteBytes(const QString& Name, const QByteArray& Bytes)
{
    QFile f(Name);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

} // namespace

TEST_F(DibFontObj, FreshObjectAndItsPropertyText)
{
    TXQObjDibFont obj;
    EXPECT_EQ(obj.Style(), 40);
    EXPECT_FALSE(obj.Active());
    EXPECT_EQ(obj.Font(), nullptr);
    EXPECT_TRUE(obj.GetPropText().endsWith(
        QStringLiteral("Filename:\rFontColor:$00000000\rOutline:0\rOColor:$00FFFFFF\rShadow:0\rSColor:$00000000\r"
                       "Kerning:0\rUseSystem:0\rFontName:Arial\rSize:12\rBold:0\rItalic:0\r")));
}

TEST_F(DibFontObj, RecordRoundTripsThroughTheFactoryAndLoadsItsFont)
{
    ASSERT_TRUE(WriteFont(SceneDir + QStringLiteral("tieude.dfu")));
    TXQObjDibFont obj;
    obj.SetObjName(QStringLiteral("Chữ tiêu đề"));
    for (auto [k, v] : {std::pair{"Filename", "fonts\\tieude.dfu"}, {"FontColor", "$000080FF"}, {"Outline", "1"},
                        {"OColor", "$00112233"}, {"Shadow", "1"}, {"SColor", "$00445566"}, {"Kerning", "-2"},
                        {"FontName", "DejaVu Sans"}, {"Size", "20"}, {"Bold", "1"}, {"Italic", "1"}})
        obj.SetPropText(QString::fromUtf8(k), QString::fromUtf8(v));
    obj.SetActive(true); // as stored by a scene that read it
    const QByteArray bytes = RecordOf(obj);
    auto back = ReadRecord(scene, bytes);
    auto* font = dynamic_cast<TXQObjDibFont*>(back.get());
    ASSERT_TRUE(font);
    EXPECT_EQ(RecordOf(*font), bytes);
    EXPECT_TRUE(font->Active()) << "read from a scene file, the object loads at once";
    ASSERT_NE(font->Font(), nullptr) << "the bare name is found in the scene folder, whatever folder the name gives";
    EXPECT_EQ(font->Font()->Kerning, -2);
    EXPECT_EQ(font->FontColor(), 0x0080FFu) << "$00 blue green red";
    EXPECT_EQ(font->Fontname(), QStringLiteral("DejaVu Sans"));

    // A copy is inactive and holds no font until a user activates it.
    auto copy = TXQObjBase::CreateCopy(font);
    auto* c = dynamic_cast<TXQObjDibFont*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->Active());
    EXPECT_EQ(c->Font(), nullptr);
    EXPECT_EQ(c->GetPropText().section(u'\r', 1), font->GetPropText().section(u'\r', 1).replace(
                  QStringLiteral("Active:1"), QStringLiteral("Active:0")))
        << "everything but the name, which the copy makes unique";
    c->SetActive(true);
    EXPECT_NE(c->Font(), nullptr);
    EXPECT_NE(c->Font(), font->Font()) << "each file font is its object's own";
}

TEST_F(DibFontObj, ReadDefaults)
{
    TXQObjDibFont obj;
    obj.SetPropText(QStringLiteral("Kerning"), QStringLiteral("x"));
    obj.SetPropText(QStringLiteral("Size"), QString());
    EXPECT_EQ(obj.Kerning(), 0);
    EXPECT_EQ(obj.FontSize(), 10);
    obj.SetPropText(QStringLiteral("size"), QStringLiteral("30"));
    EXPECT_EQ(obj.FontSize(), 10) << "keys compare case-sensitively";
}

TEST_F(DibFontObj, ScriptProperties)
{
    TXQObjDibFont obj;
    struct TCase {
        uint16_t Id;
        double Write;
        double Read;
    } cases[] = {
        {93, 2, 1}, {94, 1, 1}, {96, 17.6, 18}, {137, 255.4, 255}, {138, 4, 4}, {139, 5, 5},
        {179, 1, 1}, {180, 1, 1}, {250, -3.4, -3}, {379, 0, 0},
    };
    for (const TCase& c : cases) {
        obj.SetValue(c.Id, c.Write, QString(), nullptr);
        double v = -1;
        QString s;
        TObject* o = nullptr;
        EXPECT_EQ(obj.GetValue(c.Id, v, s, o), TXQObjBase::vkNumber) << c.Id;
        EXPECT_EQ(v, c.Read) << "id " << c.Id;
    }
    double v = 0;
    QString s;
    TObject* o = nullptr;
    obj.SetValue(92, 0, QStringLiteral("Liberation Sans"), nullptr);
    EXPECT_EQ(obj.GetValue(92, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("Liberation Sans"));
    obj.SetValue(181, 0, QStringLiteral("fonts"), nullptr);
    EXPECT_EQ(obj.GetValue(181, v, s, o), TXQObjBase::vkString);
    EXPECT_EQ(s, QStringLiteral("fonts") + QDir::separator()) << "the delimiter is appended";
    obj.SetValue(181, 0, QString(), nullptr);
    obj.GetValue(181, v, s, o);
    EXPECT_EQ(s, QString()) << "an empty path stays empty";

    TXQObjBase base;
    TPropertyList baseList, list;
    base.GetPropsToList(baseList);
    obj.GetPropsToList(list);
    ASSERT_EQ(list.size(), baseList.size() + 12);
    std::vector<uint16_t> ids;
    for (size_t i = baseList.size(); i < list.size(); ++i) ids.push_back(uint16_t(list[i].Id));
    EXPECT_EQ(ids, (std::vector<uint16_t>{181, 153, 137, 138, 139, 179, 180, 379, 92, 93, 94, 96}));
}

TEST_F(DibFontObj, SearchStaysInsideDataAndUser)
{
    ASSERT_TRUE(WriteFont(DataDir + QStringLiteral("data.dfu")));
    ASSERT_TRUE(QDir(SceneDir).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(WriteFont(SceneDir + QStringLiteral("sub/inner.dfu")));
    ASSERT_TRUE(WriteFont(Folders.Data + QStringLiteral("shared.dfu")));
    ASSERT_TRUE(WriteFont(OtherDir + QStringLiteral("outside.dfu")));
    ASSERT_TRUE(QFile::link(OtherDir + QStringLiteral("outside.dfu"), SceneDir + QStringLiteral("link.dfu")));
    ASSERT_TRUE(QFile::link(OtherDir + QStringLiteral("outside.dfu"), DataDir + QStringLiteral("dlink.dfu")));
    ASSERT_TRUE(QFile::link(OtherDir, SceneDir + QStringLiteral("out")));
    struct TCase {
        QString Name;
        bool Found;
    } cases[] = {
        {QStringLiteral("C:\\fonts\\data.dfu"), true},               // bare name in the data folder
        {QStringLiteral("sub/inner.dfu"), true},                     // a folder inside the scene folder
        {QStringLiteral("../shared.dfu"), true},                     // inside Data, above the scene folder
        {OtherDir + QStringLiteral("outside.dfu"), false},           // elsewhere on the machine
        {QStringLiteral("sub/../") + QDir(SceneDir).relativeFilePath(OtherDir) + QStringLiteral("/outside.dfu"), false},
        {QStringLiteral("link.dfu"), false},                         // a link in the scene folder
        {QStringLiteral("fonts/dlink.dfu"), false},                  // a link in the data folder
        {QStringLiteral("out/outside.dfu"), false},                  // through a folder link
        {QStringLiteral("sub/inner.dfu") + QChar(0) + QStringLiteral(".x"), false},
        {QStringLiteral("missing.dfu"), false},
        {QStringLiteral("C:\\FONTS\\DATA.DFU"), true},            // the bare name in other case
        {QStringLiteral("sub/Inner.DFU"), true},                     // the file's name in other case
        {QStringLiteral("LINK.DFU"), false},                         // a link, in other case
        {QStringLiteral("Out/OUTSIDE.dfu"), false},
        {QStringLiteral("Missing.DFU"), false},
    };
    for (const TCase& c : cases) {
        const std::string trace = QString(c.Name).replace(QChar(0), u'@').toStdString();
        // As a scene file gives it, and as a script sets it.
        TXQObjDibFont* p = AddProvider(QStringLiteral("F"), c.Name);
        p->SetActive(true);
        EXPECT_EQ(p->Font() != nullptr, c.Found) << trace;
        scene.ObjectList()->Remove(p);
        TXQObjDibFont* q = AddProvider(QStringLiteral("G"), QStringLiteral("missing.dfu"));
        q->SetActive(true);
        q->SetValue(153, 0, c.Name, nullptr);
        EXPECT_EQ(q->Font() != nullptr, c.Found) << trace;
        scene.ObjectList()->Remove(q);
    }
}

TEST_F(DibFontObj, OldFormatFileLeavesNoFontAndLabelsFallBack)
{
    // A font file of the first form: its identification and a header, as an old tool wrote it.
    QByteArray old(1496, '\0');
    std::memcpy(old.data(), "DibFont", 7);
    QFile file(SceneDir + QStringLiteral("old.fnt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    {
        TDibFont probe;
        EXPECT_THROW(probe.LoadFromFile(file.fileName()), EDibFontError) << "the fixture is the rejected form";
    }

    TXQObjDibFont provider;
    provider.SetObjName(QStringLiteral("Old"));
    provider.SetPropText(QStringLiteral("Filename"), QStringLiteral("old.fnt"));
    const QByteArray bytes = RecordOf(provider);
    std::unique_ptr<TXQObjBase> back;
    EXPECT_NO_THROW(back = ReadRecord(scene, bytes)) << "the scene load goes on";
    ASSERT_TRUE(back);
    auto* p = dynamic_cast<TXQObjDibFont*>(back.get());
    EXPECT_TRUE(p->Active());
    EXPECT_EQ(p->Font(), nullptr);
    scene.AddObject(std::move(back));

    auto fallback = CreateDibFontFromSystemFont(TestSystemFont(12));
    scene.Font = fallback.get();
    auto label = std::make_unique<TXQObjLabel>();
    label->SetParent(&scene);
    label->SetFontName(QStringLiteral("Old"));
    label->SetUseDibFont(true);
    label->EnsureFont();
    EXPECT_EQ(label->Font(), fallback.get());
    scene.Font = nullptr;
    label->SetFontName(QString()); // drops the borrowed fallback before it goes
}

TEST_F(DibFontObj, LabelsFollowTheProviderWhenItsFileChanges)
{
    ASSERT_TRUE(WriteFont(SceneDir + QStringLiteral("a.dfu")));
    ASSERT_TRUE(CreateDibFontFromSystemFont(TestSystemFont(24))->SaveToFile(SceneDir + QStringLiteral("b.dfu")));
    TXQObjDibFont* p = AddProvider(QStringLiteral("Font1"), QStringLiteral("a.dfu"));
    auto owned = std::make_unique<TXQObjLabel>();
    TXQObjLabel* label = owned.get();
    label->SetParent(&scene);
    scene.AddObject(std::move(owned));
    label->SetFontName(QStringLiteral("FONT1")); // names match ignoring case
    label->SetUseDibFont(true);
    label->EnsureFont();
    ASSERT_NE(label->Font(), nullptr);
    EXPECT_EQ(label->Font(), p->Font()) << "the provider was activated by the lookup";

    TDibFont* before = p->Font();
    p->SetValue(153, 0, QStringLiteral("A.DFU"), nullptr);
    EXPECT_EQ(p->Font(), before) << "the same name in other case reloads nothing";
    const int smallHeight = before->TextHeight();
    p->SetValue(153, 0, QStringLiteral("b.dfu"), nullptr);
    ASSERT_NE(p->Font(), nullptr);
    EXPECT_GT(p->Font()->TextHeight(), smallHeight) << "b.dfu is loaded, though the label looked the object up meanwhile";
    EXPECT_EQ(label->Font(), p->Font()) << "the label dropped the released font and took the new one";
    EXPECT_GT(label->Ascent(), 0);

    // A name that finds an object of another kind resolves nothing: the label falls back.
    label->SetObjName(QStringLiteral("Nhãn"));
    label->SetFontName(QStringLiteral("Nhãn"));
    EXPECT_EQ(label->Font(), nullptr);
    auto fallback = CreateDibFontFromSystemFont(TestSystemFont(12));
    scene.Font = fallback.get();
    label->EnsureFont();
    EXPECT_EQ(label->Font(), fallback.get());
    scene.Font = nullptr;
    label->SetFontName(QStringLiteral("Font1"));
}

// A label borrowing the font of a font object, through what a child or a script does in a row: the
// file changed from the label's own event, the object buried by a script, the scene freed with the
// font object first. The label draws with the font it has at each frame, or with none.
TEST_F(DibFontObj, ABorrowedFontNeverOutlivesItsObject)
{
    ASSERT_TRUE(WriteFont(SceneDir + QStringLiteral("a.dfu")));
    ASSERT_TRUE(CreateDibFontFromSystemFont(TestSystemFont(40))->SaveToFile(SceneDir + QStringLiteral("b.dfu")));
    const auto ink = [](TXQObjLabel& L) {
        TXQDibContext ctx(320, 200, TCanvasQuality::HighQuality);
        L.Draw(&ctx);
        return InkBox(*ctx.Bitmap());
    };
    const auto makeLabel = [](TXQScene& S, const char* Name) {
        auto* l = new TXQObjLabel;
        l->SetObjName(QString::fromUtf8(Name));
        l->SetParent(&S);
        l->SetFontName(QStringLiteral("Font1"));
        l->SetUseDibFont(true);
        l->SetSize(300, 120);
        l->SetInfo(QStringLiteral("WWW"));
        S.AddObject(l);
        return l;
    };
    TXQObjDibFont* p = AddProvider(QStringLiteral("Font1"), QStringLiteral("a.dfu"));
    TXQObjLabel* label = makeLabel(scene, "Label");
    // A text field borrows the same font.
    auto* field = new TXQObjTextfield;
    field->SetObjName(QStringLiteral("Field"));
    field->SetParent(&scene);
    field->SetFontName(QStringLiteral("Font1"));
    field->SetUseDibFont(true);
    field->SetSize(200, 40);
    scene.AddObject(field);
    field->BeforePlay();
    EXPECT_EQ(field->Font(), p->Font());
    scene.SetSceneReady(true);
    scene.SetPlaying(true);
    const QRect small = ink(*label);
    ASSERT_FALSE(small.isEmpty());
    ASSERT_EQ(label->Font(), p->Font());

    // The label's own event gives the font object another file, then draws the label again.
    label->macroOnClick = ParseMacroText(QStringLiteral("Font1.Filename := \"b.dfu\"\nShow THIS"));
    AnalyzeMacroList(&scene, label, label->macroOnClick.get());
    label->macroOnClick->Execute(label, 1);
    ASSERT_NE(p->Font(), nullptr);
    EXPECT_EQ(label->Font(), p->Font());
    EXPECT_EQ(field->Font(), p->Font());
    const QRect big = ink(*label);
    EXPECT_GT(big.height(), small.height()) << "drawn with the new file's font";

    // A script buries the font object; the next frames draw the label as one whose font object
    // never was there.
    const auto noFontObject = [&](const char* Text) {
        TXQScene bare;
        TXQObjLabel* l = makeLabel(bare, "Bare");
        l->SetInfo(QString::fromUtf8(Text));
        return ink(*l);
    };
    RunMacroText(&scene, nullptr, QStringLiteral("Bury Font1"));
    scene.DoAction(nullptr);
    ASSERT_EQ(scene.GetObjectName(QStringLiteral("Font1")), nullptr);
    EXPECT_EQ(label->Font(), nullptr);
    EXPECT_EQ(label->TextFont().Font, nullptr);
    EXPECT_EQ(field->Font(), nullptr);
    {
        TXQDibContext ctx(320, 200, TCanvasQuality::HighQuality);
        field->SetText(QStringLiteral("WW"));
        field->Draw(&ctx);
    }
    EXPECT_EQ(ink(*label), noFontObject("WWW"));
    label->SetInfo(QStringLiteral("WW"));
    EXPECT_EQ(ink(*label), noFontObject("WW"));
    EXPECT_NE(ink(*label), big);

    // A scene freed with its font object before the labels that borrow it, one of them in a group.
    {
        TXQScene other;
        other.ScenePath = SceneDir;
        auto* font = new TXQObjDibFont;
        font->SetObjName(QStringLiteral("Font1"));
        font->SetParent(&other);
        font->SetPropText(QStringLiteral("Filename"), QStringLiteral("a.dfu"));
        other.AddObject(font);
        TXQObjLabel* first = makeLabel(other, "First");
        EXPECT_FALSE(ink(*first).isEmpty());
        EXPECT_EQ(first->Font(), font->Font());
    }
}

TEST_F(DibFontObj, AnExactNameComesFirstThenAnyCase)
{
    const TMadeFont small = MakeFont(12), large = MakeFont(26);
    ASSERT_NE(small.Measure, large.Measure);
    ASSERT_TRUE(WriteBytes(SceneDir + QStringLiteral("Chu.dfu"), small.File));
    ASSERT_TRUE(WriteBytes(SceneDir + QStringLiteral("chu.dfu"), large.File));
    ASSERT_TRUE(WriteBytes(DataDir + QStringLiteral("CHUDATA.dfu"), large.File));
    ASSERT_TRUE(WriteBytes(DataDir + QStringLiteral("Chu.DFU"), large.File));
    struct TCase {
        const char* Name;
        std::pair<int, int> Want;
    } cases[] = {
        {"chu.dfu", large.Measure},
        {"Chu.dfu", small.Measure},
        {"CHU.DFU", small.Measure},   // no exact name: the first in name order
        {"Chu.DFU", small.Measure},   // the scene folder in any case before the data folder
        {"chudata.DFU", large.Measure},
    };
    for (const TCase& c : cases) {
        TXQObjDibFont* p = AddProvider(QStringLiteral("F"), QString::fromLatin1(c.Name));
        p->SetActive(true);
        EXPECT_EQ(MeasureOf(p->Font()), c.Want) << c.Name;
        scene.ObjectList()->Remove(p);
    }
}

TEST_F(DibFontObj, PackagesPickTheirFontByTheInfoText)
{
    const TMadeFont small = MakeFont(14), large = MakeFont(24), largeBold = MakeFont(24, true);
    ASSERT_NE(large.Measure, largeBold.Measure);
    ASSERT_TRUE(WriteBytes(SceneDir + QStringLiteral("fam.dfp"),
                           DibFontPackageBytes(QStringLiteral("Fam;"), {{14, false, false, small.File},
                                                                        {24, false, false, large.File},
                                                                        {24, true, false, largeBold.File}})));
    TXQObjDibFont* p = AddProvider(QStringLiteral("Fam"), QStringLiteral("FAM.DFP")); // as another system wrote it
    auto owned = std::make_unique<TXQObjLabel>();
    TXQObjLabel* label = owned.get();
    label->SetParent(&scene);
    scene.AddObject(std::move(owned));
    label->SetFontName(QStringLiteral("Fam"));
    label->SetUseDibFont(true);

    // A child's scene changes the size and style in a row; each text reloads the font.
    struct TCase {
        const char* Info;
        std::pair<int, int> Want;
    } cases[] = {
        {"24B", largeBold.Measure}, {"24", large.Measure}, {"14", small.Measure}, {"24b", largeBold.Measure},
        {"", small.Measure}, // no size: the first of the package
        {"30", {-1, -1}},    // none of that size
        {"b24", largeBold.Measure},
    };
    p->SetActive(true);
    for (const TCase& c : cases) {
        p->SetInfo(QString::fromLatin1(c.Info));
        EXPECT_EQ(MeasureOf(p->Font()), c.Want) << "Info " << c.Info;
        EXPECT_TRUE(p->FromFile());
        label->EnsureFont();
        EXPECT_EQ(label->Font(), p->Font()) << "the label follows, Info " << c.Info;
    }
}

TEST_F(DibFontObj, UseSystemTakesTheRegistrysFont)
{
    const TMadeFont large = MakeFont(24), largeBold = MakeFont(24, true);
    const QString package = OtherDir + QStringLiteral("registry.dfp");
    ASSERT_TRUE(WriteBytes(package, DibFontPackageBytes(QStringLiteral("Nhà;"), {{24, false, false, large.File},
                                                                                 {24, true, false, largeBold.File}})));
    auto* registry = new TDibFontManager; // in place of the program's
    registry->RegisterFontPackage(package);
    {
        TXQObjDibFont obj;
        obj.SetParent(&scene);
        obj.SetActive(true);
        EXPECT_EQ(obj.Font(), nullptr) << "no file named";
        obj.SetValue(92, 0, QStringLiteral("Nhà"), nullptr);
        obj.SetValue(96, 24, QString(), nullptr);
        EXPECT_EQ(obj.Font(), nullptr) << "the family is stored, nothing loaded while UseSystem is off";

        obj.SetValue(379, 1, QString(), nullptr);
        ASSERT_NE(obj.Font(), nullptr);
        EXPECT_FALSE(obj.FromFile());
        EXPECT_EQ(MeasureOf(obj.Font()), large.Measure);
        obj.SetValue(93, 1, QString(), nullptr);
        EXPECT_EQ(MeasureOf(obj.Font()), largeBold.Measure) << "bold reloads";

        auto copy = TXQObjBase::CreateCopy(&obj);
        auto* c = dynamic_cast<TXQObjDibFont*>(copy.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Font(), nullptr);
        c->SetActive(true);
        EXPECT_EQ(c->Font(), obj.Font()) << "a clone provides the same registry font";

        obj.SetValue(92, 0, QStringLiteral("Nobody"), nullptr);
        EXPECT_EQ(obj.Font(), nullptr) << "a family the registry lacks";
        EXPECT_EQ(MeasureOf(c->Font()), largeBold.Measure) << "the clone's share stays";
        obj.SetValue(379, 0, QString(), nullptr);
        EXPECT_TRUE(obj.FromFile());
        EXPECT_EQ(obj.Font(), nullptr);
    }
    new TDibFontManager; // a fresh registry for the tests after
}
