// Serial forms of the fraction, decoration, root, operator, fence and min/max elements: each
// element's stream, buffer and text form byte for byte, the rules by which the readers restore
// fields through their setters, and hostile or truncated input.
#include "EquationTestUtil.h"

#include "canvas/EQDecorated.h"
#include "canvas/EQFence.h"
#include "canvas/EQFraction.h"
#include "canvas/EQMinMax.h"
#include "canvas/EQOperator.h"
#include "canvas/EQRoot.h"

#include <gtest/gtest.h>
#include <functional>

using namespace pimoli;
using test::TFormBytes;

namespace {

// The form picks two things in the expected bytes: the last field of each element frame and the
// way a string is written. All other fields are the same in both.
enum class Form { Stream, Buffer };

// Expected bytes of a one-element row, built field by field.
class TExpect {
public:
    // The form is fixed for the builder's whole life, so one chain of calls can't mix the two
    // layouts.
    explicit TExpect(Form f) : F(f) {}
    // Row of one element: count 1, the code and the element frame (colours 0).
    TExpect& Element(int32_t code, int rows)
    {
        // Row count, element code, frame and number of child rows must come in this order. The
        // caller then adds the child rows themselves, followed by the element's own fields.
        B.I32(1).I32(code);
        return Frame().Rows(rows);
    }
    TExpect& Frame()
    {
        // Two colours of 0 come first. The third field is 0 in the stream form and the version
        // marker in the buffer form, which is why a single byte array can't serve as the
        // expectation for both.
        B.I32(0).I32(0);
        if (F == Form::Stream) B.I32(0);
        else B.I32(EquationVersionMarker);
        return *this;
    }
    TExpect& Rows(int n)
    {
        // A negative n writes no count at all, while 0 writes a count of zero.
        if (n >= 0) B.I32(n);
        return *this;
    }
    TExpect& EmptyRow()
    {
        // A row has no frame of its own: an empty one is just its element count, 0.
        B.I32(0);
        return *this;
    }
    // A row holding one text run.
    TExpect& TextRow(const QString& s)
    {
        // A text run has no child rows, so its string follows the frame directly with no row count
        // between them. Using Element() here would add four bytes that the form doesn't have.
        B.I32(1).I32(eqSimpleExpression);
        Frame();
        if (F == Form::Stream) B.StreamStr(s);
        else B.BufferStr(s);
        return *this;
    }
    TExpect& I32(int32_t v)
    {
        B.I32(v);
        return *this;
    }
    TExpect& U8(uint8_t v)
    {
        B.U8(v);
        return *this;
    }
    QByteArray Bytes() const { return B.Bytes(); }

private:
    Form F;
    TFormBytes B;
};

// Text form of a row holding one text run of one character.
#define TEXT_ROW(ch) "0011" "0011" "0010" "0010" "001" ch
// A number in the text form is three digits of length and then its characters: 0 is "0010", 17 is
// "00217" and -1 is "002-1". An empty row is therefore a count of 0. The text frame holds the two
// colours only, with no third field as in the binary forms.
#define EMPTY_ROW "0010"

// Ownership moves to the row and the typed pointer stays usable for further setup. The cast holds
// because Add hands back the element it was given.
template <class T> T* Put(TEquation& row, std::unique_ptr<T> e)
{
    return static_cast<T*>(row.Add(std::move(e)));
}

// One element with its three expected forms. The element and the bytes come from functions, so
// each test gets a fresh element, and the bytes are built for the form it asks for.
struct TCase {
    const char* name;
    std::function<std::unique_ptr<TEquationItem>()> make;
    std::function<QByteArray(Form)> bytes;
    const char* text;
    // The fraction holds two one-run strings, so its value is 4; an element with empty rows only
    // has 0.
    int spare; // two bytes per string that GetObjectSize counts beyond the buffer form
};

const TCase Cases[] = {
    {"fraction",
     [] { return std::make_unique<TEQFraction>(test::Text("a"), test::Text("b")); },
     [](Form f) { return TExpect(f).Element(eqFraction, 2).TextRow("a").TextRow("b").Bytes(); },
     "0011" "0012" "0010" "0010" "0012" TEXT_ROW("a") TEXT_ROW("b"), 4},
    {"mixed number",
     [] {
         // The rows are stored in a fixed order, not in the order of these calls: the number goes
         // to the third row and the denominator to the second, while the first stays empty.
         auto e = std::make_unique<TEQFractionEx>();
         e->AddNumber(test::Text("1"));
         e->AddDenomerator(test::Text("2"));
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqFractionEx, 3).EmptyRow().TextRow("2").TextRow("1").Bytes(); },
     "0011" "00217" "0010" "0010" "0013" EMPTY_ROW TEXT_ROW("2") TEXT_ROW("1"), 4},
    {"arrow",
     [] {
         // The text style is written before the arrow style, so the form ends in 0 and then 3.
         auto e = std::make_unique<TEQArrow>();
         e->AddNumerator(test::Text("t"));
         e->SetTextStyle(0);
         e->SetArrowStyle(3);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqArrow, 2).TextRow("t").EmptyRow().I32(0).I32(3).Bytes(); },
     "0011" "00224" "0010" "0010" "0012" TEXT_ROW("t") EMPTY_ROW "0010" "0013", 2},
    {"arrow with bar",
     [] {
         // No text style is set here, so the 1 expected ahead of the arrow style 2 is the
         // element's initial value.
         auto e = std::make_unique<TEQArrowEx>();
         e->SetArrowStyle(2);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqArrowEx, 2).EmptyRow().EmptyRow().I32(1).I32(2).Bytes(); },
     "0011" "00245" "0010" "0010" "0012" EMPTY_ROW EMPTY_ROW "0011" "0012", 0},
    {"horizontal brace",
     [] {
         auto e = std::make_unique<TEQHorzBracket>();
         e->SetTextStyle(3);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqHorzBracket, 2).EmptyRow().EmptyRow().I32(3).Bytes(); },
     "0011" "00236" "0010" "0010" "0012" EMPTY_ROW EMPTY_ROW "0013", 0},
    {"frame (its style is not in the text form)",
     [] {
         // The binary forms end in the style 1, but the text form stops after the row. Reading
         // that text back can't bring the style along.
         auto e = std::make_unique<TEQSimpleRect>();
         e->Add(test::Text("r"));
         e->SetStyle(1);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqSimpleRect, 1).TextRow("r").I32(1).Bytes(); },
     "0011" "00244" "0010" "0010" "0011" TEXT_ROW("r"), 2},
    {"vector",
     [] {
         // The style takes four bytes and the flag after it only one. The text form writes both as
         // plain numbers, "0012" and "0011".
         auto e = std::make_unique<TEQSimpleVectorEx>();
         e->Add(test::Text("v"));
         e->SetStyle(2);
         e->SetSuper(1);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqSimpleVectorEx, 2).TextRow("v").EmptyRow().I32(2).U8(1).Bytes(); },
     "0011" "00239" "0010" "0010" "0012" TEXT_ROW("v") EMPTY_ROW "0012" "0011", 2},
    {"angle mark",
     [] { return std::make_unique<TEQSimpleAngleEx>(); },
     [](Form f) { return TExpect(f).Element(eqSimpleAngleEx, 1).EmptyRow().Bytes(); },
     "0011" "00243" "0010" "0010" "0011" EMPTY_ROW, 0},
    {"arc",
     [] {
         auto e = std::make_unique<TEQSimpleArcEx>();
         e->SetStyle(1);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqSimpleArcEx, 1).EmptyRow().I32(1).Bytes(); },
     "0011" "00247" "0010" "0010" "0011" EMPTY_ROW "0011", 0},
    {"bars",
     [] {
         // Add1 fills the second row, so the expected form has an empty row ahead of the "2".
         auto e = std::make_unique<TEQSimpleValueEx>();
         e->SetStyle(2);
         e->Add1(test::Text("2"));
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqSimpleValueEx, 2).EmptyRow().TextRow("2").I32(2).U8(0).Bytes(); },
     "0011" "00238" "0010" "0010" "0012" EMPTY_ROW TEXT_ROW("2") "0012" "0010", 2},
    {"square root",
     [] {
         auto e = std::make_unique<TEQSquareRoot>();
         e->Add(test::Text("x"));
         e->AddExponent(test::Text("3"));
         e->SetStyle(1);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqSquareRoot, 2).TextRow("x").TextRow("3").I32(1).Bytes(); },
     "0011" "0013" "0010" "0010" "0012" TEXT_ROW("x") TEXT_ROW("3") "0011", 4},
    {"summation",
     [] {
         // The character code and both flags are single bytes. The second flag is left alone and
         // is expected as 0.
         auto e = std::make_unique<TEQTripleExpression>();
         e->SetCharCode(229);
         e->SetHasSuper(true);
         return e;
     },
     [](Form f) {
         return TExpect(f).Element(eqTripleExpression, 3).EmptyRow().EmptyRow().EmptyRow().U8(229).U8(1).U8(0).Bytes();
     },
     "0011" "00218" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "003229" "0011" "0010", 0},
    {"integral",
     [] {
         // Only the style is set, yet both flags are expected as 1: they follow from the style.
         // The code 242 is the element's initial one.
         auto e = std::make_unique<TEQIntegral>();
         e->SetStyle(1);
         return e;
     },
     [](Form f) {
         return TExpect(f).Element(eqIntegral, 3).EmptyRow().EmptyRow().EmptyRow().U8(242).U8(1).U8(1).I32(1).Bytes();
     },
     "0011" "0014" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "003242" "0011" "0011" "0011", 0},
    {"triple integral (its flags twice)",
     [] {
         // The form holds code, two flags, style, the same two flags again and the level count.
         // The repeated pair matters to the reader, which keeps the second one.
         auto e = std::make_unique<TEQMultiIntegral>();
         e->SetLevelCount(3);
         e->SetHasSuper(true);
         return e;
     },
     [](Form f) {
         return TExpect(f)
             .Element(eqMultiIntegral, 3)
             .EmptyRow()
             .EmptyRow()
             .EmptyRow()
             .U8(242).U8(1).U8(0).I32(0).U8(1).U8(0).I32(3)
             .Bytes();
     },
     "0011" "00232" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "003242" "0011" "0010" "0010" "0011" "0010"
     "0013",
     0},
    {"evaluation bar",
     [] {
         auto e = std::make_unique<TEQRightIntegral>();
         e->SetHasSuper(true);
        e->SetHasSub(true);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqRightIntegral, 3).EmptyRow().EmptyRow().EmptyRow().U8(1).U8(1).Bytes(); },
     "0011" "00227" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "0011" "0011", 0},
    {"fence",
     [] {
         // Turning the first flag off leaves the second at its initial true, hence the bytes 3, 0,
         // 1.
         auto e = std::make_unique<TEQFence>();
         e->SetFenceStyle(3);
         e->SetHasSuper(false);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqFence, 3).EmptyRow().EmptyRow().EmptyRow().U8(3).U8(0).U8(1).Bytes(); },
     "0011" "00211" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "0013" "0010" "0011", 0},
    {"absolute bars",
     [] {
         // The flags come before the class number here, unlike the fence, which starts with its
         // style.
         auto e = std::make_unique<TEQAbsolute>();
         e->SetNumClass(2);
         e->SetHasSuper(true);
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqAbsolute, 3).EmptyRow().EmptyRow().EmptyRow().U8(1).U8(0).U8(2).Bytes(); },
     "0011" "00212" "0010" "0010" "0013" EMPTY_ROW EMPTY_ROW EMPTY_ROW "0011" "0010" "0012", 0},
    {"min/max",
     [] {
         auto e = std::make_unique<TEQMinMax>();
         e->Add(test::Text("m"));
         e->SetHasSub(true);
         e->Alignment = 2;
         return e;
     },
     [](Form f) { return TExpect(f).Element(eqMinMax, 3).TextRow("m").EmptyRow().EmptyRow().U8(0).U8(1).U8(2).Bytes(); },
     "0011" "00235" "0010" "0010" "0013" TEXT_ROW("m") EMPTY_ROW EMPTY_ROW "0010" "0011" "0012", 2},
};

TEST(EquationElementForms, EachElementIsWrittenByteForByte)
{
    // Each case gets its own row, so a wrong length in one element can't shift the bytes of the
    // next. Hex strings make a mismatch readable in the test output.
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.name);
        TEquation eq;
        eq.Add(c.make());
        EXPECT_EQ(test::StreamForm(eq).toHex(), c.bytes(Form::Stream).toHex());
        const QByteArray buffer = test::RowBufferForm(eq);
        EXPECT_EQ(buffer.toHex(), c.bytes(Form::Buffer).toHex());
        EXPECT_EQ(test::TextForm(eq), QString::fromLatin1(c.text));
        EXPECT_EQ(eq.GetObjectSize(), uint32_t(buffer.size() + c.spare));
    }
}

TEST(EquationElementForms, EachElementReadsBackToTheSameForm)
{
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stream = c.bytes(Form::Stream);
        const QByteArray buffer = c.bytes(Form::Buffer);
        const QString text = QString::fromLatin1(c.text);

        // The expected bytes are the input here, not bytes just written by the program, so a
        // writer and a reader that are wrong in the same way can't hide each other. The empty
        // callback adds no further check.
        test::ExpectFormsReadBack(stream, buffer, text, [](const TEquation&) {});
    }
}

TEST(EquationElementForms, OlderCodesOfVectorAndArcAreWrittenUnderTheNewOnes)
{
    for (auto [oldCode, newCode, ownBytes] :
         {std::tuple{eqSimpleVectorExOld, eqSimpleVectorEx, 5}, std::tuple{eqSimpleArcExOld, eqSimpleArcEx, 4}}) {
        TExpect in(Form::Stream);
        // The rest of the input must match the element that the old code stands for: two rows, a
        // style and a flag byte for the vector, one row and a style for the arc.
        in.Element(oldCode, newCode == eqSimpleVectorEx ? 2 : 1).EmptyRow();
        if (newCode == eqSimpleVectorEx) in.EmptyRow().I32(1).U8(0);
        else in.I32(0);
        TEquation eq;
        ASSERT_TRUE(test::ReadStream(eq, in.Bytes()));
        ASSERT_EQ(eq.Count(), 1);
        EXPECT_EQ(eq.GetItem(0)->ItemStyle(), newCode);
        QByteArray out = test::StreamForm(eq);
        // Bytes 0 to 3 hold the row's count, so the element code starts at offset 4. The equal
        // size below shows that nothing was added or dropped with the change of code.
        EXPECT_EQ(out.mid(4, 4), TFormBytes().I32(newCode).Bytes());
        EXPECT_EQ(out.size(), in.Bytes().size());
        (void)ownBytes;
    }
}

// Fields that the readers pass through setters or rules of their own.
TEST(EquationElementForms, ReadersRestoreFieldsByTheirRules)
{
    // A failed import is reported with its text, but the row is still returned. ASSERT_TRUE can't
    // be used here, since it returns without a value and this lambda has to return one.
    auto importOne = [](const QString& text) {
        auto eq = std::make_unique<TEquation>();
        int index = 0;
        EXPECT_TRUE(eq->ImportFrom(text, index)) << text.toStdString();
        return eq;
    };
    const QString rows3 = EMPTY_ROW EMPTY_ROW EMPTY_ROW;

    // A plain integral's limits follow its style, whatever flags it stores.
    auto integral = importOne("0011" "0014" "0010" "0010" "0013" + rows3 + "003242" "0011" "0011" "0010");
    // The text ends in the flags 1 and 1 and the style 0. Both flags read as false, so the style
    // has the last word.
    auto* in = static_cast<TEQIntegral*>(integral->GetItem(0));
    EXPECT_FALSE(in->HasSuper());
    EXPECT_FALSE(in->HasSub());
    EXPECT_EQ(in->CharID(), 139);

    // A multiple integral keeps the second pair of flags (text: true when not 0).
    auto multi = importOne("0011" "00232" "0010" "0010" "0013" + rows3 +
                           "003242" "0010" "0011" "0011" "002-1" "0010" "0010");
    // The pairs contradict each other on purpose: the first is 0 and 1, the second -1 and 0. The
    // result, true and false, can come only from the second pair, and the style 1 between them
    // doesn't override it.
    auto* mi = static_cast<TEQMultiIntegral*>(multi->GetItem(0));
    EXPECT_TRUE(mi->HasSuper());
    EXPECT_FALSE(mi->HasSub());
    EXPECT_EQ(mi->LevelCount(), 0); // stored as read

    // Operator flags of the text form are true only above 0; the operator's glyph follows its code.
    auto sum = importOne("0011" "00218" "0010" "0010" "0013" + rows3 + "003213" "002-1" "0012");
    // The stored flags are -1 and 2. Under a rule of "not 0" both would be true; here only the 2
    // is.
    auto* ts = static_cast<TEQTripleExpression*>(sum->GetItem(0));
    EXPECT_FALSE(ts->HasSuper());
    EXPECT_TRUE(ts->HasSub());
    EXPECT_EQ(ts->CharID(), 138);

    // Fence: the delimiters follow the style; flags true above 0.
    struct {
        // Styles 1 to 5 each have their own pair of delimiters. Styles 0 and 6, just outside that
        // range, share the pair 225 and 241.
        int style;
        uint8_t l, r;
    } const fences[] = {{1, 40, 41}, {2, 91, 93}, {3, 123, 125}, {4, 91, 41}, {5, 40, 93}, {0, 225, 241}, {6, 225, 241}};
    for (auto f : fences) {
        // The length prefix 001 fits because each style in the table has one digit; a style of 10
        // would need 002. The flags that follow are -1, read as false, and 1, read as true.
        auto eq = importOne("0011" "00211" "0010" "0010" "0013" + rows3 + QStringLiteral("001%1").arg(f.style) +
                            "002-1" "0011");
        auto* fe = static_cast<TEQFence*>(eq->GetItem(0));
        EXPECT_EQ(fe->LCharCode(), f.l) << f.style;
        EXPECT_EQ(fe->RCharCode(), f.r) << f.style;
        EXPECT_FALSE(fe->HasSuper());
        EXPECT_TRUE(fe->HasSub());
    }

    // Absolute bars: a stored 0 reads as 1; flags true when not 0.
    auto abs = importOne("0011" "00212" "0010" "0010" "0013" + rows3 + "002-1" "0010" "0010");
    auto* ab = static_cast<TEQAbsolute*>(abs->GetItem(0));
    EXPECT_TRUE(ab->HasSuper());
    EXPECT_FALSE(ab->HasSub());
    EXPECT_EQ(ab->NumClass(), 1);
    // The stream form obeys the same rules: the flag byte 7 is true because it isn't 0, and the
    // class number 0 becomes 1.
    TEquation absBin;
    ASSERT_TRUE(test::ReadStream(absBin, TExpect(Form::Stream).Element(eqAbsolute, 3).EmptyRow().EmptyRow().EmptyRow()
                                             .U8(0).U8(7).U8(0).Bytes()));
    EXPECT_EQ(static_cast<TEQAbsolute*>(absBin.GetItem(0))->NumClass(), 1);
    EXPECT_TRUE(static_cast<TEQAbsolute*>(absBin.GetItem(0))->HasSub());

    // The frame's style is not carried by the text form.
    auto rect = importOne("0011" "00244" "0010" "0010" "0011" EMPTY_ROW);
    EXPECT_EQ(static_cast<TEQSimpleRect*>(rect->GetItem(0))->Style(), 0);
}

TEST(EquationElementForms, ChildRowsAreCreatedAtInitAndKeptWhenTheFormCountsFewer)
{
    // A root whose form carries only the radicand still has its index row.
    TEquation eq;
    ASSERT_TRUE(test::ReadStream(eq, TExpect(Form::Stream).Element(eqSquareRoot, 1).TextRow("x").I32(0).Bytes()));
    ASSERT_EQ(eq.Count(), 1);
    // GetItem on an element gives a child row, and on a row it gives an element. Two rows exist
    // although the form counted one, and the first holds the single text run.
    EXPECT_EQ(eq.GetItem(0)->Count(), 2);
    EXPECT_EQ(eq.GetItem(0)->GetItem(0)->Count(), 1);
}

// ---- hostile input ----

std::unique_ptr<TEquation> AllElements()
{
    auto eq = std::make_unique<TEquation>();
    for (const TCase& c : Cases) eq->Add(c.make());
    return eq;
}

TEST(EquationElementHostile, EveryTruncatedFormStopsAtItsEnd)
{
    auto full = AllElements();
    const int n = full->Count();
    const QByteArray stream = test::StreamForm(*full);
    // Each length short of the whole is tried, from no bytes at all up to one byte missing. The
    // row's count promises all elements up front, so a shorter form has to be refused, and no more
    // than n elements may be left behind.
    for (qsizetype k = 0; k < stream.size(); ++k) {
        TEquation eq;
        EXPECT_FALSE(test::ReadStream(eq, stream.left(k))) << k;
        EXPECT_LE(eq.Count(), n);
    }
    const QByteArray buffer = test::RowBufferForm(*full);
    for (qsizetype k = 0; k < buffer.size(); ++k) {
        TEquation eq;
        EXPECT_FALSE(test::LoadRowBuffer(eq, buffer.left(k))) << k;
    }
    const QString text = test::TextForm(*full);
    // Losing the last character is enough to fail: "0012" cut to "001" announces one character
    // that isn't there.
    for (qsizetype k = 0; k < text.size(); ++k) {
        TEquation eq;
        int index = 0;
        EXPECT_FALSE(eq.ImportFrom(text.left(k), index)) << k;
    }
    // The uncut form reads in full and writes back unchanged, so the failures above come from the
    // cuts alone.
    TEquation eq;
    ASSERT_TRUE(test::ReadStream(eq, stream));
    EXPECT_EQ(eq.Count(), n);
    EXPECT_EQ(test::StreamForm(eq).toHex(), stream.toHex());
}

// isfinite is false for infinity and for NaN. Right and bottom are sums of position and size, so
// they can overflow even when the stored parts are finite.
bool Finite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom());
}

TEST(EquationElementHostile, ReadRowsOfEveryElementLayOutAndDrawAsTheyRead)
{
    // Every third byte of the stream form flipped in turn: whatever is read is a whole tree (its
    // stream form reads back to the same form), lays out to finite rectangles, and lays out and
    // draws the same again.
    const QByteArray stream = test::StreamForm(*AllElements());
    auto c = test::EquationCanvas();
    // A step of 3 against fields of 4 bytes makes successive flips fall on different bytes of a
    // field: offsets 0, 3, 6, 9 are bytes 0, 3, 2, 1.
    for (qsizetype k = 0; k < stream.size(); k += 3) {
        SCOPED_TRACE(k);
        QByteArray bad = stream;
        // The mask isn't 0, so the byte always changes; a 0 becomes 0xA5.
        bad[k] = char(bad[k] ^ 0xA5);
        TEquation eq;
        // The result is ignored because a flipped byte may or may not stop the reader. What counts
        // is the state of the row afterwards, even after a failed read.
        test::ReadStream(eq, bad);
        const QByteArray written = test::StreamForm(eq);
        TEquation again;
        ASSERT_TRUE(test::ReadStream(again, written));
        EXPECT_EQ(test::StreamForm(again), written);

        test::Layout(eq, *c, QPointF(10, 60));
        std::vector<QRectF> first;
        test::CollectGeometry(eq, first);
        for (const QRectF& r : first) ASSERT_TRUE(Finite(r)) << r.left() << "," << r.top() << " " << r.width();
        const QImage picture = test::Render(eq, *c);
        // The second layout starts from the state that the first layout and the drawing left
        // behind. Equal rectangles and pixels show that none of it leaks into the result.
        test::Layout(eq, *c, QPointF(10, 60));
        std::vector<QRectF> second;
        test::CollectGeometry(eq, second);
        EXPECT_EQ(second, first);
        EXPECT_TRUE(test::Render(eq, *c) == picture);
    }
}

TEST(EquationElementHostile, HugeStoredCountsDrawOnlyWhatMeetsTheDevice)
{
    // Two billion bars and two billion integral signs stored in the forms: drawing fills only the
    // copies that meet the 400 x 200 device.
    TEquation eq;
    auto* bars = Put(eq, std::make_unique<TEQSimpleValueEx>());
    bars->Add(test::Text("v"));
    bars->SetStyle(0x7FFFFFFF);
    Put(eq, std::make_unique<TEQMultiIntegral>())->AddMainExpr(test::Text("x"));
    // The level count of a read multiple integral is stored as read.
    QByteArray s = test::StreamForm(eq);
    // The multiple integral is the last element and its level count the last field of its form, so
    // the final four bytes are that count. Adding another element after it would make this patch
    // hit the wrong field.
    s.replace(s.size() - 4, 4, TFormBytes().I32(0x7FFFFFFF).Bytes());
    TEquation read;
    ASSERT_TRUE(test::ReadStream(read, s));
    ASSERT_EQ(static_cast<TEQMultiIntegral*>(read.GetItem(1))->LevelCount(), 0x7FFFFFFF);
    ASSERT_EQ(static_cast<TEQSimpleValueEx*>(read.GetItem(0))->Style(), 0x7FFFFFFF);
    auto c = test::EquationCanvas();
    test::Layout(read, *c, QPointF(10, 100));
    // The counter runs on across all drawing in the process, so only the difference around this
    // one Render call says anything.
    const uint64_t before = TEquationItem::DevicePathsFilled();
    const QImage img = test::Render(read, *c);
    const uint64_t filled = TEquationItem::DevicePathsFilled() - before;
    EXPECT_GT(filled, 20u); // bars up to the device's top and signs up to its right edge
    EXPECT_LT(filled, 200u);
    // The bars reach the device's top, the signs its right edge.
    const QRectF barsRow = read.GetItem(0)->GetItem(0)->Region();
    EXPECT_GT(test::InkIn(img, QRectF(barsRow.left(), 0, barsRow.width(), 5), c->ScaleFactor(), 0xFF000000), 0);
    // At scale 2 the 400 x 200 device covers 200 x 100 logical units, so this strip is its last 10
    // units on the right.
    EXPECT_GT(test::InkIn(img, QRectF(190, 0, 10, 100), c->ScaleFactor(), 0xFF000000), 0);
}

} // namespace
