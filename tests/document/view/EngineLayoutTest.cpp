// The engine's whole-document pass: line tables, call-backs, floats, inline objects, paragraph
// formats, the font hook and the editor's defaults.
#include "EngineFixture.h"

#include "canvas/DibCanvas.h"
#include "canvas/EQDecorated.h"
#include "canvas/EQOperator.h"
#include "canvas/EQText.h"
#include "document/PackedValue.h"
#include "document/model/FEObjEquation.h"
#include "document/model/FEObjects.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using Lines = std::vector<TLaidLine>;

TEST(EngineLayout, WholeDocumentTables)
{
    struct Case {
        const char* Name;
        QString Text;
        int Room;
        Lines Expected;
        uint32_t Height;
    };
    const Case cases[] = {
        {"empty document: one fallback line", u""_qs, 200, {{0, 0, 0, 0}}, 13},
        {"one short line", u"abc"_qs, 200, {{0, 3, 30, 3}}, 20},
        {"words wrap", u"ab cd ef"_qs, 55, {{0, 3, 30, 3}, {3, 5, 50, 8}}, 40},
        {"paragraphs and an empty one", u"ab\r\n\r\ncd"_qs, 200, {{0, 2, 20, 4}, {4, 0, 0, 6}, {6, 2, 20, 8}}, 53},
        {"long word cut", u"abcdefg"_qs, 35, {{0, 2, 30, 2}, {2, 2, 30, 4}, {4, 3, 30, 7}}, 60},
    };
    for (const Case& c : cases) {
        TEngineDoc d(c.Text, c.Room);
        d.E().CalculateLines();
        EXPECT_EQ(d.Laid(), c.Expected) << c.Name;
        EXPECT_EQ(d.E().DocumentHeight(), c.Height) << c.Name;
        // Invariants: starts chain, the last line ends the document.
        EXPECT_EQ(d.Lines().GetItems(0)->At, 0u) << c.Name;
        EXPECT_TRUE(d.Lines().GetItems(d.Lines().Count() - 1)->LineInfo.tmIndex <= d.E().TextLength()) << c.Name;
    }
}

TEST(EngineLayout, PassResetsStateAndCallsBackInOrder)
{
    TEngineDoc d(u"hello world\r\nagain"_qs, 60);
    d.E().eiIndex = 7;
    d.E().eiSelecting = true;
    d.E().Lines()->SetTopLine(0);
    d.E().CalculateLines();
    const std::vector<std::string> expected{"UpdateScrollRange", "MoveCaretTo", "Paginate"};
    EXPECT_EQ(d.Editor->Calls, expected);
    EXPECT_EQ(d.Editor->CaretMoves, std::vector<int32_t>{7}); // the caret from before the pass
    EXPECT_EQ(d.E().eiIndex, 0u);
    EXPECT_FALSE(d.E().eiSelecting);
    EXPECT_EQ(d.E().CurrentLine(), 0);
    // Stored records are in place: every line's record names its own start.
    int32_t y = 0;
    for (int32_t i = 0; i < d.Lines().Count(); ++i) {
        const TLineItem* l = d.Lines().GetItems(i);
        EXPECT_EQ(l->LineInfo.tmIndex, l->At);
        EXPECT_EQ(l->YPosInDoc(), y);
        y += l->Height();
    }
}

TEST(EngineLayout, BareEditorIsHarmless)
{
    TAbstractFormatEditor editor;
    TEditorProcessor engine(&editor, QRectF(0, 0, 300, 200));
    Append(*engine.eiBuffers, u"some text\r\nmore"_qs);
    engine.eiIndex = 4;
    engine.CalculateLines();
    EXPECT_GE(engine.Lines()->Count(), 2);
    EXPECT_EQ(engine.eiIndex, 0u);
    EXPECT_EQ(engine.Pages()->Count(), 0);
    engine.SetHighlight(0, 4, true);
    engine.SetSelText(1, 3);
    EXPECT_EQ(engine.Find(-1, u"more"_qs, -1, {}, true), 11);
}

TEST(EngineLayout, ParagraphSpacingAddsToFirstAndLastLine)
{
    TEngineDoc d(u"ab cd\r\nef"_qs, 35);
    TParaFormat p = TParagraphItem::DefaultFormat();
    p.ptBefore = 12; // 16 units
    p.ptAfter = 6;   // 8 units
    SetAllParas(*d.Engine, p);
    d.E().CalculateLines();
    ASSERT_EQ(d.Lines().Count(), 3);
    EXPECT_EQ(d.Lines().GetItems(0)->Height(), 20 + 16);
    EXPECT_EQ(d.Lines().GetItems(1)->Height(), 20 + 8);
    EXPECT_EQ(d.Lines().GetItems(2)->Height(), 20 + 16 + 8);
    EXPECT_EQ(d.E().DocumentHeight(), 36u + 28 + 44);
}

TEST(EngineLayout, CentredParagraphPlacesLines)
{
    TEngineDoc d(u"abcd"_qs, 200);
    d.E().Paragraphs()->SetParaAlign(0, 1);
    d.E().CalculateLines();
    const TLineInfo& l = d.Lines().GetItems(0)->LineInfo;
    EXPECT_EQ(l.tmLeft, 5 + (200 - 40) / 2);
}

TEST(EngineLayout, InlineObjectTakesItsWidthAndRaisesTheLine)
{
    TEngineDoc d(u"ab"_qs + QChar(chObject) + u" cd"_qs, 200);
    d.E().eiBuffers->FormatData()[2] = 7; // the anchor's byte is the object's ID
    d.E().Objects()->Add(MakeObject(d.E(), 7, 60, 40, false));
    d.E().SetEnableFitObjs(false);
    d.E().CalculateLines();
    ASSERT_EQ(d.Lines().Count(), 1);
    const TLineItem* l = d.Lines().GetItems(0);
    EXPECT_EQ(l->Width(), 20 + 60 + 30);
    EXPECT_EQ(l->Baseline(), 40);
    EXPECT_EQ(l->LineHeight(), 40 + 5); // the text's part below the baseline stays
}

// One inline element over "x" with a stored count (bars, or integral signs) of Count.
std::unique_ptr<TEquation> CountedEquation(bool Bars, int Count)
{
    auto eq = std::make_unique<TEquation>();
    if (Bars) {
        auto* bars = static_cast<TEQSimpleValueEx*>(eq->Add(std::make_unique<TEQSimpleValueEx>()));
        bars->Add(std::make_unique<TEQSimpleExpression>(u"x"_qs));
        bars->SetStyle(Count);
    } else {
        auto* signs = static_cast<TEQMultiIntegral*>(eq->Add(std::make_unique<TEQMultiIntegral>()));
        signs->AddMainExpr(std::make_unique<TEQSimpleExpression>(u"x"_qs));
        signs->SetLevelCount(Count);
    }
    return eq;
}

// The equation as an embedded object, stored and read back as a document file holds it.
std::unique_ptr<TObjectItem> StoredEquation(TEditorInfo& Info, uint8_t ID, std::unique_ptr<TEquation> Eq)
{
    QFont font(u"DejaVu Sans"_qs);
    font.setPointSize(14);
    TFEEquationObj made(&Info, ID, std::move(Eq), font);
    QByteArray block(qsizetype(made.GetDataSize()), '\0');
    made.WriteTo(reinterpret_cast<uint8_t*>(block.data()), 0);
    uint64_t used = 0;
    return TEditorObjects::CreateObjectFrom(&Info, reinterpret_cast<const uint8_t*>(block.constData()),
                                            uint64_t(block.size()), 0, used);
}

TEST(EngineLayout, EquationOfCountlessMarksMeasuresLaysOutAndDrawsBounded)
{
    struct Laid {
        float Width = 0, Height = 0;          // as measured
        uint16_t HeaderWidth = 0, HeaderHeight = 0;
        uint16_t TallestLine = 0;
        QSize Picture;
    };
    // A document holding the equation inline is laid out and drawn, as a view shows it.
    auto layOut = [](bool Bars, int Count) -> Laid {
        TEngineDoc d(u"ab"_qs + QChar(chObject) + u" cd"_qs, 200);
        d.E().eiBuffers->FormatData()[2] = 7;
        auto obj = StoredEquation(d.E(), 7, CountedEquation(Bars, Count));
        if (!obj) return {};
        auto* e = static_cast<TFEEquationObj*>(obj.get());
        Laid r{e->Equation()->Width(), e->Equation()->Height(), Val(e->ObjectInfo().oiWidth),
               Val(e->ObjectInfo().oiHeight), 0, {}};
        d.E().Objects()->Add(std::move(obj));
        d.E().SetEnableFitObjs(false);
        d.E().CalculateLines();
        for (int32_t i = 0; i < d.Lines().Count(); ++i)
            r.TallestLine = std::max(r.TallestLine, d.Lines().GetItems(i)->LineHeight());
        QImage img(240, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        {
            QPainter p(&img);
            e->DrawObject(&p, 25, 50, false);
        }
        if (const QImage* pic = e->CachedPicture()) r.Picture = pic->size();
        return r;
    };
    const int countless = INT32_MAX;
    // Bars: some 3 units each above the row, far beyond a header's 16 bits.
    const Laid bar = layOut(true, 1), bars = layOut(true, countless);
    ASSERT_FALSE(bar.Picture.isEmpty());
    EXPECT_GT(bars.Height, 1e9f);
    EXPECT_EQ(bars.HeaderWidth, bar.HeaderWidth);
    EXPECT_EQ(bars.HeaderHeight, 65535);
    EXPECT_EQ(bars.TallestLine, 65535); // the object and the text below its baseline, held
    // Drawn with the row at the foot of its own height, the bars lose their size to the float
    // precision of glyph points; the picture is made, as wide as the one bar's.
    EXPECT_EQ(bars.Picture.width(), bar.Picture.width());
    // Integral signs: each two thirds of a sign wider, far beyond a header and any picture.
    const Laid sign = layOut(false, 1), signs = layOut(false, countless);
    ASSERT_FALSE(sign.Picture.isEmpty());
    EXPECT_GT(signs.Width, 1e9f);
    EXPECT_EQ(signs.HeaderWidth, 65535);
    EXPECT_EQ(signs.HeaderHeight, sign.HeaderHeight);
    EXPECT_EQ(signs.Picture, QSize(TDibCanvas::MaxCanvasDimension, sign.Picture.height()));
}

TEST(EngineLayout, FloatNarrowsItsAnchorLineAndTheLinesBesideIt)
{
    // Room 200 (5 .. 205): a 100-wide float at the left leaves 100 .. 205.
    const QString words = u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn"_qs;
    TEngineDoc plain(words, 200);
    plain.E().CalculateLines();
    TEngineDoc d(words, 200);
    d.E().Objects()->Add(MakeObject(d.E(), 1, 100, 50, true, 0));
    d.E().SetEnableFitObjs(false);
    d.E().CalculateLines();
    const TLineItem* first = d.Lines().GetItems(0);
    // The stored anchor line is the second layout, flowing round the float it placed.
    EXPECT_EQ(first->Region().Left, 100);
    EXPECT_LT(first->TextLength(), plain.Lines().GetItems(0)->TextLength());
    EXPECT_EQ(d.E().Objects()->GetObject(0)->Position(), 0);
    // Lines starting above y 50 are narrowed, the ones below are not.
    for (int32_t i = 0; i < d.Lines().Count(); ++i) {
        const TLineItem* l = d.Lines().GetItems(i);
        EXPECT_EQ(l->Region().Left, l->YPosInDoc() < 50 ? 100 : 5) << "line " << i;
    }
    EXPECT_GT(d.Lines().Count(), plain.Lines().Count());
}

TEST(EngineLayout, DocumentHeightCoversObjectsBelowTheText)
{
    TEngineDoc d(u"ab"_qs, 200);
    d.E().Objects()->Add(MakeObject(d.E(), 1, 50, 300, true, 0));
    d.E().SetEnableFitObjs(false);
    d.E().CalculateLines();
    EXPECT_EQ(d.E().DocumentHeight(), 300u);
}

TEST(EngineLayout, FittingShrinksObjectsToTheBounds)
{
    TEngineDoc d(QString(QChar(chObject)), 200, 300);
    d.E().eiBuffers->FormatData()[0] = 1;
    d.E().Objects()->Add(MakeObject(d.E(), 1, 1000, 1000, false));
    d.E().CalculateLines();
    // Fitted to the bounds, then to the line it stands in; the shape stays square.
    TObjectItem* obj = d.E().Objects()->GetObject(0);
    EXPECT_LE(obj->Width(), 200);
    EXPECT_NEAR(obj->Width(), obj->Height(), 1);
    EXPECT_EQ(d.Lines().GetItems(0)->Width(), obj->Width());
}

TEST(EngineLayout, OptionsAndDefaults)
{
    TEngineDoc d(u""_qs);
    TEditorOptions o = d.E().Options();
    EXPECT_TRUE(o.Has(TEditorOption::eoWithHotspot));
    EXPECT_TRUE(o.Has(TEditorOption::eoAutoStrokeQuote));
    EXPECT_FALSE(o.Has(TEditorOption::eoNoModify));
    o.Exclude(TEditorOption::eoExpert);
    d.E().SetOptions(o);
    EXPECT_FALSE(d.E().eiExpert);
    EXPECT_EQ(AnsiBufferToString(d.E().DefaultCharFormat().ftFaceName), u"Times New Roman"_qs);
    EXPECT_EQ(Val(d.E().DefaultCharFormat().ftHeight), 14);

    const TCharFormat fe = TAbstractFormatEditor::DefaultFontFormat();
    EXPECT_EQ(Val(fe.ftHeight), 12);
    EXPECT_EQ(Val(fe.ftScale), 100);
    const TParaFormat pe = TAbstractFormatEditor::DefaultParaFormat();
    EXPECT_DOUBLE_EQ(Val(pe.ptTabs[0].tbPosition), 0.0);
    EXPECT_DOUBLE_EQ(Val(pe.ptTabs[50].tbPosition), 25.0);
    EXPECT_EQ(Val(pe.ptBullet.blChar), 183);
    EXPECT_EQ(Val(pe.ptShading), 0xFFFFFFu);
    const double space = pe.ptBorder.btTop.beSpace;
    EXPECT_DOUBLE_EQ(space, 2.0);
}

TEST(EngineLayout, DefaultFormatsReachItemZeroUnlessTemplated)
{
    for (bool templated : {false, true}) {
        TEngineDoc d(u""_qs);
        d.E().eiEditorType = templated ? TEditorDocumentType::dtUseTemplate : TEditorDocumentType::dtNormal;
        const uint8_t alignBefore = d.E().Paragraphs()->GetFormatItem(0)->Format().ptAlign;
        TCharFormat f = TAbstractFormatEditor::DefaultFontFormat();
        f.ftHeight = 30;
        d.E().SetDefaultCharFormat(f);
        TParaFormat p = TAbstractFormatEditor::DefaultParaFormat();
        p.ptAlign = 2;
        d.E().SetDefaultParaFormat(p);
        EXPECT_EQ(Val(d.E().DefaultCharFormat().ftHeight), 30);
        EXPECT_EQ(Val(d.E().Fonts()->GetFormatItem(0)->Format().ftHeight), templated ? 14 : 30) << templated;
        EXPECT_EQ(d.E().Paragraphs()->GetFormatItem(0)->Format().ptAlign,
                  templated ? alignBefore : 2)
            << templated;
    }
}

TEST(EngineLayout, FontHookRewritesTheFormatButOnlyBoldAndItalic)
{
    TEngineDoc d(u""_qs);
    TCharFormatHelper seen;
    int calls = 0;
    d.Editor->SetOnCreateFont([&](QObject* Sender, TCharFormatHelper& h) {
        EXPECT_EQ(Sender, d.Editor.get());
        seen = h;
        ++calls;
        h.ftFaceName = QString(60, QChar(u'x'));
        h.ftHeight = 22;
        h.ftBold = false;
        h.ftItalic = true;
        h.ftColor = 0x123456;
        h.ftIndex = 99;
    });
    TCharFormat f = TAbstractFormatEditor::DefaultFontFormat();
    f.ftAttr = faBold | faHotLink;
    d.E().SetDefaultCharFormat(f);
    ASSERT_GE(calls, 1);
    EXPECT_TRUE(seen.ftBold);
    EXPECT_EQ(seen.ftHeight, 12);
    EXPECT_EQ(seen.ftFaceName, u"Times New Roman"_qs);
    const TCharFormat& now = d.E().Fonts()->GetFormatItem(0)->Format();
    EXPECT_EQ(Val(now.ftAttr), faItalic); // the link bit is gone too
    EXPECT_EQ(Val(now.ftHeight), 22);
    EXPECT_EQ(Val(now.ftColor), 0x123456u);
    EXPECT_EQ(AnsiBufferToString(now.ftFaceName).size(), 50);
    EXPECT_EQ(Val(now.ftReserved), 0); // the index is not taken back
}

TEST(EngineLayout, EngineReportsToItsEditor)
{
    struct TDataEditor : TRecordingEditor {
        int Queries = 0;
        std::vector<std::pair<int, int>> Clicks;
        void* QueryObjectData(TObjectInfo*, uint32_t& DataSize) override
        {
            ++Queries;
            EXPECT_EQ(DataSize, 0u);
            DataSize = 3;
            return this;
        }
        void ObjectClicked(TObject*, int32_t X, int32_t Y) override { Clicks.push_back({X, Y}); }
    } editor;
    TEditorProcessor engine(&editor, QRectF(0, 0, 100, 100));
    uint32_t size = 77;
    EXPECT_EQ(engine.ObjectGetData(nullptr, size), &editor);
    EXPECT_EQ(size, 3u);
    engine.ObjectClick(nullptr, 4, 5);
    EXPECT_EQ(editor.Clicks, (std::vector<std::pair<int, int>>{{4, 5}}));
    engine.RepaintParent();
    EXPECT_EQ(editor.Calls, std::vector<std::string>{"RefreshContent"});
}

} // namespace
} // namespace pimoli::test

namespace pimoli::test {
namespace {

TEST(EngineLayout, RealFontsMeasureAfresh)
{
    // Measured widths are kept within a pass; a font changed between passes is measured again.
    TEditorProcessor engine(nullptr, QRectF(0, 0, 2000, 500));
    Append(*engine.eiBuffers, u"abcabc xyz"_qs);
    engine.CalculateLines();
    const uint16_t small = engine.Lines()->GetItems(0)->Width();
    TCharFormat f = engine.DefaultCharFormat();
    f.ftHeight = 28;
    engine.SetDefaultCharFormat(f);
    engine.CalculateLines();
    const uint16_t large = engine.Lines()->GetItems(0)->Width();
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small * 3 / 2);
}

} // namespace
} // namespace pimoli::test
