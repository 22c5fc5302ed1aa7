// The document object: records and copies, property text and script properties, loading from a
// data buffer, a file, a template and a database memo, the linked scroll bar, touch scrolling and
// kinetic scrolling through the scene.
#include "../../objects/ObjectRecords.h"
#include "../../objects/widgets/DatabaseFixture.h"
#include "core/PictureLimit.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEMarkup.h"
#include "document/scene/Document.h"
#include "objects/widgets/Scrollbar.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

enum : uint16_t {
    pnUseDibFont = 98, pnData = 115, pnText = 131, pnPageCount = 275, pnDocumentHeight = 391,
    pnScaleParagraph = 406
};

// A document of Paragraphs numbered lines, as its stored block; its paragraph format is indented
// by Indent inches.
QByteArray StoryBlock(int Paragraphs, const QString& Word = QStringLiteral("Mèo"), double Indent = 0)
{
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    QString markup = QStringLiteral("<f0>");
    for (int i = 1; i <= Paragraphs; ++i) markup += QStringLiteral("%1 dòng %2<p0:0>").arg(Word).arg(i);
    SetFormatText(*doc.eiBuffers, markup);
    if (Indent != 0) doc.eiParas->GetFormatItem(0)->SetIndent({0, Indent, 0});
    return GetData(doc);
}

// A document whose font table holds one entry per face, in order, its text one word in each.
QByteArray FacesBlock(const QStringList& Faces, const QString& Word)
{
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    QString markup;
    for (int i = 0; i < Faces.size(); ++i) {
        TCharFormat f = doc.eiFonts->GetFormatItem(0)->Format();
        std::memset(f.ftFaceName, 0, sizeof f.ftFaceName);
        StringToAnsiField(Faces[i], f.ftFaceName);
        const int index = i == 0 ? (doc.eiFonts->SetDefaultFormat(&f), 0) : doc.eiFonts->SearchFont(f);
        EXPECT_EQ(index, i);
        markup += QStringLiteral("<f%1>%2 %1 ").arg(index).arg(Word);
    }
    SetFormatText(*doc.eiBuffers, markup + QStringLiteral("<p0:0>"));
    return GetData(doc);
}

// The faces of a view's font table in order; each entry must carry its own index.
QStringList FacesOf(const TDocumentView& View)
{
    QStringList out;
    const TEditorFonts& fonts = *View.Engine()->eiFonts;
    for (int i = 0; i < fonts.Count(); ++i) {
        const TCharFormat& f = fonts.GetFormatItem(i)->Format();
        EXPECT_EQ(f.ftReserved, i);
        out << AnsiBufferToString(f.ftFaceName);
    }
    return out;
}

QString TextOf(const TDocumentView& View)
{
    return QString(reinterpret_cast<const QChar*>(View.TextBuffer()), View.TextLength());
}

class DocumentScene : public DatabaseScene {
protected:
    TXQObjDocument* PlaceDocument(const char* Name = "Doc", int W = 300, int H = 200)
    {
        auto* d = Place<TXQObjDocument>(Name);
        d->SetPosition(10, 20);
        d->SetSize(W, H);
        return d;
    }
    // A playing document at (10, 20) showing a story of Paragraphs lines.
    TXQObjDocument* PlayingStory(const char* Name, int W, int H, int Paragraphs)
    {
        TXQObjDocument* d = PlaceDocument(Name, W, H);
        d->BeforePlay();
        const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(Paragraphs));
        d->SetValue(pnData, handle, QString(), nullptr);
        return d;
    }
    // A document of 300 x 200 at (10, 20) with the given custom macros (slot, text), its scene
    // made ready to play but not yet playing.
    TXQObjDocument* WithMacros(std::initializer_list<std::pair<int, const char*>> Macros)
    {
        TXQObjDocument* d = PlaceDocument("Doc", 300, 200);
        for (const auto& [slot, text] : Macros) {
            std::unique_ptr<TMacroList> m = Macro(text);
            EXPECT_TRUE(d->SetCustomMacro(slot, m)) << slot;
        }
        Scene.SetPlaying(false);
        Scene.BeforePlay();
        return d;
    }
    // A database of three records at Path whose memo field M holds the given blocks, placed in the
    // scene as DbName, and a document object reading that field.
    TXQObjDocument* PlaceMemoDocument(const char* DbName, const QString& Path,
                                      const std::vector<std::pair<uint32_t, QByteArray>>& Memos)
    {
        MakeDatabase(Path, 3);
        {
            TODFFile file(Path, 2);
            for (const auto& [rec, block] : Memos) {
                file.Go(rec);
                EXPECT_EQ(file.SaveToMemo(QStringLiteral("M"), block.constData(), uint32_t(block.size()), 2), 0);
            }
            EXPECT_TRUE(file.Flush());
        }
        PlaceDatabase(DbName, Path, true);
        TXQObjDocument* d = PlaceDocument();
        d->SetDatabaseName(QString::fromLatin1(DbName));
        d->SetFieldname("M");
        return d;
    }
    void WriteFile(const QString& Path, const QByteArray& Bytes)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
};

TEST_F(DocumentScene, DefaultsRecordRoundTripAndCopy)
{
    TXQObjDocument fresh;
    EXPECT_EQ(fresh.Width(), 250);
    EXPECT_EQ(fresh.Height(), 300);
    EXPECT_EQ(fresh.ColumnWidth(), 200);
    EXPECT_EQ(fresh.ColSpacing(), 10);
    EXPECT_TRUE(fresh.ShowLines());
    EXPECT_EQ(fresh.SelectionColor(), 0xA05000u);
    EXPECT_EQ(fresh.HighlightColor(), 0x0000FFu);

    TXQObjDocument* d = PlaceDocument();
    d->SetScrollbarName("Bar");
    d->SetUseTemplate(true);
    d->SetTemplateFile("Story.kdt");
    d->SetViewMode(1);
    d->SetColumnWidth(260);
    d->SetColSpacing(12);
    d->SetShowLines(false);
    d->SetLineColor(0x00112233);
    d->SetAngle(12.5f);
    d->SetSkew(true);
    d->SetSkewOrientation(1);
    d->SetSkewDistance(20);
    d->SetDatabaseName("Db");
    d->SetFieldname("M");
    d->SetSelectionColor(0x00445566);
    d->SetHighlightColor(0x00778899);
    std::unique_ptr<TMacroList> m = Macro("Log 'page'");
    ASSERT_TRUE(d->SetCustomMacro(2, m));
    const QByteArray record = RecordOf(*d);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordOf(*back), record);
    auto* read = dynamic_cast<TXQObjDocument*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ScrollbarName(), "Bar");
    EXPECT_EQ(read->TemplateFile(), "Story.kdt");
    EXPECT_EQ(read->ColumnWidth(), 260);
    EXPECT_FLOAT_EQ(read->SkewDistance(), 20);
    EXPECT_NE(read->GetCustomMacroIndex(2), nullptr);
    EXPECT_EQ(read->Document(), nullptr); // no view before play

    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(d);
    auto* c = dynamic_cast<TXQObjDocument*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ScrollbarName(), ""); // a copy starts unbound
    EXPECT_EQ(c->DatabaseName(), "Db");
    EXPECT_EQ(c->ViewMode(), 1);
    EXPECT_EQ(c->LineColor(), 0x00112233u);
    EXPECT_FLOAT_EQ(c->Angle(), 12.5f);
    EXPECT_EQ(c->Document(), nullptr);
}

TEST_F(DocumentScene, PropertyTextKeysAndDefaults)
{
    ExpectKeyLines<TXQObjDocument>({
        {"ViewMode", "x", "ViewMode:0"},
        {"ColWidth", "x", "ColWidth:200"},
        {"ColSpacing", "x", "ColSpacing:2"}, // a bad number reads as 2, not the default 10
        {"ColWidth", "150", "ColWidth:150"}, // reading runs no setter
        {"LineColor", "$00332211", "LineColor:$00332211"},
        {"Angle", "7,5", "Angle:7.50"},
        {"SkewDis", "120", "SkewDis:120.00"},
        {"RecNo", "4", "RecNo:4"},
        {"Skew", "0", "Skew:0"},
        {"ODF", "Books", "ODF:Books"},
        {"ODFField", "Text", "ODFField:Text"},
        {"SelColor", "$00010203", "SelColor:$00010203"},
    });
    TXQObjDocument d;
    const QString text = d.GetPropText();
    const QStringList keys{"Scrollbar:", "UseDibFont:", "UseTemplate:", "TemplateFile:", "ViewMode:", "ColWidth:",
                           "ShowLines:", "LineColor:", "ColSpacing:", "Angle:", "Skew:", "Orient:", "SkewDis:",
                           "ODF:", "ODFField:", "RecNo:", "SelColor:", "HighColor:"};
    qsizetype at = 0;
    for (const QString& k : keys) {
        const qsizetype i = text.indexOf(u'\r' + k, at);
        EXPECT_GE(i, at) << k.toStdString();
        at = std::max(at, i);
    }
}

TEST_F(DocumentScene, ScriptPropertiesBeforePlay)
{
    std::vector<std::unique_ptr<TXQObjDocument>> made;
    auto make = [&] { return made.emplace_back(std::make_unique<TXQObjDocument>()).get(); };
    ExpectValues(make, {
                           {259, 150, 200},   // ColWidth: at least 200
                           {259, 321.4, 321}, // to the nearest integer
                           {260, 70, 50},     // ColSpacing clamped to 0 .. 50
                           {260, -3, 0},
                           {272, 120, 89},    // SkewDistance clamped to -89 .. 89
                           {272, -12.5, -12.5},
                           {125, 45.25, 45.25}, // Angle unchanged
                           {406, 0.5, 1},     // ScaleParagraph: below 1 becomes 1
                           {406, 1.5, 1.5},
                           {268, 2, 2},
                           {246, 0, 0},
                           {277, 255, 255},
                           {278, 5, 5},
                           {279, 9, 9},
                           {276, 3, 0}, // PageIndex reaches no view before play
                           {275, 1, 0},
                           {391, 1, 0},
                       });
    TXQObjDocument d;
    EXPECT_EQ(ReadText(&d, pnText), "");
    d.SetValue(240, 0, "Bar", nullptr);
    EXPECT_EQ(ReadText(&d, 240), "Bar");

    std::vector<int> ids;
    for (const auto& item : OwnProps(d)) ids.push_back(item.Id);
    EXPECT_EQ(ids, (std::vector<int>{98, 259, 268, 269, 270, 246, 263, 260, 125, 271, 272, 213, 273, 274, 150, 131,
                                     275, 276, 242, 277, 278, 279, 115, 391, 406}));
}

TEST_F(DocumentScene, CustomMacroSlots)
{
    TXQObjDocument d;
    EXPECT_EQ(d.GetCustomMacroCount(), 4);
    const std::vector<std::pair<QString, QString>> expected{
        {"OnPageCountChanged", "OnPageCountChanged"},
        {"OnPageChanged", "OnPageChanged"},
        {"OnCreateFont", "OnCreateFont($Name, $Size, $Color)"},
        {"OnHyperlink", "OnHyperlink($Data, $Text)"}};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(d.GetCustomMacroName(i), expected[size_t(i - 1)].first);
        EXPECT_EQ(d.GetCustomMacroPrototype(i), expected[size_t(i - 1)].second);
    }
    EXPECT_EQ(d.GetCustomMacroName(5), "");
    std::unique_ptr<TMacroList> m = Macro("Log 'x'");
    EXPECT_FALSE(d.SetCustomMacro(5, m));
    EXPECT_NE(m, nullptr); // refused, so still ours
    EXPECT_TRUE(d.SetCustomMacro(4, m));
    EXPECT_NE(d.GetCustomMacroIndex(4), nullptr);
    d.ClearMacros();
    EXPECT_EQ(d.GetCustomMacroIndex(4), nullptr);
}

TEST_F(DocumentScene, LoadsFromADataBufferAndAFile)
{
    TXQObjDocument* d = PlaceDocument();
    d->BeforePlay();
    ASSERT_NE(d->Document(), nullptr);
    EXPECT_TRUE(d->Document()->isHidden());

    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(3));
    d->SetValue(pnData, handle, QString(), nullptr);
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Mèo dòng 1"_qs));
    EXPECT_GT(ReadNumber(d, pnDocumentHeight), 0);

    d->SetValue(pnData, 9999, QString(), nullptr); // no such buffer: unchanged
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Mèo dòng 1"_qs));

    const QString file = Data + QStringLiteral("Other.kdoc");
    WriteFile(file, StoryBlock(2, QStringLiteral("Chó")));
    EXPECT_TRUE(d->LoadDocumentFile(file));
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Chó dòng 1"_qs));
    WriteFile(file, QByteArray("not a document at all, just text"));
    EXPECT_FALSE(d->LoadDocumentFile(file));
}

TEST_F(DocumentScene, LoadsTheRecordNamedByRecNo)
{
    TXQObjDocument* d = PlaceMemoDocument("Books", Data + QStringLiteral("books.odf"),
                                          {{2, StoryBlock(2, QStringLiteral("Gà"))}});
    Scene.SetPlaying(false);
    Scene.BeforePlay();
    ASSERT_NE(d->Database(), nullptr);
    EXPECT_EQ(d->Document()->TextLength(), 0u); // RecNo 0 loads nothing
    d->SetRecNo(7); // beyond the record count
    EXPECT_EQ(d->Document()->TextLength(), 0u);
    d->SetRecNo(2);
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Gà dòng 1"_qs));
}

TEST_F(DocumentScene, ARefusedDocumentIsReportedAndChangesNothing)
{
    const QByteArray good = StoryBlock(2, QStringLiteral("Vịt"), 0.5);
    const QByteArray broken = good.left(good.size() - 3); // the header is sound, the text cut off
    TXQObjDocument* d = PlaceMemoDocument("Ducks", Data + QStringLiteral("ducks.odf"), {{2, good}, {3, broken}});
    d->SetValue(pnScaleParagraph, 2, QString(), nullptr);
    Scene.SetPlaying(false);
    Scene.BeforePlay();
    d->SetRecNo(2);
    TEditorProcessor& engine = *d->Document()->Engine();
    ASSERT_DOUBLE_EQ(engine.eiParas->GetFormatItem(0)->Format().ptIndent.inLeft, 1.0); // scaled once
    const QByteArray shown = GetData(engine);
    EXPECT_TRUE(d->LoadRecordDocument());

    const QString file = Data + QStringLiteral("Broken.kdoc");
    WriteFile(file, broken);
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(broken);
    // Each way in, one after the other: refused, and the document (its scale included) stays.
    d->SetRecNo(3);
    EXPECT_EQ(GetData(engine), shown);
    EXPECT_FALSE(d->LoadRecordDocument());
    EXPECT_EQ(GetData(engine), shown);
    d->SetValue(pnData, handle, QString(), nullptr);
    EXPECT_EQ(GetData(engine), shown);
    EXPECT_FALSE(d->LoadDataBuffer(handle));
    EXPECT_FALSE(d->LoadDocumentFile(file));
    EXPECT_EQ(GetData(engine), shown);
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Vịt dòng 1"_qs));

    EXPECT_TRUE(d->LoadDataBuffer(Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(1, QStringLiteral("Gà")))));
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Gà dòng 1"_qs));
}

TEST_F(DocumentScene, TemplateFilesResolveInsideTheScriptFolders)
{
    TEditorInfo tpl(nullptr, QRectF(0, 0, 600, 400));
    SetFormatText(*tpl.eiBuffers, QStringLiteral("<f0>Mẫu<p0:0>"));
    const QByteArray bytes = GetData(tpl);
    const QString scenes = Data + QStringLiteral("Scenes/");
    QDir().mkpath(scenes);
    WriteFile(scenes + QStringLiteral("Page.kdt"), bytes);
    WriteFile(Outside + QStringLiteral("Far.kdt"), bytes);
    Scene.ScenePath = scenes;

    struct Case {
        QString name;
        bool found;
    };
    for (const Case& c : {Case{QStringLiteral("Scenes\\Page.kdt"), true},         // inside Data
                          Case{QStringLiteral("Elsewhere/Page.kdt"), true},       // by its bare name in the scene folder
                          Case{Outside + QStringLiteral("Far.kdt"), false},       // exists, but outside the folders
                          Case{QStringLiteral("../Outside/Far.kdt"), false},
                          Case{QStringLiteral("Missing.kdt"), false}}) {
        TXQObjDocument d;
        d.SetParent(&Scene);
        d.SetUseTemplate(true);
        d.SetTemplateFile(c.name);
        EXPECT_EQ(!d.TemplatePath().isEmpty(), c.found) << c.name.toStdString();
    }
}

TEST_F(DocumentScene, ScrollbarBindingAndScrolling)
{
    auto* bar = Place<TXQObjScrollbar>("Bar");
    Place<TXQObjDocument>("NotABar");
    TXQObjDocument* d = PlaceDocument("Doc", 300, 120);
    d->SetScrollbarName("NotABar");
    d->BeforePlay();
    EXPECT_EQ(d->Scrollbar(), nullptr); // another kind binds nothing
    d->SetScrollbarName("Bar");
    ASSERT_EQ(d->Scrollbar(), bar);
    EXPECT_EQ(bar->RelObject(), d);

    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(40));
    d->SetValue(pnData, handle, QString(), nullptr);
    EXPECT_GT(bar->Max(), 0);
    EXPECT_TRUE(bar->Visible());

    d->VScroll(30); // as the bar does
    EXPECT_EQ(d->Document()->Viewport().y(), 30);
    EXPECT_EQ(bar->Position(), 30);

    // A drag through the scene: the content follows the finger at once.
    ASSERT_TRUE(Scene.MouseDown(100, 100));
    Scene.MouseMove(100, 80);
    Scene.MouseMove(100, 60);
    TMouseGestureInfo none;
    Scene.MouseUp(100, 60, &none);
    EXPECT_EQ(d->Document()->Viewport().y(), 70);
}

// The bar is deleted while the document keeps showing: hiding, showing and new content never reach
// the freed bar, nor a new bar made afterwards under another name.
TEST_F(DocumentScene, ADeletedScrollbarIsNeverReached)
{
    auto* bar = Place<TXQObjScrollbar>("Bar");
    TXQObjDocument* d = PlaceDocument("Doc", 300, 120);
    d->BeforePlay();
    d->SetScrollbarName("Bar");
    ASSERT_EQ(d->Scrollbar(), bar);
    Scene.DeleteThis(bar);
    Step(2);
    auto* other = Place<TXQObjScrollbar>("Other");
    other->SetVisible(false);
    EXPECT_EQ(d->Scrollbar(), nullptr);
    d->SetVisible(false);
    d->SetVisible(true);
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(40));
    d->SetValue(pnData, handle, QString(), nullptr);
    EXPECT_FALSE(other->Visible()) << "the new bar is not the document's";
    EXPECT_EQ(other->Max(), 100) << "as made";
}

TEST_F(DocumentScene, AFlingScrollsOncePerFrameAndSlowsDown)
{
    TXQObjDocument* d = PlaceDocument("Doc", 300, 120);
    d->BeforePlay();
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(400));
    d->SetValue(pnData, handle, QString(), nullptr);
    TMouseGestureInfo fling;
    fling.SwipingY = true;
    fling.VelocityY = -1000;
    ASSERT_TRUE(d->MouseDown(100, 100));
    d->MouseUp(100, 100, &fling);
    ASSERT_TRUE(d->Swiping());
    EXPECT_DOUBLE_EQ(d->SwipeDistance(), 10);
    std::vector<int> ys;
    int frames = 0;
    while (d->Swiping() && frames < 200) {
        Step();
        ys.push_back(d->Document()->Viewport().y());
        ++frames;
    }
    EXPECT_NEAR(frames, 50, 1);
    ASSERT_GE(ys.size(), 3u);
    EXPECT_EQ(ys[0], 10);
    EXPECT_EQ(ys[1], 20); // 9.8 to the nearest pixel
    EXPECT_EQ(ys[2], 30); // 9.6
    EXPECT_GT(ys.back(), 200);
    // A press stops it.
    d->StartSwipe(0, -1000);
    d->MouseDown(100, 100);
    EXPECT_FALSE(d->Swiping());
}

TEST_F(DocumentScene, ViewModeFallsBackWhenColumnsAreRefused)
{
    TXQObjDocument* d = PlaceDocument();
    d->SetPropText("ViewMode", "2");
    d->SetPropText("ColWidth", "150");
    d->BeforePlay();
    EXPECT_EQ(d->ViewMode(), 0);
    EXPECT_FALSE(d->Document()->UsingFixColumnWidth());
    d->SetColumnWidth(150); // becomes 200
    d->SetViewMode(2);
    EXPECT_TRUE(d->Document()->UsingFixColumnWidth());
    EXPECT_EQ(d->Document()->ColumnWidth(), 200);
}

TEST_F(DocumentScene, SmallObjectsKeepTheViewsBoundsAndRenderTheirPicture)
{
    TXQObjDocument* small = PlaceDocument("Small", 100, 50);
    small->BeforePlay();
    EXPECT_NE(small->Document()->width(), 100);

    TXQObjDocument* d = PlaceDocument("Doc", 240, 160);
    d->BeforePlay();
    EXPECT_EQ(d->Document()->width(), 240);
    EXPECT_EQ(d->Document()->height(), 160);
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(6));
    d->SetValue(pnData, handle, QString(), nullptr);
    ASSERT_NE(d->Picture(), nullptr);
    const QImage& img = *d->Picture()->Image();
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) ++inked;
    EXPECT_GT(inked, 50);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0); // the clip leaves a pixel of margin

    d->SetVisible(false);
    EXPECT_EQ(d->Picture(), nullptr);
}

// A script sizes a document far past the picture limit: its picture is made within the limit,
// while designing it still shows the placeholder, and while playing it takes the text.
TEST_F(DocumentScene, AHugeDocumentMakesItsPictureWithinTheLimit)
{
    Scene.Designing = true;
    TXQObjDocument* d = PlaceDocument("Doc", 240, 160);
    d->SetValue(7, 12000, QString(), nullptr);
    d->SetValue(8, 12000, QString(), nullptr);
    EXPECT_EQ(d->Width(), 12000);
    EXPECT_EQ(d->Height(), 12000);
    ASSERT_TRUE(d->Picture() && d->Picture()->Image());
    const QImage& placeholder = *d->Picture()->Image();
    EXPECT_EQ(placeholder.size(), QSize(4096, 4096));
    EXPECT_GT(qAlpha(placeholder.pixel(30, 22)), qAlpha(placeholder.pixel(10, 22))) << "the first bar";
    EXPECT_GT(qAlpha(placeholder.pixel(30, 4072)), qAlpha(placeholder.pixel(30, 4066))) << "bars down the picture";

    Scene.Designing = false;
    d->BeforePlay();
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(6));
    d->SetValue(pnData, handle, QString(), nullptr);
    d->SetValue(8, 12001, QString(), nullptr);
    ASSERT_TRUE(d->Picture() && d->Picture()->Image());
    EXPECT_EQ(d->Picture()->Image()->size(), QSize(4096, 4096));
}

TEST_F(DocumentScene, ALinkPressedRunsTheHyperlinkMacroWithItsDataAndText)
{
    TXQObjDocument* d = WithMacros({{4, "Log $Data|Log $Text"}});
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(3));
    d->SetValue(pnData, handle, QString(), nullptr);
    d->Document()->AddHyperLink(0, 2, QStringLiteral("ban-meo"), 42);
    Scene.SetPlaying(true);
    ASSERT_TRUE(d->MouseDown(10 + 12, 20 + 8)); // on "Mèo", the object at (10, 20)
    EXPECT_EQ(Take(), (QStringList{"42.00", "ban-meo"}));
    TMouseGestureInfo tap;
    tap.JustTapped = true;
    d->MouseUp(22, 28, &tap);
    ASSERT_TRUE(d->MouseDown(10 + 12, 20 + 160)); // below the text: no link
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(DocumentScene, AngleThroughScriptsWaitsForTheNextSizeChange)
{
    TXQObjDocument* d = PlaceDocument("Doc", 200, 100);
    const QRectF before = d->LocalRect();
    d->SetValue(125, 45, QString(), nullptr);
    EXPECT_EQ(d->LocalRect(), before);
    d->SizeChanged();
    EXPECT_GT(d->LocalRect().height(), before.height());
    TXQObjDocument* e = PlaceDocument("E", 200, 100);
    e->SetAngle(45);
    EXPECT_GT(e->LocalRect().height(), 150);
}

// A playing document made taller lays itself out for its new height at once, though its view is
// hidden and so is never told of the size: the new lower part of its picture shows text and the
// scroll range shrinks, with no scroll needed.
TEST_F(DocumentScene, ResizedWhilePlayingLaysOutAndRendersTheNewSize)
{
    TXQObjDocument* d = PlayingStory("Doc", 300, 120, 40);
    TDocumentView& view = *d->Document();
    EXPECT_EQ(view.Engine()->eiBoundRect.Height(), 120);
    const int32_t maxBefore = view.MaxVScroll();
    ASSERT_GT(maxBefore, 300);

    const std::pair<int, int> sizes[] = {{300, 400}, {260, 400}, {260, 200}};
    for (const auto& [w, h] : sizes) {
        d->SetSize(w, h);
        EXPECT_EQ(view.Engine()->eiBoundRect.Height(), h) << w << "x" << h;
        EXPECT_EQ(view.Engine()->eiBoundRect.Width(), w) << w << "x" << h;
        EXPECT_EQ(view.MaxVScroll(), view.DocumentHeight() - h + 16) << w << "x" << h;
        ASSERT_TRUE(d->Picture() && d->Picture()->Image());
        const QImage& img = *d->Picture()->Image();
        ASSERT_EQ(img.size(), QSize(w, h));
        int inkedBelow = 0;
        for (int y = h - 80; y < h - 1; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) > 0) ++inkedBelow;
        EXPECT_GT(inkedBelow, 50) << w << "x" << h;
    }
    EXPECT_LT(view.MaxVScroll(), maxBefore);
}

// A script makes a playing document far wider than a picture may be, in each view mode: its view
// is laid out at the size of the picture it renders into, so no strip or page bitmap is made
// past the picture limit, and the text still shows.
TEST_F(DocumentScene, AVeryWideDocumentLaysItsViewOutWithinThePictureLimit)
{
    for (const uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        TXQObjDocument* d = PlayingStory(mode == 0 ? "Scroll" : "Page", 300, 200, 20);
        d->SetViewMode(mode);
        d->SetSize(20000, 600);
        TDocumentView& view = *d->Document();
        EXPECT_EQ(view.size(), QSize(MaxPictureSide, 600)) << int(mode);
        EXPECT_EQ(view.Engine()->eiBoundRect.Width(), MaxPictureSide) << int(mode);
        const QImage* bitmap = mode == 0 ? (view.HeldStrip(0) ? view.HeldStrip(0)->Bitmap() : nullptr)
                                         : view.PageImage();
        ASSERT_NE(bitmap, nullptr) << int(mode);
        EXPECT_LE(bitmap->width(), MaxPictureSide + 16) << int(mode);
        ASSERT_TRUE(d->Picture() && d->Picture()->Image());
        const QImage& img = *d->Picture()->Image();
        ASSERT_EQ(img.size(), QSize(MaxPictureSide, 600));
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (qAlpha(img.pixel(x, y)) > 0) ++inked;
        EXPECT_GT(inked, 50) << int(mode);
    }
}

// A script moves a playing document past any integer position and then resizes it: its view is
// placed at the held position (the sanitized build also checks the conversion itself).
TEST_F(DocumentScene, AFarMovedDocumentPlacesItsViewAtAHeldPosition)
{
    enum : uint16_t { pnFX = 119, pnFY = 120 };
    TXQObjDocument* d = PlayingStory("Doc", 300, 200, 6);
    const std::pair<double, double> places[] = {{1e30, -1e30}, {2147483000.0, 5}, {std::nan(""), 7}};
    int w = 310;
    for (const auto& [x, y] : places) {
        d->SetValue(pnFX, x, QString(), nullptr);
        d->SetValue(pnFY, y, QString(), nullptr);
        d->SetSize(w, 220);
        TDocumentView& view = *d->Document();
        EXPECT_EQ(view.size(), QSize(w, 220)) << x;
        EXPECT_LE(std::abs(int64_t(view.x())), int64_t(1) << 30) << x;
        EXPECT_LE(std::abs(int64_t(view.y())), int64_t(1) << 30) << x;
        EXPECT_EQ(view.Engine()->eiBoundRect.Width(), w) << x;
        w += 10;
    }
}

// Page macros that resize their own document, each resize changing the pages again: the nesting
// ends at the script depth limit and the view is left laid out at the object's last size, its
// picture made at that size.
TEST_F(DocumentScene, PageMacrosResizingTheirDocumentLeaveItLaidOutAtItsLastSize)
{
    TXQObjDocument* d =
        WithMacros({{1, "Log 'count'|If THIS.Width = 300|THIS.Width := 500|Else|THIS.Width := 300|EndIf"},
                    {2, "Log 'page'|If THIS.Height = 200|THIS.Height := 400|Else|THIS.Height := 200|EndIf"}});
    d->SetViewMode(1);
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(60));
    d->SetValue(pnData, handle, QString(), nullptr);
    Scene.SetPlaying(true);
    Take();
    d->SetSize(280, 210);
    const QStringList ran = Take();
    EXPECT_GT(ran.size(), 2);
    EXPECT_LE(ran.size(), MaxMacroRunDepth);
    TDocumentView& view = *d->Document();
    EXPECT_EQ(view.size(), QSize(d->Width(), d->Height()));
    EXPECT_EQ(view.Engine()->eiBoundRect.Width(), d->Width());
    EXPECT_EQ(view.Engine()->eiBoundRect.Height(), d->Height());
    ASSERT_TRUE(d->Picture() && d->Picture()->Image());
    EXPECT_EQ(d->Picture()->Image()->size(), QSize(d->Width(), d->Height()));
}

// A playing document resized to nothing, back, hidden and resized, then deleted by a script and
// shown and resized again before the scene frees it: each step leaves the view at the last size
// it could take.
TEST_F(DocumentScene, ResizedToNothingHiddenDeletedAndShownKeepsItsViewConsistent)
{
    TXQObjDocument* d = PlayingStory("Doc", 300, 200, 30);
    TDocumentView& view = *d->Document();
    d->SetSize(0, -5);
    EXPECT_EQ(d->Width(), 0);
    EXPECT_EQ(d->Height(), 0);
    EXPECT_EQ(d->Picture(), nullptr);
    EXPECT_EQ(view.size(), QSize(300, 200)) << "too small for the view: it keeps its bounds";
    d->SetSize(320, 200);
    EXPECT_EQ(view.Engine()->eiBoundRect.Width(), 320);
    d->SetVisible(false);
    d->SetSize(400, 300);
    EXPECT_EQ(view.Engine()->eiBoundRect.Width(), 400);
    EXPECT_EQ(view.Engine()->eiBoundRect.Height(), 300);
    Scene.DeleteThis(d);
    d->SetVisible(true);
    d->SetSize(350, 260);
    EXPECT_EQ(view.Engine()->eiBoundRect.Width(), 350);
    ASSERT_TRUE(d->Picture() && d->Picture()->Image());
    EXPECT_EQ(d->Picture()->Image()->size(), QSize(350, 260));
}

// A font macro that resizes its own document runs while each document is read, in every view
// mode: the view ends laid out at the object's last size and shows the document read last.
TEST_F(DocumentScene, AFontMacroResizingItsDocumentWhileItIsReadLeavesTheLastDocumentLaidOut)
{
    TXQObjDocument* d = WithMacros({{3, "Log 'font'|THIS.Width := THIS.Width + 7|THIS.Height := THIS.Height + 3"}});
    Scene.SetPlaying(true);
    for (const uint8_t mode : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        d->SetViewMode(mode);
        const int w = d->Width();
        const int story = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(60));
        d->SetValue(pnData, story, QString(), nullptr);
        const int shorter = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(3, QStringLiteral("x")));
        d->SetValue(pnData, shorter, QString(), nullptr);
        EXPECT_FALSE(Take().isEmpty()) << int(mode);
        EXPECT_GT(d->Width(), w) << int(mode);
        TDocumentView& view = *d->Document();
        EXPECT_EQ(view.size(), QSize(d->Width(), d->Height())) << int(mode);
        EXPECT_EQ(view.Engine()->eiBoundRect.Height(), d->Height()) << int(mode);
        EXPECT_TRUE(TextOf(view).startsWith(QStringLiteral("x dòng 1"))) << int(mode);
        ASSERT_TRUE(d->Picture() && d->Picture()->Image());
        EXPECT_EQ(d->Picture()->Image()->size(), QSize(d->Width(), d->Height())) << int(mode);
    }
}

// Font macros that load another document into their own object while its fonts are read or
// rebuilt, through what a page does in a row: a document read, the font kind switched, the
// fonts rebuilt again. Each time the table ends as one document's own entries, in their order,
// and the text shown is that document's; a macro that loads on every font still ends.
TEST_F(DocumentScene, FontMacrosLoadingAnotherDocumentLeaveOneDocumentsFontTable)
{
    const QStringList five{"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    const QStringList three{"Rho", "Sigma", "Tau"};
    const int fiveData = Scene.ObjectManager()->AddDataFromBuffer(FacesBlock(five, QStringLiteral("năm")));
    const int threeData = Scene.ObjectManager()->AddDataFromBuffer(FacesBlock(three, QStringLiteral("ba")));
    Scene.GlobalVarList->AddVar(QStringLiteral("$reload"), vkNumber, 0, QString(), nullptr);
    TXQObjDocument* d = PlaceDocument("Doc", 300, 200);
    const QString text = QStringLiteral("Log $Name|If $reload > 0|$reload := $reload - 1|THIS.Data := %1|"
                                        "THIS.UseDibFont := 1|EndIf")
                             .arg(threeData);
    std::unique_ptr<TMacroList> m = Macro(text.toUtf8().constData());
    ASSERT_TRUE(d->SetCustomMacro(3, m));
    Scene.SetPlaying(false);
    Scene.BeforePlay();
    Scene.SetPlaying(true);
    TDocumentView& view = *d->Document();
    auto reload = [&](int Times) { Scene.GlobalVarList->GetVar(u"$reload")->Value = Times; };

    // Read with no reload asked: the macro sees every face once, in order.
    d->SetValue(pnData, fiveData, QString(), nullptr);
    EXPECT_EQ(FacesOf(view), five);
    EXPECT_EQ(Take(), five);

    // Read while the macro loads the other document at the first font.
    Take();
    reload(1);
    d->SetValue(pnData, fiveData, QString(), nullptr);
    EXPECT_EQ(FacesOf(view), five) << "the table is the document read, nothing of the one loaded inside";
    EXPECT_TRUE(TextOf(view).startsWith(u"năm 0 năm 1"_qs));
    EXPECT_TRUE(view.UseDibFont());

    // Rebuilt (the font kind switched) while the macro loads the other document: the rebuild ends
    // with the loaded document, its fonts built by its load; rebuilt again, the macro sees those.
    d->SetValue(pnUseDibFont, 0, QString(), nullptr);
    reload(1);
    Take();
    d->SetValue(pnUseDibFont, 1, QString(), nullptr);
    EXPECT_EQ(Take(), QStringList{"Alpha"});
    EXPECT_EQ(FacesOf(view), three);
    EXPECT_TRUE(TextOf(view).startsWith(u"ba 0 ba 1"_qs));
    d->SetValue(pnUseDibFont, 0, QString(), nullptr);
    EXPECT_EQ(Take(), three);
    EXPECT_EQ(FacesOf(view), three);

    // A macro that reloads at every font, on a read and on a rebuild.
    reload(1000);
    d->SetValue(pnData, fiveData, QString(), nullptr);
    EXPECT_EQ(FacesOf(view), five);
    EXPECT_EQ(Take(), five);
    EXPECT_EQ(ReadNumber(d, pnUseDibFont), 1) << "set by the macro";
    d->SetValue(pnUseDibFont, 0, QString(), nullptr);
    EXPECT_EQ(FacesOf(view), three);
    EXPECT_EQ(ReadNumber(d, pnUseDibFont), 1) << "set again by the macro";
    d->SetValue(pnUseDibFont, 0, QString(), nullptr);
    EXPECT_EQ(FacesOf(view), three);
    EXPECT_TRUE(TextOf(view).startsWith(u"ba 0 ba 1"_qs));
}

// A playing document with a bound scroll bar whose hide macro shows it again, hidden by a script
// and then by its own click: each time it ends shown, with its bar and its picture, and draws.
TEST_F(DocumentScene, AHideMacroShowingTheDocumentAgainLeavesItShownWithItsBarAndPicture)
{
    auto* bar = Place<TXQObjScrollbar>("Bar");
    TXQObjDocument* d = PlayingStory("Doc", 300, 120, 40);
    d->SetScrollbarName("Bar");
    d->SetValue(pnData, Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(40)), QString(), nullptr);
    ASSERT_TRUE(bar->Visible());
    d->macroOnHide = Macro("Log 'hide'|Show THIS");
    AnalyzeMacroList(&Scene, d, d->macroOnHide.get());
    d->macroOnClick = Macro("Hide THIS");
    AnalyzeMacroList(&Scene, d, d->macroOnClick.get());
    for (const char* step : {"script", "click"}) {
        if (std::string(step) == "script") RunMacroText(&Scene, nullptr, QStringLiteral("Hide Doc"));
        else d->macroOnClick->Execute(d, 1);
        EXPECT_EQ(Take(), QStringList{"hide"}) << step;
        EXPECT_TRUE(d->Visible()) << step;
        EXPECT_TRUE(bar->Visible()) << step;
        ASSERT_NE(d->Picture(), nullptr) << step;
        TXQDibContext ctx(400, 200);
        d->Draw(&ctx);
        bool ink = false;
        for (int y = 20; y < 140 && !ink; ++y)
            for (int x = 10; x < 310 && !ink; ++x) ink = qAlpha(ctx.Bitmap()->pixel(x, y)) > 0;
        EXPECT_TRUE(ink) << step;
    }
}

// A document in fixed-width columns whose bar, hidden when a short document comes, reloads the long
// one from its hide macro: the long document's scroll range stands, so the columns still scroll.
TEST_F(DocumentScene, ABarHideMacroReloadingTheDocumentLeavesTheReloadedScrollRange)
{
    auto* bar = Place<TXQObjScrollbar>("Bar");
    TXQObjDocument* d = PlaceDocument("Doc", 300, 200);
    d->SetColumnWidth(200);
    d->SetViewMode(2);
    d->BeforePlay();
    d->SetScrollbarName("Bar");
    const int story = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(80));
    const int shortStory = Scene.ObjectManager()->AddDataFromBuffer(StoryBlock(1, QStringLiteral("x")));
    d->SetValue(pnData, story, QString(), nullptr);
    ASSERT_TRUE(d->Document()->UsingFixColumnWidth());
    ASSERT_GT(bar->Max(), 0);
    bar->macroOnHide = Macro(QStringLiteral("Log 'hide'|Doc.Data := %1").arg(story).toUtf8().constData());
    AnalyzeMacroList(&Scene, bar, bar->macroOnHide.get());
    d->SetValue(pnData, shortStory, QString(), nullptr);
    EXPECT_EQ(Take(), QStringList{"hide"});
    EXPECT_TRUE(TextOf(*d->Document()).startsWith(u"Mèo dòng 1"_qs));
    EXPECT_TRUE(bar->Visible());
    d->HScroll(50);
    EXPECT_EQ(d->Document()->Viewport().x(), -50);
}

} // namespace
} // namespace pimoli::test
