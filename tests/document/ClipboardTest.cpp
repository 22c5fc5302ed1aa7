// Clipboard fragments: their layout, pasting into the same and other documents (format mapping),
// plain text, the system clipboard, and hostile or truncated fragments.
#include "PackedValue.h"
#include "DocFileFixture.h"
#include "DocFixture.h"

#include "canvas/EQText.h"
#include "document/model/FEClipboard.h"
#include "document/model/FEObjEquation.h"
#include "document/model/FEObjPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pimoli {
namespace {

using test::Data;
using test::DocOf;
using test::HeaderOf;
using test::StateOf;

// Stores both ends exactly as given, without ordering them, so a test can describe a backwards
// selection by passing the larger position first.
void Select(TEditorInfo& Info, uint32_t A, uint32_t B)
{
    Info.eiSelecting = true;
    Info.eiSelStart = A;
    Info.eiSelEnd = B;
}

// Moves the caret to At and inserts there. The result is the number of text units inserted, CR and
// LF counting as one each, or 0 when the fragment is refused.
uint32_t Paste(TEditorInfo& Info, const QByteArray& Fragment, uint32_t At)
{
    Info.eiIndex = At;
    return InsertDataFrom(Info, Data(Fragment), size_t(Fragment.size()));
}

TEST(ClipboardFragment, Layout)
{
    // The text is a, b, CR, LF, c, d, e: seven units with one format byte each. For a break, CR
    // holds the paragraph format and LF the alignment, so <p0:2> gives 0 and 2. The d carries 129,
    // which is font 1 with the high bit set as a mark.
    auto info = DocOf(u"<f0>ab<p0:2>c<f129>d<f0>e<e0:0>"_s);
    test::AddBold(*info);
    const QByteArray f = GetClipboardFragment(*info, 1, 4); // "b", CR, LF, "c"
    const TDocumentHeader h = HeaderOf(f);
    EXPECT_EQ(test::Val(h.Identifier), 0x0701);
    // Four units of two bytes and a closing NUL unit make 10. The stored size next to it counts
    // format bytes, one for each unit without the NUL.
    EXPECT_EQ(test::Val(h.TextSize), 10u);
    EXPECT_EQ(test::Val(h.StoredTextSize), 4u);
    EXPECT_EQ(test::Val(h.FontCount), 2);
    EXPECT_EQ(test::Val(h.ParaCount), 1);
    // The header takes 23 bytes, a font 84 and a paragraph format 722, so the text starts at 913
    // and the whole fragment is 927 bytes. Both fonts are counted although the copied range uses
    // font 0 alone.
    EXPECT_EQ(test::Val(h.TextOffset), 23u + 2 * 84 + 722);
    EXPECT_EQ(test::Val(h.ObjectCount), 0u);
    EXPECT_EQ(test::Val(h.HasLinks), 0);
    ASSERT_EQ(f.size(), qsizetype(h.TextOffset + 10 + 4));
    EXPECT_EQ(f.mid(h.TextOffset, 10), QByteArray("b\0\r\0\n\0c\0\0\0", 10));
    EXPECT_EQ(f.right(4), QByteArray::fromHex("00000200"));
    // Marks travel unchanged.
    EXPECT_EQ(GetClipboardFragment(*info, 5, 1).right(1), QByteArray::fromHex("81"));
    // Nothing for an empty range or one outside the text.
    EXPECT_TRUE(GetClipboardFragment(*info, 2, 0).isEmpty());
    EXPECT_TRUE(GetClipboardFragment(*info, 50, 3).isEmpty());
}

TEST(ClipboardFragment, PasteIntoTheSameDocumentKeepsIndexes)
{
    auto info = DocOf(u"<f0>ab<f1>cd<p1:1>e<e0:0>"_s);
    test::AddBold(*info);
    test::AddIndented(*info);
    const QByteArray f = GetClipboardFragment(*info, 1, 5); // b c d CR LF
    EXPECT_EQ(Paste(*info, f, 0), 5u);
    EXPECT_EQ(GetMarkupText(*info->eiBuffers), u"<f0>b<f1>cd<p1:1><f0>ab<f1>cd<p1:1>e<f0><e0:0>"_s);
    // Neither table grows, because the formats in the fragment equal entries the document already
    // has and are matched to them.
    EXPECT_EQ(info->eiFonts->Count(), 2);
    EXPECT_EQ(info->eiParas->Count(), 2);
    EXPECT_EQ(info->eiIndex, 0u); // the caret stays
}

TEST(ClipboardFragment, PasteIntoAnotherDocumentMapsFormats)
{
    auto source = DocOf(u"<f2>bold<f130>er<p1:0>x<e0:0>"_s);
    TCharFormat big = source->GetDefaultCharFormat();
    big.ftHeight = 40;
    // This entry pushes bold to index 2, so source and target indexes differ and a font byte
    // copied without mapping would show.
    source->eiFonts->AddFontFormat(&big); // 1, unused
    test::AddBold(*source);               // 2
    test::AddIndented(*source);
    const QByteArray f = GetClipboardFragment(*source, 0, 8);

    // The brackets use font 0, so that entry is taken and bold needs a new one. Source bytes 2 and
    // 130 (2 plus the mark bit 128) both become 1.
    auto target = DocOf(u"<f0>[]<e0:0>"_s);
    EXPECT_EQ(Paste(*target, f, 1), 8u);
    // Bold becomes the target's font 1, the mark is dropped, the paragraph format is added.
    EXPECT_EQ(GetMarkupText(*target->eiBuffers), u"<f0>[<f1>bolder<p1:0><f0>]<e0:0>"_s);
    // The count is the default font plus bold: the 40-high font, which no pasted unit uses, is not
    // added.
    EXPECT_EQ(target->eiFonts->Count(), 2);
    EXPECT_EQ(target->eiParas->Count(), 2);
    TCharFormat pasted{};
    target->eiFonts->GetFormatItem(1)->GetAttr(&pasted);
    EXPECT_EQ(test::Val(pasted.ftAttr), faBold);
}

TEST(ClipboardFragment, UnmappedBytesWithoutTables)
{
    auto source = DocOf(u"<f5>ab<p3:1><e0:0>"_s);
    QByteArray f = GetClipboardFragment(*source, 0, 4);
    // The same fragment without its tables: bytes stay as they were.
    TDocumentHeader h = HeaderOf(f);
    const qsizetype tables = qsizetype(h.TextOffset) - 23;
    h.FontCount = 0;
    h.ParaCount = 0;
    // The text offset keeps its old value, which now lies past the end of the shortened fragment.
    // The paste can succeed only if the text is located from the two counts.
    test::PutHeader(f, h);
    f.remove(23, tables);
    auto target = test::NewDoc();
    EXPECT_EQ(Paste(*target, f, 0), 4u);
    EXPECT_EQ(StateOf(*target->eiBuffers).Format, (std::vector<uint8_t>{5, 5, 3, 1, 0, 0}));
}

TEST(ClipboardFragment, HostileFragmentsChangeNothing)
{
    auto source = DocOf(u"<f1>abc<p0:0>d<e0:0>"_s);
    test::AddBold(*source);
    const QByteArray good = GetClipboardFragment(*source, 0, 6);
    // Builds a damaged fragment from a copy of the good one. Writing the header detaches the copy,
    // so the good fragment stays intact for the next case.
    auto header = [&](auto Change) {
        QByteArray b = good;
        TDocumentHeader h = HeaderOf(b);
        Change(h);
        test::PutHeader(b, h);
        return b;
    };
    // The good fragment has a text size of 14, 6 format bytes and its text at 913, 933 bytes in
    // all. In 32 bits, 913 + 0xFFFFFFFE would wrap to 911, which looks like a position inside it.
    // Likewise 0x10001 cut to 16 bits would look like one object.
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"template identifier", header([](TDocumentHeader& h) { h.Identifier = 0x0703; })},
        {"old identifier", header([](TDocumentHeader& h) { h.Identifier = 0x0601; })},
        {"huge text size", header([](TDocumentHeader& h) { h.TextSize = 0xFFFFFFFE; })},
        {"text size of no units", header([](TDocumentHeader& h) { h.TextSize = 1; })},
        {"format count disagrees", header([](TDocumentHeader& h) { h.StoredTextSize = 7; })},
        {"huge font count", header([](TDocumentHeader& h) { h.FontCount = 0xFFFF; })},
        {"huge paragraph count", header([](TDocumentHeader& h) { h.ParaCount = 0xFFFF; })},
        {"objects that are not there", header([](TDocumentHeader& h) { h.ObjectCount = 2; })},
        {"object count past 16 bits", header([](TDocumentHeader& h) { h.ObjectCount = 0x10001; })},
    };
    for (const Case& c : cases) {
        auto target = DocOf(u"<f0>kept<e0:0>"_s);
        const QByteArray before = GetData(*target);
        EXPECT_EQ(Paste(*target, c.bytes, 2), 0u) << c.name;
        EXPECT_EQ(GetData(*target), before) << c.name;
    }
    auto target = DocOf(u"<f0>kept<e0:0>"_s);
    const QByteArray before = GetData(*target);
    // One target serves every length, since a refused paste must leave nothing behind. The
    // assertions stop at the first bad length instead of reporting hundreds of later ones.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const QByteArray cut = good.left(n);
        ASSERT_EQ(Paste(*target, cut, 1), 0u) << n;
        ASSERT_EQ(GetData(*target), before) << n;
    }
    EXPECT_EQ(InsertDataFrom(*target, nullptr, 100), 0u);
    EXPECT_EQ(Paste(*target, good, 99), 0u); // a caret past the text
    EXPECT_EQ(GetData(*target), before);
}

TEST(ClipboardFragment, NulInsidePastedTextBecomesASpace)
{
    auto source = DocOf(u"<f0>abc<e0:0>"_s);
    QByteArray f = GetClipboardFragment(*source, 0, 3);
    const qsizetype text = qsizetype(HeaderOf(f).TextOffset);
    // Offset 2 is the low byte of b. Its high byte is already zero, so clearing this one makes the
    // whole unit NUL.
    f[text + 2] = 0; // the middle unit becomes NUL
    auto target = DocOf(u"<f0>xy<e0:0>"_s);
    EXPECT_EQ(Paste(*target, f, 1), 3u);
    EXPECT_EQ(test::TextOf(*target->eiBuffers), u"xa cy"_s);
}

TEST(ClipboardPlainText, TakesTheFontAtTheCaret)
{
    auto info = DocOf(u"<f0>see <f1>bold<e0:0>"_s);
    test::AddBold(*info);
    QMimeData data;
    data.setText(u"new\r\n"_s);
    // The caret stands between the space in font 0 and the b in font 1. The new text is expected
    // in font 1, that of the character after the caret.
    info->eiIndex = 4;
    EXPECT_EQ(PasteFromMimeData(*info, &data), 5u);
    EXPECT_EQ(GetMarkupText(*info->eiBuffers), u"<f0>see <f1>new<p0:0>bold<f0><e0:0>"_s);

    QMimeData empty;
    EXPECT_EQ(PasteFromMimeData(*info, &empty), 0u);
    EXPECT_EQ(PasteFromMimeData(*info, nullptr), 0u);
}

TEST(ClipboardPlainText, FragmentIsPreferred)
{
    auto source = DocOf(u"<f1>x<e0:0>"_s);
    test::AddBold(*source);
    // The start is past the end on purpose: a selection made backwards must copy the same x.
    Select(*source, 1, 0);
    std::unique_ptr<QMimeData> data(CreateClipboardData(*source));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), u"x"_s);
    EXPECT_TRUE(data->hasFormat(ClipboardFormatName));
    // Font 0 of an empty document is used by no other text, so it takes the pasted format.
    auto target = test::NewDoc();
    // The data offers both forms. Plain text carries no font, so the bold found in the target's
    // table below can have come only from the fragment.
    EXPECT_EQ(PasteFromMimeData(*target, data.get()), 1u);
    EXPECT_EQ(GetMarkupText(*target->eiBuffers), u"<f0>x<e0:0>"_s);
    TCharFormat font0{};
    target->eiFonts->GetFormatItem(0)->GetAttr(&font0);
    EXPECT_EQ(test::Val(font0.ftAttr), faBold);
}

TEST(SystemClipboard, CopyAndPaste)
{
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_TRUE(cb);
    cb->setText(u"before"_s);
    auto info = DocOf(u"<f0>ab<p0:0>cd<e0:0>"_s);
    CopyToClipboard(*info); // no selection: the clipboard is left alone
    EXPECT_EQ(cb->text(), u"before"_s);

    // Positions 5 and 1 cover units 1 to 4: b, CR, LF and c.
    Select(*info, 5, 1);
    CopyToClipboard(*info);
    EXPECT_EQ(cb->text(), u"b\r\nc"_s);
    EXPECT_TRUE(CanPaste());
    info->eiIndex = 0;
    // The selection is still set, yet the paste goes in at the caret and the selected text is
    // kept.
    EXPECT_EQ(PasteFromClipboard(*info), 4u);
    EXPECT_EQ(test::TextOf(*info->eiBuffers), u"b\r\ncab\r\ncd"_s);
}

// A picture or an equation copied on its own leaves the clipboard as it was: the document's
// copy of a selection is what carries objects.
TEST(SystemClipboard, PicturesAndEquationsAloneAreNotCopied)
{
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_TRUE(cb);
    TEditorInfo info(nullptr, QRectF(0, 0, 400, 300));
    QImage bm(12, 9, QImage::Format_ARGB32_Premultiplied);
    bm.fill(Qt::red);
    auto picture = TImageObj::CreateFromBitmap(&info, 1, nullptr, bm);
    auto eq = std::make_unique<TEquation>();
    eq->Add(std::make_unique<TEQSimpleExpression>(u"x+1"_s));
    TFEEquationObj equation(&info, 2, std::move(eq), QFont(u"DejaVu Sans"_s));
    // Each copy runs against freshly set text, so a change made by the first cannot hide one made
    // by the second.
    const std::function<void()> copies[] = {[&] { picture->CopyToClipboard(); },
                                            [&] { equation.CopyToClipboard(); }};
    for (const auto& copy : copies) {
        cb->setText(u"before"_s);
        copy();
        EXPECT_EQ(cb->text(), u"before"_s);
        EXPECT_TRUE(cb->image().isNull());
        const QMimeData* m = cb->mimeData();
        ASSERT_TRUE(m);
        // An exact match of the format list also rules out an extra private format added beside
        // the old text.
        EXPECT_EQ(m->formats(), QStringList{u"text/plain"_s});
    }
}

} // namespace
} // namespace pimoli
