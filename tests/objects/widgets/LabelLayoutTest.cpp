// Label layout and drawing: the drawing modes, auto size with wrap and fractions, alignment and
// tone-mark pixel probes for both font kinds, the box opacity of the two modes, the per-frame
// rotation, rocking and bouncing, and the hit tests.
#include "objects/widgets/LabelTestUtil.h"

#include "canvas/EQFraction.h"
#include "canvas/EQText.h"
#include "canvas/Equation.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scripting/FormulaTestScene.h"
#include "scripting/ScriptFolderSet.h"
#include "kinds/KindList.h"

#include <cmath>
#include <limits>

using namespace pimoli;
using namespace pimoli::test;

namespace {

// Selects the text path a case runs through. Make turns it into a font name plus the UseDibFont
// flag, and KindName puts it into failure messages, so a loop over both kinds shows which one
// broke.
enum class TFontKind { System, Bitmap };
const char* KindName(TFontKind K) { return K == TFontKind::System ? "system font" : "bitmap font"; }

// Gives the tests a scene whose folder holds a bitmap font file, and one object in that scene that
// loads it. Labels come from Make and are held by the test itself, not added to the scene; they
// only point at the scene as their parent, so they must not outlive the fixture. Cases compare
// pixels either of the label drawn on a surface (Drawn) or of its own text picture (Picture).
class LabelLayout : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(folders.IsValid());
        // The provider below is given a bare file name, so the scene path has to be the folder the
        // font is saved into, and it has to be set before the provider is activated.
        scene.ScenePath = folders.Data;
        ASSERT_TRUE(CreateDibFontFromSystemFont(TestSystemFont(28), true, true)->SaveToFile(folders.Data + QStringLiteral("chu.dfu")));
        auto provider = std::make_unique<TXQObjDibFont>();
        provider->SetObjName(QStringLiteral("Chữ"));
        provider->SetParent(&scene);
        provider->SetPropText(QStringLiteral("Filename"), QStringLiteral("chu.dfu"));
        provider->SetActive(true);
        // Taken before the move below, because afterwards the local pointer is empty and can't be
        // asked. The fixture only borrows the font; the provider belongs to the scene from then
        // on.
        font = provider->Font();
        ASSERT_NE(font, nullptr);
        scene.AddObject(std::move(provider));
    }

    // Builds a label of the given kind with regular 20-size text. A bitmap label finds its font by
    // the provider's object name, so SetUp must have run. Wrap, alignment, colours and position
    // stay at the label's defaults; a case that depends on one of them sets it itself.
    std::unique_ptr<TXQObjLabel> Make(TFontKind Kind, int W, int H, const QString& Text)
    {
        auto l = std::make_unique<TXQObjLabel>();
        l->SetParent(&scene);
        l->SetFontName(Kind == TFontKind::System ? QStringLiteral("DejaVu Sans") : QStringLiteral("Chữ"));
        l->SetFontSize(20);
        l->SetFontBold(false);
        l->SetUseDibFont(Kind == TFontKind::Bitmap);
        l->SetSize(W, H);
        // The text goes in last, when font, size and box are already settled. Several cases pass
        // an empty text here and set the real one after changing more settings.
        l->SetInfo(Text);
        return l;
    }
    // The label drawn alone on a transparent scene-sized surface.
    static QImage Drawn(TXQObjLabel& L, int W = 320, int H = 200)
    {
        // A new surface for this one label, so ink found in the result can only come from it.
        // Surface pixels are scene coordinates: a label at (100, 60) starts at pixel (100, 60).
        TXQDibContext ctx(W, H, TCanvasQuality::HighQuality);
        L.Draw(&ctx);
        // A deep copy, since the surface and its bitmap go away when the function returns.
        return ctx.Bitmap()->copy();
    }
    // A snapshot of the label's own text picture, in label coordinates. It is a deep copy, so it
    // keeps its pixels when the label is redrawn, which the cache cases rely on. Without a picture
    // the result is a null image; callers therefore check that ink was found before they compare
    // positions.
    static QImage Picture(TXQObjLabel& L)
    {
        return L.TextPicture() && L.TextPicture()->Image() ? L.TextPicture()->Image()->copy() : QImage();
    }

    // Declared before the scene and so destroyed after it: the folder outlasts the objects that
    // loaded files from it.
    TScriptFolderSet folders;   // the scene folder is its Data
    TXQScene scene;
    TDibFont* font = nullptr; // the provider's
};

} // namespace

TEST_F(LabelLayout, DrawingModeFollowsTheTextAndTheTransforms)
{
    // Only the first row draws direct: bitmap font, nine characters, no wrap, no angle. The others
    // each break one of those conditions: a tenth character, wrap, an angle of 5, the system font.
    struct TCase {
        TFontKind Kind;
        QString Text;
        bool Wrap;
        float Angle;
        bool Direct;
    } cases[] = {
        {TFontKind::Bitmap, QStringLiteral("123456789"), false, 0, true},
        {TFontKind::Bitmap, QStringLiteral("1234567890"), false, 0, false},
        {TFontKind::Bitmap, QStringLiteral("Bé"), true, 0, false},
        {TFontKind::Bitmap, QStringLiteral("Bé"), false, 5, false},
        {TFontKind::System, QStringLiteral("Bé"), false, 0, false},
    };
    for (const TCase& c : cases) {
        auto l = Make(c.Kind, 100, 30, QString());
        l->SetWrapText(c.Wrap);
        l->SetInfo(c.Text);
        l->SetAngle(c.Angle);
        l->BeforePlay(); // where a label chooses its mode again
        EXPECT_EQ(l->DrawsDirect(), c.Direct) << KindName(c.Kind) << " " << c.Text.toStdString();
        EXPECT_EQ(l->DibObject() == nullptr, c.Direct) << "the picture reference is the text picture";
        if (c.Direct) {
            // Nine characters plus one make ten. BeforePlay isn't called again here, so the switch
            // has to come from setting the text itself.
            l->SetInfo(c.Text + u'0');
            EXPECT_FALSE(l->DrawsDirect()) << "ten characters switch to the picture when the text is set";
        }
    }
}

TEST_F(LabelLayout, AutoSizeTable)
{
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap}) {
        SCOPED_TRACE(KindName(kind));
        auto l = Make(kind, 120, 10, QStringLiteral("Bé vui"));
        const int lineH = l->LabelTextHeight();
        // The starting height of 10 must be less than a line, otherwise the checks below could
        // pass without the label having grown.
        ASSERT_GT(lineH, 10);

        // One line: the text's width and the line height, 4 more each.
        l->SetWrapText(false);
        l->SetAutoSize(true);
        EXPECT_EQ(l->Width(), l->LabelTextWidth() + 4);
        EXPECT_EQ(l->Height(), lineH + 4);

        // Wrapped: the width stays, the height is whole lines.
        l->SetWrapText(true);
        // The one-line step has changed the box, so the width is put back to 120 before wrapping
        // is measured.
        l->SetSize(120, 10);
        l->SetInfo(QStringLiteral("Bé đi học mẫu giáo, bé vẽ một ông mặt trời thật to"));
        EXPECT_EQ(l->Width(), 120);
        // Works the line count back from the height. With a line height of 24, a label 76 high
        // gives (76 - 4) / 24 = 3 lines.
        const int lines = RoundInt(double(l->Height() - 4) / lineH);
        EXPECT_GE(lines, 3);
        // Allows one pixel of rounding per line: three lines of 24 may measure 69 to 75 without
        // the 4 extra pixels.
        EXPECT_NEAR(l->Height() - 4, lines * lineH, lines);

        // A one-line fraction text: two line heights.
        l->SetWrapText(false);
        l->SetUseFraction(true);
        l->SetInfo(QStringLiteral("1/2 + 1/4"));
        // Fraction text gets no 4 extra pixels, unlike the plain text above: a line height of 24
        // gives exactly 48.
        EXPECT_EQ(l->Height(), 2 * lineH);

        // Wrapped fractions whose first word is wider than the label: an empty first line, the
        // word's line, then the fraction's double line.
        l->SetWrapText(true);
        l->SetSize(30, 10);
        l->SetInfo(QStringLiteral("Mườiiiii 1/2"));
        EXPECT_EQ(l->Width(), 30);
        // One empty line, one for the word and two for the fraction: 1 + 1 + 2 = 4 line heights,
        // again without the 4 extra pixels.
        EXPECT_EQ(l->Height(), 4 * lineH);
    }
}

TEST_F(LabelLayout, AlignmentPlacesTheInk)
{
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap})
        for (int align : {0, 1, 2}) {
            auto l = Make(kind, 240, 40, QStringLiteral("Chào bé"));
            l->SetWrapText(true); // picture mode for both kinds
            l->SetAlignment(align);
            const QRect ink = InkBox(Picture(*l));
            ASSERT_FALSE(ink.isEmpty()) << KindName(kind) << " " << align;
            switch (align) {
            case 0: EXPECT_LT(ink.left(), 8) << KindName(kind); break;
            case 2: EXPECT_GT(ink.right(), 240 - 12) << KindName(kind); break;
            default: EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 120, 6) << KindName(kind); break;
            }
            // Keeps the position checks meaningful. Ink from 2 to 238 would pass all three at
            // once: it starts before 8, ends after 228 and is centred on 120.
            EXPECT_LT(ink.width(), 200);
        }
}

// Label text is drawn as it stands: a "~" is a character of its own, not the start of a code of
// the formatted-text markup, so neither a style switch nor an inline equation applies to labels.
TEST_F(LabelLayout, TildeInALabelIsACharacterNotAMarkupCode)
{
    // Builds one half as a real equation and exports it, so the text between the codes is a form
    // the markup could read rather than a handmade string.
    TEquation eq;
    eq.Add(std::make_unique<TEQFraction>(std::make_unique<TEQSimpleExpression>(QStringLiteral("1")),
                                         std::make_unique<TEQSimpleExpression>(QStringLiteral("2"))));
    QString form;
    int index = 0;
    eq.ExportTo(form, index);
    const QString fraction = QStringLiteral("~E") + form + QStringLiteral("~e");
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap}) {
        SCOPED_TRACE(KindName(kind));
        // Measures a text on a label of its own, wide enough for one line and with wrap off. It
        // uses the drawn surface and not the text picture, because short bitmap texts may draw
        // direct.
        auto ink = [&](const QString& Text) {
            auto l = Make(kind, 600, 80, Text);
            l->SetWrapText(false);
            l->SetAlignment(0);
            return InkBox(Drawn(*l, 640, 120));
        };
        const QRect plain = ink(QStringLiteral("ab")), bold = ink(QStringLiteral("a~Bb")),
                    doubled = ink(QStringLiteral("a~~b")), one = ink(QStringLiteral("1"));
        ASSERT_FALSE(plain.isEmpty());
        // The codes would leave "ab" (bold only a little wider); the characters add a letter's width.
        EXPECT_GT(bold.width(), plain.width() + one.width());
        EXPECT_GT(doubled.width(), plain.width() + one.width());
        // The equation's text is drawn on one line: no numerator stacked over a denominator.
        const QRect eqInk = ink(fraction);
        // Read as markup, the fraction would be about one digit wide. Shown as characters, the
        // codes and the exported form make a long line, well over ten digits wide.
        EXPECT_GT(eqInk.width(), 10 * one.width());
        // Leaves room for letters taller or lower than a digit, but not for two stacked digits: a
        // digit 20 high allows less than 32, while a stack needs at least 40.
        EXPECT_LT(eqInk.height(), one.height() * 3 / 2 + 2);
    }
}

TEST_F(LabelLayout, VietnameseToneMarksSitOnTheirLetters)
{
    // Each toned letter against the same letter without its tone: the extra ink is the tone mark,
    // above the bare letter's body for four tones, below it for the dot.
    struct TBase {
        // The order matters: the loop below treats index 4 as the dot under the letter and the
        // other four as marks above it.
        const char16_t* Toned[5]; // sắc, huyền, hỏi, ngã, nặng
        const char16_t* Plain;    // the letter with its own marks, without tone
        const char16_t* Body;     // the letter's body without any mark
    } bases[] = {
        {{u"á", u"à", u"ả", u"ã", u"ạ"}, u"a", u"a"},   {{u"ắ", u"ằ", u"ẳ", u"ẵ", u"ặ"}, u"ă", u"a"},
        {{u"ấ", u"ầ", u"ẩ", u"ẫ", u"ậ"}, u"â", u"a"},   {{u"é", u"è", u"ẻ", u"ẽ", u"ẹ"}, u"e", u"e"},
        {{u"ế", u"ề", u"ể", u"ễ", u"ệ"}, u"ê", u"e"},   {{u"í", u"ì", u"ỉ", u"ĩ", u"ị"}, u"i", u"n"},
        {{u"ó", u"ò", u"ỏ", u"õ", u"ọ"}, u"o", u"o"},   {{u"ố", u"ồ", u"ổ", u"ỗ", u"ộ"}, u"ô", u"o"},
        {{u"ớ", u"ờ", u"ở", u"ỡ", u"ợ"}, u"ơ", u"o"},   {{u"ú", u"ù", u"ủ", u"ũ", u"ụ"}, u"u", u"u"},
        {{u"ứ", u"ừ", u"ử", u"ữ", u"ự"}, u"ư", u"u"},   {{u"ý", u"ỳ", u"ỷ", u"ỹ", u"ỵ"}, u"y", u"v"},
        {{u"Á", u"À", u"Ả", u"Ã", u"Ạ"}, u"A", u"A"},   {{u"Ố", u"Ồ", u"Ổ", u"Ỗ", u"Ộ"}, u"Ô", u"O"},
        {{u"Ứ", u"Ừ", u"Ử", u"Ữ", u"Ự"}, u"Ư", u"U"},   {{u"Ế", u"Ề", u"Ể", u"Ễ", u"Ệ"}, u"Ê", u"E"},
    };
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap}) {
        auto l = Make(kind, 80, 70, QString());
        // Wrap forces picture mode, which a one-letter bitmap text would otherwise leave. The same
        // label and box serve all the texts, so the letters land in the same place and two
        // pictures can be compared pixel by pixel.
        l->SetWrapText(true);
        l->SetVerticalAlign(1);
        auto pictureOf = [&](const QString& t) {
            l->SetInfo(t);
            return Picture(*l);
        };
        for (const TBase& b : bases) {
            const QImage plain = pictureOf(QString::fromUtf16(b.Plain));
            const QRect body = InkBox(pictureOf(QString::fromUtf16(b.Body)));
            ASSERT_FALSE(body.isEmpty());
            for (int tone = 0; tone < 5; ++tone) {
                const QString tonedText = QString::fromUtf16(b.Toned[tone]);
                const QImage toned = pictureOf(tonedText);
                // What the toned picture has beyond the plain one. The plain letter keeps its own
                // hat, breve or horn, so only the tone is left over.
                const QRect mark = ExtraInkBox(toned, plain);
                const bool dot = tone == 4;
                SCOPED_TRACE(std::string(KindName(kind)) + " " + tonedText.toStdString());
                ASSERT_FALSE(mark.isEmpty()) << "the tone mark is drawn";
                // A small overlap with the body is allowed. For a body on rows 30 to 45, the dot
                // must start at row 44 or below, and the other marks must end at row 32 or above.
                if (dot)
                    EXPECT_GE(mark.top(), body.bottom() - 1) << "the dot sits below the letter";
                else
                    EXPECT_LE(mark.bottom(), body.top() + 2) << "the mark sits above the letter";
                // Left plus right is twice a centre, hence the halving. The mark's centre may be
                // at most about one body width from the letter's, which catches a mark drawn over
                // a neighbouring position.
                EXPECT_LE(std::abs((mark.left() + mark.right()) - (body.left() + body.right())) / 2, body.width())
                    << "over its own letter";
            }
        }
    }
}

TEST_F(LabelLayout, BoxOpacityInPictureModeIsTheSquare)
{
    // Stored scenes show a label's box at the square of its opacity when it draws from its picture.
    for (bool direct : {true, false}) {
        auto l = Make(TFontKind::Bitmap, 60, 30, QStringLiteral("1"));
        l->SetPosition(10, 10);
        // Wrap is the switch between the two modes here: a one-character bitmap text draws direct
        // without it and from its picture with it. BeforePlay below makes the label choose again.
        l->SetWrapText(!direct);
        l->SetFill(true);
        l->SetFillColor(0x0000FF); // red
        l->SetTransparent(50);
        l->BeforePlay();
        ASSERT_EQ(l->DrawsDirect(), direct);
        const QImage img = Drawn(*l);
        // The pixel lies inside the box near its lower left corner, since the box covers 10 to 69
        // across and 10 to 39 down. Half opacity gives 0.5 x 255, about 128; applied twice it
        // gives 0.25 x 255, about 64.
        EXPECT_NEAR(qAlpha(img.pixel(14, 34)), direct ? 128 : 64, 8) << (direct ? "direct" : "picture");
        EXPECT_GT(qRed(img.pixel(14, 34)), qGreen(img.pixel(14, 34)));
    }
}

TEST_F(LabelLayout, DirectDrawingPutsTheBitmapTextOnTheScene)
{
    auto l = Make(TFontKind::Bitmap, 120, 40, QStringLiteral("Mẹ"));
    l->SetWrapText(false);
    l->SetAlignment(0);
    l->SetFontColor(0x00FF00); // green, as TColor $00BBGGRR
    l->SetPosition(50, 60);
    l->BeforePlay();
    ASSERT_TRUE(l->DrawsDirect());
    const QImage img = Drawn(*l);
    const QRect ink = InkBox(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 50);
    // Glyphs may rise above the label's top edge, by up to the font's ascent. The lower limit is
    // the box's own edge, 60 + 40 = 100.
    EXPECT_GE(ink.top(), 60 - std::abs(font->tmAscent));
    EXPECT_LT(ink.bottom(), 100);
    const QRgb p = img.pixel(ink.center());
    // The centre of the ink may fall into a gap between the letters, so a clear pixel passes too.
    EXPECT_TRUE(qAlpha(p) == 0 || qGreen(p) >= qRed(p)) << "drawn in the label's colour";
}

TEST_F(LabelLayout, RotationAndRockingSequences)
{
    // The two directions wrap differently. Upwards 357 + 3 = 360 already shows as 0; downwards
    // -360 and even -363 are still shown, and only the step after that gives 0. The rocking row
    // turns back at 6 and -6, three steps of 2 from the start.
    struct TCase {
        float Start, Delta;
        bool Rocking;
        std::vector<float> Angles;
    } cases[] = {
        {351, 3, false, {354, 357, 0, 3}},
        {-354, -3, false, {-357, -360, -363, 0, -3}},
        {0, 2, true, {2, 4, 6, 4, 2, 0, -2, -4, -6, -4}},
    };
    for (const TCase& c : cases) {
        auto l = Make(TFontKind::System, 40, 20, QStringLiteral("A"));
        l->SetPropText(QStringLiteral("Angle"), QString::number(c.Start));
        // Value 34 is the angle added per step and 218 the rocking flag. The start angle goes in
        // as a stored property line instead.
        l->SetValue(34, c.Delta, QString(), nullptr);
        l->SetValue(218, c.Rocking, QString(), nullptr);
        std::vector<float> got;
        for (size_t i = 0; i < c.Angles.size(); ++i) {
            l->Action(nullptr);
            got.push_back(l->Angle());
        }
        // Exact comparison of floats is fine here, because whole numbers of this size are held
        // without rounding.
        EXPECT_EQ(got, c.Angles) << "from " << c.Start << " by " << c.Delta;
    }
}

TEST_F(LabelLayout, BouncesOffItsRegion)
{
    auto l = Make(TFontKind::System, 40, 20, QStringLiteral("A"));
    l->SetValue(23, 100, QString(), nullptr); // region right
    l->SetPosition(99, 50);
    // Value 19 is the horizontal speed and 34 the turn per step, which must change sign together
    // with it.
    l->SetValue(19, 3, QString(), nullptr);
    l->SetValue(34, 1, QString(), nullptr);
    l->Action(nullptr);
    // The label moves first and turns round afterwards: 99 + 3 = 102 is past the limit of 100 and
    // stays as the position, while both speeds flip. The next step brings it back to 99, where
    // nothing flips again.
    EXPECT_EQ(l->XPos(), 102);
    EXPECT_EQ(l->Dx(), -3);
    EXPECT_EQ(l->DAngle(), -1);
    l->Action(nullptr);
    EXPECT_EQ(l->XPos(), 99);
    EXPECT_EQ(l->Dx(), -3) << "inside the region again";
}

TEST_F(LabelLayout, HitsWhereDrawnWhenRotatedAboutItsCorner)
{
    auto l = Make(TFontKind::System, 60, 20, QString());
    l->SetFill(true);
    l->SetFillColor(0xFFFFFF);
    l->SetPosition(100, 100);
    // Centre 0, 0 puts the pivot on the top left corner, at (100, 100). Turned by 90 degrees, the
    // 60 x 20 box covers 80 to 100 across and 100 to 160 down.
    l->SetCenterX(0);
    l->SetCenterY(0);
    l->SetAngle(90);
    l->Changed();
    const QImage img = Drawn(*l, 240, 240);
    // The first two points lie in the turned box. The third lies only where the box was before
    // turning, and the fourth is on the wrong side of the pivot. Each is checked against the hit
    // test and against the drawn pixels, so the two can't drift apart.
    struct TProbe {
        int X, Y;
        bool Hit;
    } probes[] = {{90, 130, true}, {85, 150, true}, {130, 110, false}, {110, 130, false}};
    for (const TProbe& p : probes) {
        EXPECT_EQ(l->PtInObject(float(p.X), float(p.Y)), p.Hit) << p.X << "," << p.Y;
        EXPECT_EQ(qAlpha(img.pixel(p.X, p.Y)) > 128, p.Hit) << "drawn at " << p.X << "," << p.Y;
    }
}

TEST_F(LabelLayout, AlphaSensitiveRegion)
{
    auto l = Make(TFontKind::System, 200, 60, QStringLiteral("i"));
    // At the origin, label and scene coordinates are the same, so the region and the hit point can
    // be compared directly.
    l->SetPosition(0, 0);
    l->SetSensitive(true);
    // Value 375 makes the sensitive region follow the drawn pixels, so one thin letter in a box
    // 200 wide leaves only a narrow region.
    l->SetValue(375, 1, QString(), nullptr);
    l->Changed();
    EXPECT_LT(l->SensRegion().width(), 40) << "only the drawn pixels take hits";
    EXPECT_FALSE(l->PtInObject(5, 5));
    // A blank draws no ink, so a region cut to the pixels would leave nothing to press.
    l->SetInfo(QStringLiteral(" "));
    EXPECT_EQ(l->SensRegion(), QRectF(0, 0, 200, 60)) << "a single blank takes hits on the whole box";
}

TEST_F(LabelLayout, ValuesTextQueriesAndWords)
{
    auto l = Make(TFontKind::System, 60, 20, QString());
    l->SetUseValue(true);
    l->SetDecimalSepChar(QStringLiteral(","));
    // The separator replaces the decimal point, the sign stays, and a whole number shows no
    // decimals: 2.0 becomes "2".
    for (auto [v, want] : {std::pair{3.5, "3,5"}, {2.0, "2"}, {-0.25, "-0,25"}}) {
        l->SetValue(v);
        EXPECT_EQ(l->ShownText(), QString::fromLatin1(want));
    }
    l->SetUseValue(false);
    l->SetInfo(QStringLiteral("Một hai ba bốn năm sáu bảy tám chín mười"));
    EXPECT_TRUE(l->CanAddText(QString())) << "an empty text always fits";
    // Ten words already overfill a 60 x 20 box, so even a short addition is refused.
    EXPECT_FALSE(l->CanAddText(QStringLiteral(" nữa")));
    EXPECT_EQ(l->WordAt(QPoint(5, 5)), QString()) << "system-font labels have no words to look up";

    auto b = Make(TFontKind::Bitmap, 300, 60, QStringLiteral("mèo con"));
    // Aligned left, the text starts at the label's edge, so a point 10 pixels in falls on the
    // first word.
    b->SetAlignment(0);
    EXPECT_EQ(b->WordAt(QPoint(10, std::abs(font->tmAscent) + 10)), QStringLiteral("mèo"));
}

TEST_F(LabelLayout, FormulaFunctionsAskTheLabel)
{
    auto l = Make(TFontKind::System, 60, 20, QStringLiteral("Một hai ba bốn năm sáu bảy tám chín mười"));
    auto b = Make(TFontKind::Bitmap, 300, 60, QStringLiteral("mèo con"));
    b->SetAlignment(0);
    using formula_test::Evaluate;
    // CANADDTEXT answers in the number and WORDINTEXTATPOS in the text, with the number left at 0.
    // Both are checked in each row, so a result in the wrong place fails too. At x = 200 the point
    // is past the end of the short text, and no word is found.
    struct TCase {
        TXQObjLabel* Label;
        const char* Formula;
        double Number;
        const char* Text;
    } cases[] = {
        {l.get(), "CANADDTEXT(THIS, \"\")", 1, ""},
        {l.get(), "CANADDTEXT(THIS, \" nữa\")", 0, ""},
        {b.get(), "CANADDTEXT(THIS, \"!\")", 1, ""},
        {l.get(), "WORDINTEXTATPOS(THIS, 5, 5)", 0, ""},
        {b.get(), "WORDINTEXTATPOS(THIS, 10, %1)", 0, "mèo"},
        {b.get(), "WORDINTEXTATPOS(THIS, 200, %1)", 0, ""},
    };
    for (const TCase& c : cases) {
        QString text = QString::fromUtf8(c.Formula);
        // Only rows with a place for it get the height; arg on a text without a marker would just
        // print a warning.
        if (text.contains(u'%')) text = text.arg(std::abs(font->tmAscent) + 10); // inside the first line
        const auto r = Evaluate(text, nullptr, c.Label);
        EXPECT_EQ(r.Number, c.Number) << c.Formula;
        EXPECT_EQ(r.Text, QString::fromUtf8(c.Text)) << c.Formula;
    }
}

TEST_F(LabelLayout, OutlineAndShadowShowInTheirColours)
{
    // Blue text; the outline in red, the shadow in green: each effect adds ink of its colour.
    auto count = [](const QImage& Img, auto Pred) {
        int n = 0;
        // Nearly clear pixels are skipped, and the rest are judged by their full colour with the
        // alpha divided out, so half-covered edge pixels still count for their colour.
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                if (qAlpha(Img.pixel(x, y)) > 100 && Pred(QColor::fromRgba(qUnpremultiply(Img.pixel(x, y))))) ++n;
        return n;
    };
    auto red = [](const QColor& c) { return c.red() > 150 && c.blue() < 100; };
    auto green = [](const QColor& c) { return c.green() > 150 && c.blue() < 100; };
    const QString text = QStringLiteral("Ổ bánh mì");
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap}) {
        SCOPED_TRACE(KindName(kind));
        auto l = Make(kind, 240, 60, text);
        l->SetFontColor(0xFF0000); // blue as TColor
        l->SetOutlineColor(0x0000FF);
        l->SetShadowColor(0x00FF00);
        const QImage plain = Picture(*l);
        // The baseline: without effects the blue text must give no red, or the count below would
        // prove nothing.
        EXPECT_EQ(count(plain, red), 0);
        l->SetOutline(true);
        EXPECT_GT(count(Picture(*l), red), 50);
        // The outline goes off before the shadow goes on, so the green ink can't depend on both
        // being active.
        l->SetOutline(false);
        l->SetShadow(true);
        EXPECT_GT(count(Picture(*l), green), 50);
    }
}

// Shadow offsets at the ends of the range, from a script (rounded and held) or a stored line: the
// shadow falls outside the picture, the text itself is drawn, and an ordinary offset afterwards
// shows the shadow again.
TEST_F(LabelLayout, ShadowOffsetsAtTheEndsOfTheRange)
{
    constexpr uint16_t pnShadowOffset = 418;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Two ways in: a double through SetValue, which may be far outside the range of an int or
    // infinite, and a text line holding the two ends of a 32-bit int. Script is ignored in rows
    // that have a Line.
    const struct {
        double Script;    // written as ShadowOffset when Line is empty
        const char* Line; // a stored "SOffset" value
    } rows[] = {{1e300, ""}, {inf, ""}, {2147483647.0, ""}, {-1e300, ""}, {-inf, ""},
                {0, "2147483647"}, {0, "-2147483648"}};
    auto green = [](const QImage& Img) {
        int n = 0;
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                if (const QRgb p = Img.pixel(x, y); qAlpha(p) > 100 && qGreen(p) > 150 && qBlue(p) < 100) ++n;
        return n;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Script << " / " << row.Line);
        auto l = Make(TFontKind::System, 240, 60, QStringLiteral("Ổ bánh mì"));
        l->SetFontColor(0xFF0000); // blue as TColor
        l->SetShadowColor(0x00FF00);
        l->SetShadow(true);
        if (*row.Line)
            l->SetPropText(QStringLiteral("SOffset"), QString::fromUtf8(row.Line));
        else
            l->SetValue(pnShadowOffset, row.Script, QString(), nullptr);
        l->Changed();
        const QImage far = Picture(*l);
        EXPECT_EQ(green(far), 0);
        EXPECT_FALSE(InkBox(far).isEmpty()) << "the text is drawn";
        // The same label is used again, so this also shows that the extreme offset left no lasting
        // damage to its picture.
        l->SetValue(pnShadowOffset, 2, QString(), nullptr);
        EXPECT_GT(green(Picture(*l)), 50);
    }
}

TEST_F(LabelLayout, RepeatedSystemTextsFollowEverySetting)
{
    // System-font pictures of a text shown before may come from a shared cache: a picture must
    // still follow the colour, the style and the label it belongs to.
    auto a = Make(TFontKind::System, 200, 60, QStringLiteral("Mẹ đi chợ"));
    a->SetFontColor(0xFF0000); // blue as TColor
    const QImage first = Picture(*a);
    // Starts with another text, so the shared text is set only after the colour and after the
    // first label has already shown it.
    auto b = Make(TFontKind::System, 200, 60, QStringLiteral("x"));
    b->SetFontColor(0x0000FF); // red
    b->SetInfo(QStringLiteral("Mẹ đi chợ"));
    const QImage second = Picture(*b);
    ASSERT_FALSE(InkBox(second).isEmpty());
    // Only the colour differs, so the letters must cover the same area.
    EXPECT_EQ(InkBox(first), InkBox(second));
    int redder = 0, bluer = 0;
    for (int y = 0; y < second.height(); ++y)
        for (int x = 0; x < second.width(); ++x)
            if (const QRgb p = second.pixel(x, y); qAlpha(p) > 100) ++(qRed(p) > qBlue(p) ? redder : bluer);
    EXPECT_GT(redder, 20) << "the second label keeps its own colour";
    EXPECT_EQ(bluer, 0);
    // The style changes while another text is showing. Coming back to the first text must then
    // give a slanted picture, not the upright one shown before.
    a->SetInfo(QStringLiteral("Ba"));
    a->SetFontItalic(true);
    a->SetInfo(QStringLiteral("Mẹ đi chợ"));
    EXPECT_NE(Picture(*a), first) << "slanted";
    a->SetFontItalic(false);
    EXPECT_EQ(Picture(*a), first) << "the same settings give the same pixels";
}

TEST_F(LabelLayout, LabelsShowingOneCachedPictureKeepTheirOwnPixels)
{
    // Labels that show the same cached system-font picture may share its pixels: drawing on one
    // of them afterwards must change neither the others nor what the cache hands out later.
    const QString text = QStringLiteral("Bé đi học mẫu giáo");
    auto a = Make(TFontKind::System, 240, 60, text);
    // A copy of the pixels, so it stays a fixed reference whatever is drawn later.
    const QImage first = Picture(*a);
    ASSERT_FALSE(InkBox(first).isEmpty());
    auto b = Make(TFontKind::System, 240, 60, QStringLiteral("x"));
    b->SetInfo(text);
    ASSERT_EQ(Picture(*b), first);
    b->SetUseDibFont(true); // drawn again, with the bitmap font, into its own picture
    b->SetFontColor(0x00FF00);
    const QImage redrawn = Picture(*b);
    ASSERT_NE(redrawn, first);
    EXPECT_EQ(Picture(*a), first);
    // Made after the second label was redrawn, so it shows what a repeated text yields once one of
    // its users has drawn something else.
    auto c = Make(TFontKind::System, 240, 60, text);
    EXPECT_EQ(Picture(*c), first);
    // The first label now moves on to another text; the other two must not notice.
    a->SetInfo(QStringLiteral("Ba"));
    EXPECT_EQ(Picture(*b), redrawn);
    EXPECT_EQ(Picture(*c), first);
}

namespace {

// Pixels of the label's picture whose colour is mostly red, and those mostly white.
int RedInk(const QImage& Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QRgb p = Img.pixel(x, y);
            // The condition adds 0 or 1. Its limits leave out blended edge pixels and can't
            // overlap with those of WhiteInk, which wants green and blue above 200 where this
            // wants them below 80.
            n += qAlpha(p) > 128 && qRed(p) > 160 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return n;
}
int WhiteInk(const QImage& Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QRgb p = Img.pixel(x, y);
            n += qAlpha(p) > 128 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
        }
    return n;
}

} // namespace

TEST_F(LabelLayout, HoverColourFollowsThePointerWhileSensitive)
{
    for (TFontKind kind : {TFontKind::System, TFontKind::Bitmap}) {
        SCOPED_TRACE(KindName(kind));
        // Eleven characters, one more than needed to keep the bitmap kind out of direct drawing,
        // so both kinds have a picture to count in.
        auto l = Make(kind, 120, 40, QStringLiteral("Bé vui chơi")); // white, picture mode
        l->SetSensitive(true);
        ASSERT_FALSE(l->DrawsDirect());
        EXPECT_GT(WhiteInk(Picture(*l)), 20);
        EXPECT_EQ(RedInk(Picture(*l)), 0);

        // The pointer comes in, the label hides and shows again, the pointer comes back, the
        // label stops being sensitive, the pointer comes back once more.
        l->SetMouseIn(true);
        EXPECT_EQ(l->CurrentColor(), l->SelColor());
        EXPECT_GT(RedInk(Picture(*l)), 20) << "rendered in the hover colour";
        EXPECT_EQ(WhiteInk(Picture(*l)), 0);
        l->SetVisible(false);
        EXPECT_EQ(l->CurrentColor(), l->FontColor()) << "hiding clears the pointer-over state";
        // Showing the label doesn't bring the hover back; the pointer has to be reported again
        // before the colour changes.
        l->SetVisible(true);
        EXPECT_EQ(RedInk(Picture(*l)), 0);
        EXPECT_GT(WhiteInk(Picture(*l)), 20);
        l->SetMouseIn(true);
        EXPECT_GT(RedInk(Picture(*l)), 20);
        // Switched off while the pointer is still over the label, so the colour must go back
        // without a leave event.
        l->SetSensitive(false);
        EXPECT_EQ(l->CurrentColor(), l->FontColor());
        EXPECT_EQ(RedInk(Picture(*l)), 0);
        // Leaves first, so that the following call is a real change of state and not a repeat.
        l->SetMouseIn(false);
        l->SetMouseIn(true);
        EXPECT_EQ(l->CurrentColor(), l->FontColor()) << "an insensitive label keeps its colour";
        EXPECT_EQ(RedInk(Picture(*l)), 0);
    }
}

TEST_F(LabelLayout, AutoScaleStretchesAPressedLabelAcross)
{
    // No text, so the ink is exactly the filled box and its width can be measured.
    auto l = Make(TFontKind::System, 100, 40, QString());
    l->SetPosition(100, 60);
    l->SetFill(true);
    l->SetFillColor(0x0000FF);
    // Value 416 is the scale a press applies. The 100 wide box grows to 100 x 1.2 = 120 about its
    // centre at 150, from 90 to 210.
    l->SetValue(416, 1.2, QString(), nullptr);
    l->SetSensitive(true);
    const QRect before = InkBox(Drawn(*l));
    ASSERT_NEAR(before.width(), 100, 2);

    EXPECT_TRUE(l->MouseDown(150, 80));
    EXPECT_FLOAT_EQ(l->ScaleX(), 1.2f);
    EXPECT_FLOAT_EQ(l->ScaleY(), 1) << "Proportional is off";
    const QRect pressed = InkBox(Drawn(*l));
    EXPECT_NEAR(pressed.width(), 120, 2);
    EXPECT_NEAR(pressed.height(), before.height(), 1);
    EXPECT_NEAR(pressed.center().x(), before.center().x(), 1) << "about the centre";

    // The release ends the scaling wherever it happens; otherwise a label dragged off would stay
    // stretched.
    l->MouseUp(300, 190, nullptr); // released away from the label
    EXPECT_FLOAT_EQ(l->ScaleX(), 1);
    EXPECT_EQ(InkBox(Drawn(*l)), before);

    EXPECT_FALSE(l->MouseDown(20, 20)) << "a press elsewhere";
    EXPECT_FLOAT_EQ(l->ScaleX(), 1);
    // With a factor of 1, press and release must not touch a scale set by hand: resetting to 1 on
    // release would lose the 2.
    l->SetValue(416, 1, QString(), nullptr);
    l->SetScaleX(2);
    l->MouseDown(150, 80);
    l->MouseUp(150, 80, nullptr);
    EXPECT_FLOAT_EQ(l->ScaleX(), 2) << "AutoScale 1 leaves the scale alone";
}

TEST_F(LabelLayout, SkewShearsThePictureAboutItsMiddle)
{
    // The skew distance of 30 is checked as an angle in degrees: a line slides by tan 30, about
    // 0.577, for each pixel it lies from the middle.
    const float tan30 = std::tan(30 * 3.14159265f / 180);
    struct TCase {
        int Orientation;
        int W, H;
    } cases[] = {{0, 80, 40}, {1, 40, 80}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Orientation);
        auto l = Make(TFontKind::System, c.W, c.H, QString());
        l->SetPosition(100, 60);
        l->SetFill(true);
        l->SetFillColor(0x0000FF);
        const QImage flat = Drawn(*l);
        l->SetSkew(true);
        l->SetSkewOrientation(c.Orientation);
        l->SetSkewDistance(30);
        ASSERT_FALSE(l->DrawsDirect());
        const QImage img = Drawn(*l);
        const QRect box = InkBox(img);
        if (c.Orientation == 0) {
            // Rows slide sideways in proportion to their distance from the middle row.
            EXPECT_NEAR(box.width(), c.W + tan30 * c.H, 3);
            EXPECT_NEAR(box.height(), c.H, 2);
            // One-pixel strips just inside the top and bottom edges, rows 62 and 97. They are 35
            // apart, which is the height less 5, so their left ends differ by 0.577 x 35, about
            // 20.
            const QRect top = InkBox(img, QRect(0, 62, 320, 1)), bottom = InkBox(img, QRect(0, 57 + c.H, 320, 1));
            const QRect middle = InkBox(img, QRect(0, 60 + c.H / 2, 320, 1));
            EXPECT_NEAR(std::abs(top.left() - bottom.left()), tan30 * (c.H - 5), 3);
            EXPECT_NEAR(middle.left(), 100, 1) << "the middle row stays";
        } else {
            EXPECT_NEAR(box.height(), c.H + tan30 * c.W, 3);
            EXPECT_NEAR(box.width(), c.W, 2);
            // The same measurement turned on its side: columns 102 and 137 of the 40 wide box are
            // 35 apart, and their top ends differ by about 20.
            const QRect left = InkBox(img, QRect(102, 0, 1, 200)), right = InkBox(img, QRect(97 + c.W, 0, 1, 200));
            const QRect middle = InkBox(img, QRect(100 + c.W / 2, 0, 1, 200));
            EXPECT_NEAR(std::abs(left.top() - right.top()), tan30 * (c.W - 5), 3);
            EXPECT_NEAR(middle.top(), 60, 1) << "the middle column stays";
        }
        EXPECT_NE(img, flat);
    }
}
