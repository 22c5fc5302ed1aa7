// Text field objects: the stored record byte for byte, property-text lines, script properties,
// copies, the layout pass, the caret keys, the key filter, typing with its macros, and the answer
// check behind Equal.
#include "../../objects/motion/MotionTestUtil.h"
#include "core/DataStringList.h"
#include "exercises/objects/Textfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pimoli::test {
namespace {

// Script ids of the properties that the tests below name. The other ids appear as plain numbers in
// the tables.
constexpr uint16_t pnValue = 97, pnEqual = 113, pnChar = 114, pnText = 131;

// The lines a new field writes after those of its base classes, in this exact order. Flags are 0
// or 1, fractions have two decimals, and colours are $ with eight hex digits. Adding a property to
// the property text means adding its line here.
const char* const FreshOwnLines =
    "FontName:Times New Roman\rSize:14\rBold:1\rItalic:0\rColor:$00000000\rUseDibFont:0\rBorderSize:1\r"
    "BorderColor:$00000000\rRoundSize:0\rFill:1\rFillColor:$00FFFFFF\rAlign:0\rOutline:0\rOColor:$00FFFFFF\r"
    "Shadow:0\rSColor:$00000000\rCaseSens:0\rIgnoreSign:1\rEnglish:0\rOneChar:0\rWrapText:1\rUpper:0\r"
    "Number:0\rBlinkColor:$000000FF\rLineBlink:0\rDecimalSepChar:\rValidChars:\rEnableEnterKey:0\r"
    "Angle:0.00\rSkew:0\rOrient:0\rSkewDis:0.00\rCenterX:0.50\rCenterY:0.50\rScaleX:1.00\rScaleY:1.00\r"
    "Proportional:0\r";

// Gives each test a playing scene with fields in it. Type goes through the keyboard path and
// SetText sets a whole text at once, so a test picks the path whose rules it wants to check.
class Textfield : public MotionScene {
protected:
    // A focused field of W x H in the playing scene.
    TXQObjTextfield* Field(int W = 400, int H = 30, bool Wrap = false)
    {
        // Each call makes another field named Ans and gives it the focus, taking it from the one
        // before. A test that makes a second field and goes back to the first must focus the first
        // again.
        auto* f = Place<TXQObjTextfield>("Ans");
        f->SetPosition(10, 10);
        f->SetSize(W, H);
        f->SetWrapText(Wrap);
        f->BeforePlay();
        f->SetFocus();
        return f;
    }
    // Sends one KeyPress for each character, so the filter, the key macro and the length limit see
    // the characters singly. Backspace and Enter can be typed this way as \b and \r.
    static void Type(TXQObjTextfield* F, const QString& S)
    {
        for (QChar c : S) F->KeyPress(c);
    }
};

TEST_F(Textfield, FreshFieldWritesItsLinesAfterTheBaseLines)
{
    TXQObjTextfield f;
    EXPECT_EQ(f.Style(), 31);
    EXPECT_EQ(f.ID(), -1);
    EXPECT_FALSE(f.IgnoreClick());
    EXPECT_EQ(f.macroUserName, QStringLiteral("OnKeyPress"));
    const QString text = f.GetPropText();
    // endsWith is used because the base lines come first and belong to other classes.
    EXPECT_TRUE(text.endsWith(QLatin1String(FreshOwnLines))) << text.toStdString();
}

TEST_F(Textfield, PropertyTextKeysAndTheirReadDefaults)
{
    // Each row holds a key, the text assigned to it and the line then written. The «x» rows show
    // that unreadable text gives a fixed default and not the fresh value: Size falls to 10
    // although a new field has 14, and BorderSize to 0 where a new field has 1. A decimal comma is
    // understood, so «12,5» becomes 12.50.
    ExpectKeyLines<TXQObjTextfield>({
        {"Size", "x", "Size:10"},             {"BorderSize", "x", "BorderSize:0"},
        {"RoundSize", "-5", "RoundSize:0"},    {"Align", "2", "Align:2"},
        {"ScaleX", "10", "ScaleX:10.00"},      {"ScaleY", "x", "ScaleY:1.00"},
        {"SkewDis", "100", "SkewDis:100.00"},  {"CenterX", "x", "CenterX:0.50"},
        {"Angle", "12,5", "Angle:12.50"},      {"Orient", "1", "Orient:1"},
        {"BlinkColor", "$0000FF00", "BlinkColor:$0000FF00"},
        {"ValidChars", "a&#259#b", "ValidChars:a&#259#b"},
        {"DecimalSepChar", ",;", "DecimalSepChar:,;"},
        {"English", "0x", "English:0"},        {"CaseSens", "1", "CaseSens:1"},
    });
    // The property text keeps the escaped form, while the getter returns decoded characters:
    // &#259# is the letter with code 259, «ă».
    TXQObjTextfield f;
    f.SetPropText(QStringLiteral("ValidChars"), QStringLiteral("a&#259#b"));
    EXPECT_EQ(f.ValidChars(), QString::fromUtf8("aăb"));
}

TEST_F(Textfield, SceneRoundTripIsByteForByte)
{
    auto* f = Place<TXQObjTextfield>("Trả lời");
    f->SetPosition(20, 30);
    f->SetSize(180, 40);
    // For the record the backslash is an ordinary character of the answer and must come back
    // unchanged.
    f->SetInfo(QString::fromUtf8("con mèo\\mèo"));
    f->SetFontName(QStringLiteral("DejaVu Sans"));
    f->SetFontSize(20);
    f->SetColor(0x00CCFFEE);
    // A negative border size must survive saving and loading as it is.
    f->SetBorderSize(-2);
    f->SetRoundSize(4);
    f->SetAlignment(1);
    f->SetEnglish(true);
    f->SetOneChar(true);
    f->SetNumberInput(true);
    f->SetDecimalSepChar(QStringLiteral(","));
    f->SetValidChars(QString::fromUtf8("ăâ"));
    f->SetAngle(15);
    f->SetSkew(true);
    f->SetSkewDistance(20);
    f->SetScaleX(1.5f);
    f->macroChanged = Macro("Log 'changed'");
    f->macroOnUser = Macro("$Key := 'z'");
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene again;
    ASSERT_TRUE(LoadScene(again, bytes));
    auto* g = dynamic_cast<TXQObjTextfield*>(again.GetObjectName(QString::fromUtf8("Trả lời")));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Info(), QString::fromUtf8("con mèo\\mèo"));
    EXPECT_EQ(g->ValidChars(), QString::fromUtf8("ăâ"));
    EXPECT_TRUE(g->macroChanged);
    EXPECT_EQ(g->BorderSize(), -2);
    // Saving the loaded scene again and comparing all bytes covers the settings that are not read
    // back one by one above.
    EXPECT_EQ(SceneBytes(again), bytes);
}

TEST_F(Textfield, ScriptPropertiesClampAndRound)
{
    TXQObjTextfield f;
    f.SetSize(100, 30);
    // Each row is an id, the value written and the value read back. The scale 216 is held between
    // 0.01 and 5, and 272 between -89 and 89. 205 is on for values above 0, so 0.5 gives 1 and -1
    // gives 0. The limit is written 0.01f because the float nearest to 0.01 differs from the
    // double.
    ExpectValues([&f] { return &f; }, {
        {216, 10, 5}, {216, 0, 0.01f}, {217, 2.5, 2.5}, {272, 100, 89}, {272, -100, -89}, {441, -5, 0},
        {441, 6.5, 6}, {205, 0.5, 1}, {205, 0, 0}, {205, -1, 0}, {141, 2.6, 3}, {142, 2, 2}, {143, 3, 1},
        {144, 1, 1}, {145, 1, 1}, {146, 0, 0}, {147, 2, 1}, {173, 1, 1}, {174, 1, 1}, {235, 1, 1},
        {365, 1, 1}, {377, 0, 0}, {271, 1, 1}, {213, 1, 1}, {355, 0.25, 0.25}, {356, 0.75, 0.75},
        {125, 30, 30}, {96, 18, 18}, {93, 0, 0}, {94, 1, 1}, {98, 1, 1}, {136, 255, 255}, {137, 99, 99},
        {140, 7, 7}, {207, 65280, 65280}, {197, 0, 0}, {179, 1, 1}, {180, 1, 1},
    });
    // A script assignment keeps the first character only, so «,x» becomes «,». The property text,
    // by contrast, keeps «,;» whole.
    f.SetValue(206, 0, QStringLiteral(",x"), nullptr);
    EXPECT_EQ(ReadText(&f, 206), QStringLiteral(","));
    f.SetValue(204, 0, QStringLiteral("&#259#b"), nullptr);
    EXPECT_EQ(ReadText(&f, 204), QString::fromUtf8("ăb"));

    // Proportional sets both scales.
    TXQObjTextfield p;
    // The switch has to be on before a scale is written: then writing 2 to 216 sets 217 to 2 as
    // well. A new field is used because the one above already had its scales changed.
    p.SetValue(365, 1, QString(), nullptr);
    p.SetValue(216, 2, QString(), nullptr);
    EXPECT_EQ(ReadNumber(&p, 217), 2);

    const TPropertyList own = OwnProps(f);
    const std::vector<uint16_t> ids{92, 93, 94, 96, 97, 98, 113, 114, 131, 136, 137, 138, 139, 179, 180, 140, 141,
                                    441, 142, 143, 144, 145, 146, 147, 170, 171, 173, 174, 204, 205, 206, 207,
                                    197, 355, 356, 216, 217, 365, 377};
    // The sizes must agree before the loop, which indexes both lists. Comparing entry by entry
    // then names the first position that is out of order.
    ASSERT_EQ(own.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(own[i].Id, ids[i]) << i;
}

TEST_F(Textfield, ValueReadsAndWritesWithTheDecimalSeparator)
{
    TXQObjTextfield* f = Field();
    // The blank between digits is skipped and the comma is taken as the decimal sign, so the text
    // reads as 1234.5. Text that is no number reads as 0.
    f->SetText(QString::fromUtf8("1 234,5"));
    EXPECT_EQ(ReadNumber(f, pnValue), 1234.5);
    f->SetText(QStringLiteral("abc"));
    EXPECT_EQ(ReadNumber(f, pnValue), 0);
    f->SetValue(pnValue, 2.25, QString(), nullptr);
    EXPECT_EQ(f->Text(), QStringLiteral("2,25")); // "," without a separator of its own
    // Once the field has its own separator, writing a value uses it: 0.5 becomes «0.5» where the
    // comma stood before.
    f->SetDecimalSepChar(QStringLiteral("."));
    f->SetValue(pnValue, 0.5, QString(), nullptr);
    EXPECT_EQ(ReadText(f, pnText), QStringLiteral("0.5"));
}

TEST_F(Textfield, CopyTakesTheSettingsButNotTheText)
{
    TXQObjTextfield* f = Field();
    f->SetFontSize(22);
    f->SetEnglish(true);
    f->SetReadOnly(true);
    // Set in escaped form so that the copy can be checked for both: the decoded letters and the
    // stored text they came from.
    f->SetValidChars(QStringLiteral("&#259#"));
    // The dots and the line height are set here to show that they stay behind. The copy has them
    // at their initial values, along with an empty text and the caret at 0.
    f->SetDrawDots(true);
    f->SetLineHeightPts(30);
    f->SetText(QStringLiteral("hello"));
    f->macroChanged = Macro("Log 'changed'");
    auto copy = TXQObjBase::CreateCopy(f);
    auto* c = dynamic_cast<TXQObjTextfield*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->FontSize(), 22);
    EXPECT_TRUE(c->English());
    EXPECT_TRUE(c->ReadOnly());
    EXPECT_EQ(c->ValidChars(), QString::fromUtf8("ă"));
    EXPECT_EQ(c->StoredValidChars(), QStringLiteral("&#259#"));
    EXPECT_TRUE(c->Text().isEmpty());
    EXPECT_EQ(c->CharPos(), 0);
    EXPECT_FALSE(c->DrawDots());
    EXPECT_EQ(c->LineHeightPts(), 0);
    EXPECT_TRUE(c->macroChanged);
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(Textfield, SingleLineDropsWhatDoesNotFit)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // A field 60 wide has room for 56, too little for 26 letters, so some are dropped from the
    // end.
    TXQObjTextfield* f = Field(60, 30);
    f->SetText(letters);
    EXPECT_LT(f->Text().size(), 26);
    EXPECT_FALSE(f->Text().isEmpty());
    EXPECT_TRUE(letters.startsWith(f->Text()));
    const QString kept = f->Text();
    // The longest start that measures at most Width - 4 stays: one letter more would not.
    EXPECT_LE(ReadNumber(f, 170), 60 - 4);
    // The narrow field cannot show the text that did not fit, so a wide one measures it. With one
    // letter more than was kept, the width must exceed 56.
    TXQObjTextfield* wide = Field(400, 30);
    wide->SetText(letters.left(kept.size() + 1));
    ASSERT_EQ(wide->Text().size(), kept.size() + 1);
    EXPECT_GT(ReadNumber(wide, 170), 60 - 4);
    // Making the wide field took the focus away, so it is given back before typing. The field is
    // full, and the typed letters must be refused without pushing out the kept ones.
    f->SetFocus();
    Type(f, QStringLiteral("zz"));
    EXPECT_EQ(f->Text(), kept);
    EXPECT_EQ(f->Lines().Count(), 1);
}

TEST_F(Textfield, ACutKeepsWhatCuttingOneCharacterAtATimeKeeps)
{
    constexpr uint16_t pnTextWidth = 170;
    // A measuring field, so wide that none of the texts given to it is cut. Each call of width
    // replaces its text and reads the measured width.
    TXQObjTextfield* wide = Field(1000000, 30);
    auto width = [&](const QString& S) {
        wide->SetText(S);
        return ReadNumber(wide, pnTextWidth);
    };
    // The rule the cut follows: the last character goes while the text measures more than Limit.
    auto byOne = [&](QString S, double Limit) {
        while (!S.isEmpty() && width(S) > Limit) S.chop(1);
        return S;
    };
    // Sets the text through the script property, the way a macro would.
    auto setByScript = [](TXQObjTextfield* F, const QString& S) { F->SetValue(pnText, 0, S, nullptr); };
    const QString texts[] = {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("WWWWiiiiWWWWiiii"),
                             QString::fromUtf8("mèoconănđượccá"), QStringLiteral("a"), QString()};

    for (int w : {3, 20, 61, 130}) {
        for (const QString& t : texts) {
            SCOPED_TRACE(w);
            SCOPED_TRACE(t.toStdString());
            TXQObjTextfield* line = Field(w, 30);
            setByScript(line, t);
            // The single-line limit is the width less 4; the wrapped one below is the width less
            // 6. For a field 61 wide that is 57 and 55.
            EXPECT_EQ(line->Text(), byOne(t, w - 4));
            // Wrapped, with room for one line: the last word is cut to what fits after the
            // words before it.
            TXQObjTextfield* wrapped = Field(w, 30, true);
            // The height of one line plus 4 leaves no second line, so a word that does not fit is
            // cut instead of moving down.
            wrapped->SetSize(w, int(wrapped->GetTextLineHeight()) + 4);
            setByScript(wrapped, t);
            EXPECT_EQ(wrapped->Text(), byOne(t, w - 6));
            const QString twoWords = QStringLiteral("ab ") + t;
            setByScript(wrapped, twoWords);
            // The room for the second word is what «ab» and the blank leave over, each measured by
            // itself. In narrow fields these two alone are already too wide, and then no claim is
            // made about the result.
            const double x = width(QStringLiteral("ab")) + width(QStringLiteral(" "));
            if (x <= w - 6) {
                EXPECT_EQ(wrapped->Text(), QStringLiteral("ab ") + byOne(t, w - 6 - x));
            }
        }
    }

    // A long text a script sets is cut the same way.
    const QString longText = QString(16000, u'W');
    TXQObjTextfield* line = Field(120, 30);
    setByScript(line, longText);
    // Chopping 16000 letters one at a time would mean measuring nearly all of those lengths, so
    // the reference works on the first 40. The check below proves this is enough: the cut falls
    // before the 40th letter. The limits are 120 - 4 = 116 here and 120 - 6 = 114 for the wrapped
    // field.
    const QString expected = byOne(longText.left(40), 116);
    ASSERT_LT(expected.size(), 40);
    EXPECT_EQ(line->Text(), expected);
    TXQObjTextfield* wrapped = Field(120, 30, true);
    wrapped->SetSize(120, int(wrapped->GetTextLineHeight()) + 4);
    setByScript(wrapped, longText);
    EXPECT_EQ(wrapped->Text(), byOne(longText.left(40), 114));
}

TEST_F(Textfield, ACutNeverKeepsHalfALineBreak)
{
    TXQObjTextfield* wide = Field(1000000, 30);
    wide->SetText(QStringLiteral("ab\r"));
    const double withCr = ReadNumber(wide, 170);
    wide->SetText(QStringLiteral("ab\r\n"));
    const double withPair = ReadNumber(wide, 170);
    ASSERT_GT(withPair, withCr) << "the LF takes room, so a cut can fall between CR and LF";
    // Chooses a width whose limit lies between the two measurements, so that «ab» with CR fits but
    // CR LF does not. Were withCr 20.3, the field would be 25 wide with a limit of 21. A cut by
    // width alone would then leave a lone CR, which must be dropped too.
    const int w = int(std::ceil(withCr)) + 4;
    ASSERT_LT(w - 4, withPair);
    TXQObjTextfield* f = Field(w, 30);
    f->SetValue(pnText, 0, QStringLiteral("ab\r\ncd"), nullptr);
    EXPECT_EQ(f->Text(), QStringLiteral("ab"));
    EXPECT_EQ(f->Lines().GetItems(0), QStringLiteral("ab"));
}

TEST_F(Textfield, WrappedLinesBreakAfterBlanksAndHardBreaks)
{
    TXQObjTextfield* f = Field(400, 400, true);
    f->SetText(QStringLiteral("one\r\ntwo"));
    ASSERT_EQ(f->Lines().Count(), 2);
    EXPECT_EQ(f->Lines().GetItems(0), QStringLiteral("one\r\n"));
    // GetData gives the index in the text where a line starts. The break belongs to the line it
    // ends, so the second line starts after three letters, CR and LF, at 5.
    EXPECT_EQ(f->Lines().GetData(1), 5);
    EXPECT_EQ(f->Lines().GetItems(1), QStringLiteral("two"));

    TXQObjTextfield* n = Field(70, 400, true);
    n->SetText(QStringLiteral("aaaa bbbb cccc"));
    ASSERT_GE(n->Lines().Count(), 2);
    // The blank stays at the end of the line it closes, so the next word starts at index 5 and the
    // lines joined together give back the text.
    EXPECT_EQ(n->Lines().GetItems(0), QStringLiteral("aaaa "));
    EXPECT_EQ(n->Lines().GetData(1), 5);
}

TEST_F(Textfield, WrappedTextNeedingTooManyLinesIsCut)
{
    // Room for exactly one line: the first break has nowhere to go.
    TXQObjTextfield* f = Field(400, 30, true);
    // The line height is read from the field itself, so the test does not depend on the metrics of
    // a particular font.
    const float h = f->GetTextLineHeight();
    f->SetSize(400, int(h) + 4);
    f->SetText(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(f->Text(), QStringLiteral("one"));
    // Enter is allowed first, so that its refusal here comes from the missing room and not from
    // the setting.
    f->SetEnableEnterKey(true);
    f->KeyPress(QChar(13));
    EXPECT_EQ(f->Text(), QStringLiteral("one"));
}

TEST_F(Textfield, RenderingShowsTheTypedText)
{
    TXQObjTextfield* f = Field(200, 40);
    // Without a border, dark pixels can come from the text only, so the empty field must count 0.
    f->SetBorderSize(0);
    ASSERT_TRUE(f->TextPicture() && f->TextPicture()->Image());
    // Counts pixels that are both dark and mostly opaque. The test asks for more than 10 and no
    // exact number, because the shapes depend on the font.
    auto inked = [f] {
        const QImage& img = *f->TextPicture()->Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128 && qAlpha(img.pixel(x, y)) > 128) ++n;
        return n;
    };
    EXPECT_EQ(inked(), 0);
    Type(f, QString::fromUtf8("mèo"));
    EXPECT_GT(inked(), 10);
}

// ---------------------------------------------------------------------------------------------
// Caret and keys

struct TKeyStep {
    char Kind; // 't' type Text, 'k' key down Key, 'c' key down with Ctrl
    const char* Text;
    uint16_t Key;
};
// One row of the caret table: the starting text, whether Enter is allowed, the steps, and the text
// and caret expected afterwards. Caret is an index into the text, in which a line break counts as
// two characters.
struct TKeyCaseRow {
    const char* Start;
    bool Enter;
    std::vector<TKeyStep> Steps;
    const char* Text;
    int Caret;
};

TEST_F(Textfield, CaretMovesAndDeletes)
{
    // The caret starts at the end of the text. A line break is stepped over and deleted as one: in
    // «a\r\nb» two steps back go from 4 to 3 to 1. Keys 36 and 35 go to the ends of the line, and
    // with Ctrl to the ends of the text. Keys 38 and 40 keep the place across: from index 1 in
    // «ab\r\ncd» key 40 leads to 5.
    const std::vector<TKeyCaseRow> rows = {
        {"abc", false, {{'k', "", 37}}, "abc", 2},
        {"abc", false, {{'k', "", 36}}, "abc", 0},
        {"abc", false, {{'k', "", 36}, {'k', "", 37}}, "abc", 0},
        {"abc", false, {{'k', "", 36}, {'k', "", 39}, {'k', "", 35}}, "abc", 3},
        {"abc", false, {{'k', "", 39}}, "abc", 3},
        {"abc", false, {{'k', "", 36}, {'k', "", 46}}, "bc", 0},
        {"abc", false, {{'k', "", 46}}, "abc", 3},
        {"abc", false, {{'k', "", 37}, {'t', "\b", 0}}, "ac", 1},
        {"abc", false, {{'k', "", 36}, {'t', "\b", 0}}, "abc", 0},
        {"abc", false, {{'k', "", 37}, {'t', "X", 0}}, "abXc", 3},
        {"ab", false, {{'t', "\r", 0}}, "ab", 2},
        {"ab", true, {{'k', "", 37}, {'t', "\r", 0}}, "a\r\nb", 3},
        {"a\r\nb", true, {{'k', "", 37}, {'k', "", 37}}, "a\r\nb", 1},
        {"a\r\nb", true, {{'k', "", 36}, {'k', "", 37}}, "a\r\nb", 1},
        {"a\r\nb", true, {{'t', "\b", 0}, {'t', "\b", 0}}, "a", 1},
        {"a\r\nb", true, {{'c', "", 36}, {'k', "", 39}, {'k', "", 39}}, "a\r\nb", 3},
        {"a\r\nb", true, {{'c', "", 36}, {'k', "", 39}, {'k', "", 46}}, "ab", 1},
        {"ab\r\ncd", true, {{'k', "", 38}}, "ab\r\ncd", 2},
        {"ab\r\ncd", true, {{'c', "", 36}, {'k', "", 39}, {'k', "", 40}}, "ab\r\ncd", 5},
        {"abc\r\nd", true, {{'k', "", 38}}, "abc\r\nd", 1},
        {"ab\r\ncd", true, {{'c', "", 36}, {'k', "", 35}}, "ab\r\ncd", 2},
        {"ab\r\ncd", true, {{'c', "", 35}}, "ab\r\ncd", 6},
    };
    for (const TKeyCaseRow& r : rows) {
        // A new field for each row, so no caret position or text carries over from the row before.
        TXQObjTextfield* f = Field(400, 200, true);
        f->SetEnableEnterKey(r.Enter);
        f->SetText(QString::fromLatin1(r.Start));
        for (const TKeyStep& s : r.Steps) {
            // Characters, \b and \r among them, go through KeyPress; caret keys and key 46 go
            // through KeyDown. Both paths change the same text and caret.
            if (s.Kind == 't') Type(f, QString::fromLatin1(s.Text));
            else f->KeyDown(s.Key, s.Kind == 'c' ? Qt::ControlModifier : Qt::NoModifier);
        }
        EXPECT_EQ(f->Text(), QString::fromLatin1(r.Text)) << r.Start << " steps " << r.Steps.size();
        EXPECT_EQ(f->CharPos(), r.Caret) << r.Start << " steps " << r.Steps.size();
    }
}

TEST_F(Textfield, CaretFollowsTheTextAndTheScenePlacesIt)
{
    TXQObjTextfield* f = Field(400, 30);
    EXPECT_TRUE(Scene.Caret()->Showing());
    Type(f, QStringLiteral("ab"));
    const int x2 = f->CaretPos().x();
    // CaretPos counts from the start of the text, so after two letters it is above 0, and one step
    // back lands between the two.
    EXPECT_GT(x2, 0);
    f->KeyDown(37, Qt::NoModifier);
    EXPECT_LT(f->CaretPos().x(), x2);
    EXPECT_GT(f->CaretPos().x(), 0);
    EXPECT_EQ(Scene.Caret()->X(), f->CaretRect().x());
    // Ties the scene's caret to the field: 10 is the position set in Field, 1 + 2 is the inset of
    // the text, and the rest is the caret's place in the text.
    EXPECT_EQ(Scene.Caret()->X(), 10 + 1 + 2 + f->CaretPos().x());
}

// A focused field that a script moves past the integer range keeps typing, and its caret
// follows it back once it returns.
TEST_F(Textfield, AFieldMovedPastTheIntegerRangeKeepsItsCaret)
{
    constexpr uint16_t pnXPos = 5, pnYPos = 6;
    // 3e9 is just beyond the largest 32-bit integer, 2147483647; 1e30 and infinity are far beyond
    // it. Both signs are tried.
    for (const double far : {1e30, -1e30, 3e9, -3e9, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(far);
        TXQObjTextfield* f = Field(400, 30);
        f->SetValue(pnXPos, far, QString(), nullptr);
        f->SetValue(pnYPos, far, QString(), nullptr);
        // Typing while the field is far away makes it place its caret from a position that does
        // not fit an integer.
        Type(f, QStringLiteral("ab"));
        const QRect r = f->CaretRect();
        // Even there the caret rectangle keeps its normal width of 2 and some height; where it
        // lies is left open.
        EXPECT_EQ(r.width(), 2);
        EXPECT_GT(r.height(), 0);
        f->SetValue(pnXPos, 10, QString(), nullptr);
        f->SetValue(pnYPos, 10, QString(), nullptr);
        // After the return to 10, one more letter shows that the earlier text was kept and that
        // the scene's caret is again computed from the real position.
        Type(f, QStringLiteral("c"));
        EXPECT_EQ(f->Text(), QStringLiteral("abc"));
        EXPECT_EQ(Scene.Caret()->X(), 10 + 1 + 2 + f->CaretPos().x());
    }
}

TEST_F(Textfield, PressesPutTheCaretUnderThePointer)
{
    TXQObjTextfield* f = Field(400, 30);
    f->SetText(QStringLiteral("abcdef"));
    f->CaretFromPoint(1, 5);
    EXPECT_EQ(f->CharPos(), 0);
    f->CaretFromPoint(390, 5); // right of the last character
    EXPECT_EQ(f->CharPos(), 6);
    // Puts the caret back to 0 first, so the 6 expected next must come from the press below the
    // text and cannot be left over from the press before.
    f->CaretFromPoint(1, 5);
    f->CaretFromPoint(1, 300); // below the last line
    EXPECT_EQ(f->CharPos(), 6);
}

// One row of the filter table: the settings, the characters typed and the text that remains.
struct TFilterRow {
    bool Number;
    const char* Sep;
    const char* Valid;
    bool Upper;
    const char* Typed; // UTF-8
    const char* Text;  // UTF-8
};

TEST_F(Textfield, AcceptedCharacters)
{
    // A number field takes digits and one separator: in «1,5,a2» the second comma and the letter
    // are refused, leaving «1,52». With no separator set, the dot goes too. Upper changes «mèo a»
    // to «MèO A», leaving the accented letter as it is. The last row allows only the character
    // with code 7879, «ệ».
    const TFilterRow rows[] = {
        {true, ",", "", false, "1,5,a2", "1,52"},
        {true, "", "", false, "1.5", "15"},
        {false, "", "abc", false, "abcd", "abc"},
        {false, "", "", true, "mèo a", "MèO A"},
        {false, "", "", false, "Bé đọc: ệ", "Bé đọc: ệ"},
        {false, "", "&#7879#", false, "eệ", "ệ"},
    };
    for (const TFilterRow& r : rows) {
        // The settings are made before typing because the filter judges each key as it arrives.
        TXQObjTextfield* f = Field();
        f->SetNumberInput(r.Number);
        f->SetDecimalSepChar(QString::fromUtf8(r.Sep));
        f->SetValidChars(QString::fromUtf8(r.Valid));
        f->SetUpperChar(r.Upper);
        Type(f, QString::fromUtf8(r.Typed));
        EXPECT_EQ(f->Text(), QString::fromUtf8(r.Text)) << r.Typed;
    }
    // The comma that the filter lets through must also be understood when the value is read, so
    // typed «1,5» gives 1.5.
    TXQObjTextfield* n = Field();
    n->SetNumberInput(true);
    n->SetDecimalSepChar(QStringLiteral(","));
    Type(n, QStringLiteral("1,5"));
    EXPECT_EQ(ReadNumber(n, pnValue), 1.5);
}

TEST_F(Textfield, TypingStopsAt255Characters)
{
    // A wide field with small letters, so that the limit on the count applies before the width
    // does: of 300 letters typed, the last 45 are refused.
    TXQObjTextfield* f = Field(1500, 40);
    f->SetFontSize(6);
    Type(f, QString(300, u'a'));
    EXPECT_EQ(f->Text().size(), 255);
}

TEST_F(Textfield, ReadOnlyIgnoresTypingAndDeleteButMovesTheCaret)
{
    TXQObjTextfield* f = Field();
    f->SetText(QStringLiteral("abc"));
    f->SetReadOnly(true);
    EXPECT_FALSE(f->KeyNeeded());
    // Both the letter and the backspace must have no effect.
    Type(f, QStringLiteral("x\b"));
    // Moving to the start still works. It also gives key 46 a character to delete, so the
    // unchanged text afterwards shows that the key was refused.
    f->KeyDown(36, Qt::NoModifier);
    f->KeyDown(46, Qt::NoModifier);
    EXPECT_EQ(f->Text(), QStringLiteral("abc"));
    EXPECT_EQ(f->CharPos(), 0);
}

TEST_F(Textfield, MacrosSeeAndChangeTheKeyAndHearOfChanges)
{
    TXQObjTextfield* f = Field();
    f->macroChanged = Macro("Log 'changed'");
    // The key macro runs before the character is inserted and can replace it through $Key: «a» is
    // typed, «z» arrives. The change macro then logs once.
    f->macroOnUser = Macro("$Key := 'z'");
    f->AnalyzeMacros();
    Type(f, QStringLiteral("a"));
    EXPECT_EQ(f->Text(), QStringLiteral("z"));
    EXPECT_EQ(Take(), QStringList{QStringLiteral("changed")});

    // An empty $Key drops the character. The text stays the same, so the change macro does not run
    // either.
    f->macroOnUser = Macro("$Key := ''");
    f->AnalyzeMacros();
    Type(f, QStringLiteral("b"));
    EXPECT_EQ(f->Text(), QStringLiteral("z"));
    EXPECT_TRUE(Take().isEmpty());

    // The macro is removed so that the C++ handler is the only filter left. It refuses a key by
    // setting the character to null, which here stops «q» and lets «r» through.
    f->macroOnUser.reset();
    f->SetOnKeyPressed([](TObject*, QChar& c) { c = c == u'q' ? QChar() : c; });
    Type(f, QStringLiteral("qr"));
    EXPECT_EQ(f->Text(), QStringLiteral("zr"));
    f->SetText(QStringLiteral("zr"));
    EXPECT_TRUE(Take().size() == 1); // the typed r only; setting the same text runs nothing
}

TEST_F(Textfield, OneCharacterField)
{
    TXQObjTextfield* f = Field(40, 40);
    f->macroChanged = Macro("Log 'changed'");
    f->AnalyzeMacros();
    f->SetOneChar(true);
    // A one-character field turns an empty text into a blank, which the character property reads
    // as code 32.
    f->SetText(QString());
    EXPECT_EQ(f->Text(), QStringLiteral(" "));
    EXPECT_EQ(ReadNumber(f, pnChar), 32);
    // Discards what the setup may have logged, so the counts below concern typing only.
    Take();
    f->SetFocus();
    // The typed letter replaces the blank and is not added to it. Typing the same letter again is
    // no change, so the second time nothing is logged.
    Type(f, QString::fromUtf8("ă"));
    EXPECT_EQ(f->Text(), QString::fromUtf8("ă"));
    EXPECT_EQ(ReadNumber(f, pnChar), 0x103);
    EXPECT_EQ(Take().size(), 1);
    Type(f, QString::fromUtf8("ă"));
    EXPECT_TRUE(Take().isEmpty());
    f->KeyPress(QChar(13));
    EXPECT_EQ(f->Text(), QString::fromUtf8("ă"));
    // Backspace leaves the field really empty, unlike SetText with an empty string, which left a
    // blank. The field also keeps the focus.
    f->KeyPress(QChar(8));
    EXPECT_TRUE(f->Text().isEmpty());
    EXPECT_EQ(Scene.FocusedObj(), f);
    EXPECT_FALSE(f->ControlKeysNeeded());
}

TEST_F(Textfield, OneCharacterBlinkPhase)
{
    TXQObjTextfield* f = Field(40, 40);
    f->SetOneChar(true);
    // Entry i holds the count after i + 1 actions.
    std::vector<int> seen;
    for (int i = 0; i < 24; ++i) {
        f->Action(&Context);
        seen.push_back(f->BlinkCount());
    }
    // The count climbs to 10, stays there for one more action and then starts to fall.
    EXPECT_EQ(seen[9], 10);
    EXPECT_EQ(seen[10], 10);
    EXPECT_EQ(seen[11], 9);
    f->SetLineBlink(true);
    // With line blinking on, 40 actions are enough for the count to be within 10 to 19. The test
    // checks the range and not the exact phase.
    for (int i = 0; i < 40; ++i) f->Action(&Context);
    EXPECT_GE(f->BlinkCount(), 10);
    EXPECT_LE(f->BlinkCount(), 19);
}

TEST_F(Textfield, InactiveOrHiddenFieldsLoseTheFocus)
{
    TXQObjTextfield* f = Field();
    EXPECT_EQ(Scene.FocusedObj(), f);
    f->SetActive(false);
    EXPECT_EQ(Scene.FocusedObj(), nullptr);
    f->SetActive(true);
    // The focus is asked for again so that hiding the field is tested by itself, on a field that
    // has it.
    f->SetFocus();
    f->SetVisible(false);
    EXPECT_EQ(Scene.FocusedObj(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Answer check

struct TEqualRow {
    // One row of the answer table: the typed text, the stored answer, the three settings and the
    // expected result, 1 for equal and 0 for not.
    const char* Typed;    // UTF-8
    const char* Expected; // UTF-8
    bool Case, Signs, English;
    int Equal;
};

TEST_F(Textfield, EqualComparesTheTypedTextWithTheAnswer)
{
    // Without English the backslash is plain text: «a» does not match «a\b», but the whole «a\b»
    // does. With English it separates accepted answers, and short forms match their long ones,
    // also with the curved apostrophe of the \xE2\x80\x99 row. An empty text is wrong even against
    // an empty answer. Ignoring case does not reach accented letters, so «mèo» differs from «MÈO».
    const TEqualRow rows[] = {
        {"", "cat", false, true, false, 0},
        {"", "", false, true, false, 0},
        {"cat.", "CAT", false, true, false, 1},
        {"mèo", "MÈO", false, true, false, 0},
        {"mèo", "mèo", false, true, false, 1},
        {"Con mèo!", "con mèo", false, true, false, 1},
        {"a\\b", "a\\b", false, true, false, 1},
        {"a", "a\\b", false, true, false, 0},
        // Signs are ignored on both sides: signs alone equal an empty answer or other signs.
        {"?!", "", false, true, false, 1},
        {"?", "!", false, true, false, 1},
        {"?!", "", false, false, false, 0},
        {"Cat", "cat", true, false, false, 0},
        {"cat.", "cat", true, false, false, 0},
        {"cat", "cat", true, false, false, 1},
        {"i'm FINE!", "I am fine\\I'm fine", false, true, true, 1},
        {"I am fine", "I am fine\\I'm fine", false, true, true, 1},
        {"I\xE2\x80\x99m fine.", "I am fine\\I'm fine", false, true, true, 1},
        {"I fine", "I am fine\\I'm fine", false, true, true, 0},
        {"Hello,world.", "Hello world", false, true, true, 1},
        {"Hello world?", "Hello world", false, true, true, 1},
        {"it's john 's", "It is John's", true, true, true, 1},
        // Upper-cased before it is normalised, the detached 'S no longer joins its word.
        {"it's john 's", "It is John's", false, true, true, 0},
        {"anything", "", false, true, true, 0},
    };
    for (const TEqualRow& r : rows) {
        // 800 is wide enough for the typed sentences, so a result of 0 comes from the comparison
        // and not from a cut text. A new field for each row keeps the settings apart.
        TXQObjTextfield* f = Field(800, 30);
        f->SetInfo(QString::fromUtf8(r.Expected));
        f->SetCaseSensitive(r.Case);
        f->SetIgnoreSigns(r.Signs);
        f->SetEnglish(r.English);
        f->SetText(QString::fromUtf8(r.Typed));
        EXPECT_EQ(ReadNumber(f, pnEqual), r.Equal) << r.Typed << " / " << r.Expected;
    }
}

} // namespace
} // namespace pimoli::test
