// The document block: byte-exact blocks of small documents, round trips, the old form, templates,
// refused identifiers, hostile sizes and truncation at every length.
#include "PackedValue.h"
#include "DocFileFixture.h"
#include "DocFixture.h"

#include "document/model/FELinks.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace pimoli {
namespace {

using test::Data;
using test::DocOf;
using test::HeaderOf;
using test::StateOf;

// Gives the bytes of both tables as a block holds them. The inner call runs first, writes the
// fonts at offset 0 and returns the offset where the paragraph formats go, so the nesting fixes
// the order.
QByteArray Tables(TEditorInfo& Info)
{
    QByteArray out(qsizetype(Info.eiFonts->Size() + Info.eiParas->Size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    Info.eiParas->SaveTo(p, Info.eiFonts->SaveTo(p, 0));
    return out;
}

// Builds the expected header independently of the writer. The text offset comes from the counts
// alone: one format of each kind gives 23 + 84 + 722 = 829, two of each give 1635. It has the same
// value for blocks that leave the tables out.
QByteArray Header(uint16_t Id, uint32_t TextSize, uint32_t Stored, TEditorInfo& Info, uint32_t Objects, uint8_t Links)
{
    TDocumentHeader h;
    h.Identifier = Id;
    h.TextSize = TextSize;
    h.StoredTextSize = Stored;
    h.FontCount = uint16_t(Info.eiFonts->Count());
    h.ParaCount = uint16_t(Info.eiParas->Count());
    h.TextOffset = 23 + 84 * h.FontCount + 722 * h.ParaCount;
    h.ObjectCount = Objects;
    h.HasLinks = Links;
    return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
}

// The closing zero that follows stored markup. The explicit length is needed because a zero byte
// given as a C string would be empty.
QByteArray Zero() { return QByteArray(1, '\0'); }

TEST(DocumentBlock, ByteExactSmallDocuments)
{
    struct Case {
        const char* name;
        QString markup;
        TEditorDocumentType type;
        bool link, extraFormats;
    } cases[] = {
        {"empty", {}, TEditorDocumentType::dtNormal, false, false},
        {"one letter", u"<f0>x<e0:0>"_s, TEditorDocumentType::dtNormal, false, false},
        {"two formats each", u"<f1>Bé<f0> đi<p1:1>học<e0:2>"_s, TEditorDocumentType::dtNormal, false, true},
        {"with a link", u"<f0>see here<e0:0>"_s, TEditorDocumentType::dtNormal, true, false},
        {"uses a template", u"<f0>ab<e0:0>"_s, TEditorDocumentType::dtUseTemplate, true, true},
        {"template", u"<f0>ignored<e0:0>"_s, TEditorDocumentType::dtTemplate, true, true},
    };
    for (const Case& c : cases) {
        auto info = DocOf(c.markup);
        // The extra entries get index 1 in each table, which the markup with <f1> and <p1:1>
        // refers to.
        if (c.extraFormats) {
            test::AddBold(*info);
            test::AddIndented(*info);
        }
        info->eiEditorType = c.type;
        if (c.link) info->eiLinks->SetHyperLinkAt(4, 7, u"target"_s, 2, {});
        // Two bytes for each unit and two for the closing NUL: 4 for the single letter, 2 for an
        // empty document.
        const uint32_t textSize = 2 * info->eiBuffers->TextLength() + 2;
        const QByteArray markup = c.markup.toUtf8();
        // Stored text is measured in UTF-8 bytes with its closing zero, so <f0>x<e0:0> counts 11 +
        // 1 = 12. An empty document stores nothing at all, not even the zero.
        const uint32_t stored = markup.isEmpty() ? 0 : uint32_t(markup.size()) + 1;
        QByteArray expected;
        switch (c.type) {
        case TEditorDocumentType::dtNormal:
            // A normal block is header, tables, markup and links, in that order. The last two are
            // left out when there are none.
            expected = Header(0x0701, textSize, stored, *info, 0, c.link) + Tables(*info)
                       + (stored ? markup + Zero() : QByteArray())
                       + (c.link ? info->eiLinks->SaveToBytes() : QByteArray());
            break;
        case TEditorDocumentType::dtUseTemplate:
            // The tables are missing here, but the header still counts them and keeps a text
            // offset as if they were present. A reader has to go by the identifier to know where
            // the text begins.
            expected = Header(0x0702, textSize, stored, *info, 0, 1) + markup + Zero() + info->eiLinks->SaveToBytes();
            break;
        case TEditorDocumentType::dtTemplate:
            // A template ends after its tables. Its header still gives the sizes of the text and
            // the link flag, although neither text nor links follow.
            expected = Header(0x0703, textSize, stored, *info, 0, 1) + Tables(*info);
            break;
        }
        // Comparing hex text makes a failure readable, since the blocks are full of zero bytes.
        EXPECT_EQ(GetData(*info).toHex().toStdString(), expected.toHex().toStdString()) << c.name;
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        ASSERT_TRUE(SaveToStream(*info, &stream)) << c.name;
        EXPECT_EQ(stream.data(), GetData(*info)) << c.name;
        // The size counts a closing zero of its own; with the stored text it is the block's.
        const uint32_t textBytes = c.type == TEditorDocumentType::dtTemplate ? 0 : stored;
        // For the single letter the block is 829 + 12 = 841 bytes, so the reported size is 830. A
        // template with two formats of each kind has 1635 bytes and reports 1636.
        EXPECT_EQ(DocumentDataSize(*info) - 1 + textBytes, uint32_t(expected.size())) << c.name;
    }
    EXPECT_FALSE(SaveToStream(*test::NewDoc(), nullptr));
}

TEST(DocumentBlock, EmptyDocumentIsHeaderAndTables)
{
    auto info = test::NewDoc();
    const QByteArray block = GetData(*info);
    EXPECT_EQ(block.size(), 23 + 84 * info->eiFonts->Count() + 722 * info->eiParas->Count());
    EXPECT_EQ(test::Val(HeaderOf(block).StoredTextSize), 0u);
    EXPECT_EQ(test::Val(HeaderOf(block).ObjectCount), 0u);
    // Even without text the closing NUL unit is counted.
    EXPECT_EQ(test::Val(HeaderOf(block).TextSize), 2u);
}

// Checks in two stages. The first reading is compared piece by piece, because it numbers the font
// entries and so changes the block. From then on writing and reading must reproduce the block byte
// for byte.
TEST(DocumentBlock, RoundTrips)
{
    const QString markups[] = {
        {},
        u"<f0>x<e0:0>"_s,
        u"<f1>Tiếng<f129> Việt<f0>\t<p1:3>ộ ữ ặ<f2><e2:1>"_s,
        u"<f0></>tag<\\> and text<p0:0><p0:0>more<e0:0>"_s,
    };
    for (const QString& m : markups) {
        auto built = DocOf(m);
        test::AddBold(*built);
        test::AddIndented(*built);
        // A link with an empty target and only a comment must survive too, even in the empty
        // document, where its range covers no text.
        built->eiLinks->SetHyperLinkAt(0, 3, {}, 1, u"ghi chú"_s);
        // The helper drops the result of the load, so a refused block shows up here as a
        // difference in text or counts.
        auto info = test::Reloaded(*built);
        EXPECT_EQ(StateOf(*info->eiBuffers), StateOf(*built->eiBuffers)) << m.toStdString();
        EXPECT_EQ(info->eiFonts->Count(), built->eiFonts->Count());
        EXPECT_EQ(info->eiParas->Count(), built->eiParas->Count());
        ASSERT_EQ(info->eiLinks->Count(), 1);
        EXPECT_EQ(test::Val(info->eiLinks->GetItems(0)->CommentInfo().ciComment), u"ghi chú"_s);
        // Once read, a document writes the very block it was read from.
        const QByteArray block = GetData(*info);
        auto back = test::NewDoc();
        ASSERT_TRUE(LoadData(*back, Data(block), size_t(block.size()))) << m.toStdString();
        EXPECT_EQ(GetData(*back), block) << m.toStdString();
    }
}

TEST(DocumentBlock, VietnameseStoredInFull)
{
    // Every character of the text takes three UTF-8 bytes.
    const QString text = u"ộữặếềờ"_s.repeated(40);
    auto info = test::NewDoc();
    test::Append(*info->eiBuffers, text);
    const QByteArray block = GetData(*info);
    // The 240 characters take 720 bytes, <f0> 4, <e0:0> 6 and the closing zero 1: 731 in all. The
    // text size is only 482, so storage sized by the text size would cut the markup short.
    EXPECT_EQ(test::Val(HeaderOf(block).StoredTextSize), uint32_t(text.size() * 3 + 4 + 6 + 1));
    auto back = test::NewDoc();
    ASSERT_TRUE(LoadData(*back, Data(block), size_t(block.size())));
    EXPECT_EQ(test::TextOf(*back->eiBuffers), text);
}

// Loads two kinds of block into one target. The first brings text and leaves the target's tables
// alone; the second brings tables and clears text and links. The source is read back first so that
// its font entries are numbered and the tables can be compared by their bytes.
TEST(DocumentBlock, UseTemplateKeepsTablesAndTemplateEmptiesText)
{
    auto built = DocOf(u"<f1>bold<e0:0>"_s);
    test::AddBold(*built);
    auto source = test::Reloaded(*built);
    source->eiEditorType = TEditorDocumentType::dtUseTemplate;
    const QByteArray usesTemplate = GetData(*source);
    EXPECT_EQ(test::Val(HeaderOf(usesTemplate).FontCount), 2);

    // The indented format makes the target's tables differ from the source's, so replacing them by
    // mistake would be noticed.
    auto target = test::NewDoc();
    test::AddIndented(*target);
    const QByteArray tablesBefore = Tables(*target);
    ASSERT_TRUE(LoadData(*target, Data(usesTemplate), size_t(usesTemplate.size())));
    EXPECT_EQ(Tables(*target), tablesBefore);
    EXPECT_EQ(test::TextOf(*target->eiBuffers), u"bold"_s);

    source->eiEditorType = TEditorDocumentType::dtTemplate;
    source->eiLinks->SetHyperLinkAt(0, 2, u"x"_s, 0, {});
    const QByteArray tmpl = GetData(*source);
    // The target gets a link of its own, so the count of 0 at the end shows that it was removed
    // and that the template's link was not taken over.
    target->eiLinks->SetHyperLinkAt(0, 2, u"y"_s, 0, {});
    ASSERT_TRUE(LoadData(*target, Data(tmpl), size_t(tmpl.size())));
    EXPECT_EQ(Tables(*target), Tables(*source));
    EXPECT_EQ(target->eiBuffers->TextLength(), 0u);
    EXPECT_EQ(target->eiBuffers->FormatBuffer()[0], 0);
    EXPECT_EQ(target->eiLinks->Count(), 0);
}

// A block of the old form: tables unless it uses a template, raw text, no objects, run list.
QByteArray OldBlock(uint16_t Id, TEditorInfo& Tables_, const QString& Text, const QByteArray& Runs, const QByteArray& Links)
{
    // The old form keeps the text as raw UTF-16 units with a NUL unit at the end, not as markup.
    QByteArray text(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    text += QByteArray(2, '\0');
    // In this form the stored size is the length of the run list, and the text size is the length
    // of the raw text with its NUL.
    QByteArray out = Header(Id, uint32_t(text.size()), uint32_t(Runs.size()), Tables_, 0, Links.isEmpty() ? 0 : 1);
    // A low identifier byte of 2 marks a block that uses a template. It has no tables, though its
    // header still counts them.
    if ((Id & 0xFF) != 2) out += Tables(Tables_);
    return out + text + Runs + Links;
}

TEST(DocumentBlock, OldFormsLoad)
{
    auto tables = test::NewDoc();
    test::AddBold(*tables);
    THyperLinks links(nullptr);
    links.SetHyperLinkAt(1, 3, u"old"_s, 5, {});
    // a (font 1), b (font 1), CR (para 0), LF (align 2), c (font 0), end pair (0, 1).
    const QByteArray runs = QByteArray::fromHex("0201" "0100" "0102" "0100" "0100" "0101");
    // The low byte chooses whether the block carries tables, and both variants are tried with 05
    // and 06 in the high byte.
    for (uint16_t id : {0x0501, 0x0601, 0x0502, 0x0602}) {
        const QByteArray block = OldBlock(id, *tables, u"ab\r\nc"_s, runs, links.SaveToBytes());
        auto info = test::NewDoc();
        ASSERT_TRUE(LoadData(*info, Data(block), size_t(block.size()))) << std::hex << id;
        EXPECT_EQ(test::TextOf(*info->eiBuffers), u"ab\r\nc"_s);
        // Each run is a count and a value: 02 01 gives two bytes of 1, and 01 00 gives one of 0.
        // The six runs expand to seven bytes, five for the text and two for the end pair.
        EXPECT_EQ(StateOf(*info->eiBuffers).Format, (std::vector<uint8_t>{1, 1, 0, 2, 0, 0, 1}));
        // Without tables in the block the new document keeps its single default font; otherwise it
        // takes both fonts from the block.
        EXPECT_EQ(info->eiFonts->Count(), (id & 0xFF) == 2 ? 1 : 2) << std::hex << id;
        ASSERT_EQ(info->eiLinks->Count(), 1);
        EXPECT_EQ(info->eiLinks->GetItems(0)->Target(), u"old"_s);
        // Written again, it is a current block that reads back to the same text.
        const QByteArray current = GetData(*info);
        EXPECT_EQ(test::Val(HeaderOf(current).Identifier), 0x0701); // reading leaves the document's type alone
        auto again = test::NewDoc();
        ASSERT_TRUE(LoadData(*again, Data(current), size_t(current.size())));
        EXPECT_EQ(StateOf(*again->eiBuffers), StateOf(*info->eiBuffers));
    }
}

TEST(DocumentBlock, RefusedBlocksChangeNothing)
{
    auto source = DocOf(u"<f0>source text<e0:0>"_s);
    source->eiLinks->SetHyperLinkAt(0, 5, u"t"_s, 0, {});
    const QByteArray good = GetData(*source);

    // The good block has its text at 829 with 22 stored bytes. A stored size of 0xFFFFFFF0 added
    // to 829 in 32 bits would wrap to 813, inside the block. The link case cuts the block at 851,
    // right after the text, while the flag still promises links.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
    } cases[] = {
        {"identifier 0704", [](QByteArray& b) { auto h = HeaderOf(b); h.Identifier = 0x0704; test::PutHeader(b, h); }},
        {"identifier 0504", [](QByteArray& b) { auto h = HeaderOf(b); h.Identifier = 0x0504; test::PutHeader(b, h); }},
        {"huge font count", [](QByteArray& b) { auto h = HeaderOf(b); h.FontCount = 60000; test::PutHeader(b, h); }},
        {"huge stored text", [](QByteArray& b) { auto h = HeaderOf(b); h.StoredTextSize = 0xFFFFFFF0; test::PutHeader(b, h); }},
        {"huge text size", [](QByteArray& b) { auto h = HeaderOf(b); h.TextSize = 0xFFFFFFFE; test::PutHeader(b, h); }},
        {"objects that are not there", [](QByteArray& b) { auto h = HeaderOf(b); h.ObjectCount = 3; test::PutHeader(b, h); }},
        {"link flag without links", [](QByteArray& b) { b.chop(b.size() - int(HeaderOf(b).TextOffset + HeaderOf(b).StoredTextSize)); }},
        {"old form text past the end", [](QByteArray& b) { auto h = HeaderOf(b); h.Identifier = 0x0601; h.TextSize = uint32_t(b.size()); test::PutHeader(b, h); }},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        c.spoil(bad);
        // The target has both text and a link, so a load that changes either one before it fails
        // is caught.
        auto target = DocOf(u"<f0>kept<e0:0>"_s);
        target->eiLinks->SetHyperLinkAt(1, 2, u"kept"_s, 0, {});
        const QByteArray before = GetData(*target);
        EXPECT_FALSE(LoadData(*target, Data(bad), size_t(bad.size()))) << c.name;
        EXPECT_EQ(GetData(*target), before) << c.name;
    }
    auto target = test::NewDoc();
    EXPECT_FALSE(LoadData(*target, nullptr, 100));
}

TEST(DocumentBlock, TruncatedAtEveryLength)
{
    auto source = DocOf(u"<f1>Bé<f0> học<p1:1>x<e0:0>"_s);
    test::AddBold(*source);
    test::AddIndented(*source);
    // The link has a target and a comment, so the cuts near the end of the block fall into both
    // strings.
    source->eiLinks->SetHyperLinkAt(0, 2, u"t"_s, 0, u"c"_s);
    const QByteArray block = GetData(*source);
    auto target = DocOf(u"<f0>kept<e0:0>"_s);
    const QByteArray before = GetData(*target);
    for (qsizetype n = 0; n < block.size(); ++n) {
        const QByteArray cut = block.left(n); // its own allocation, so a sanitizer sees any overrun
        // Every shorter length must fail, even one byte short, because the links come last and are
        // part of what is checked.
        ASSERT_FALSE(LoadData(*target, Data(cut), size_t(n))) << n;
        ASSERT_EQ(GetData(*target), before) << n;
    }
    // The whole block still loads into the same document, so the refusals came from the missing
    // bytes and left the target usable.
    EXPECT_TRUE(LoadData(*target, Data(block), size_t(block.size())));
}

TEST(DocumentBlock, MarkupLongerThanTheTextSizeStaysInTheBuffer)
{
    // A stored text that claims one unit but holds thousands.
    QByteArray markup = "<f0>";
    markup += QByteArray(3000, 'a');
    auto info = test::NewDoc();
    // A text size of 2 covers just the closing NUL, while the stored size is 3004 + 1 = 3005
    // bytes.
    QByteArray block = Header(0x0701, 2, uint32_t(markup.size() + 1), *info, 0, 0);
    // The text size disagrees with the stored text only when it is larger; here it is smaller.
    block += Tables(*info) + markup + Zero();
    ASSERT_TRUE(LoadData(*info, Data(block), size_t(block.size())));
    // How much text is kept is left open. The rule is that the text and its end pair fit in the
    // buffer.
    EXPECT_LE(info->eiBuffers->TextLength() + 2, info->eiBuffers->CurrentSize());
}

TEST(Templates, TakeOnlyTheTables)
{
    auto built = test::NewDoc();
    test::AddBold(*built);
    test::AddIndented(*built);
    auto tmpl = test::Reloaded(*built);
    tmpl->eiEditorType = TEditorDocumentType::dtTemplate;
    const QByteArray block = GetData(*tmpl);

    // Loading a template by this call keeps the text, whereas loading the same kind of block as a
    // document empties it.
    auto info = DocOf(u"<f0>text stays<e0:0>"_s);
    const test::TTextState text = StateOf(*info->eiBuffers);
    EXPECT_EQ(LoadTemplateFromBuffer(*info, Data(block), size_t(block.size())), 1);
    EXPECT_EQ(Tables(*info), Tables(*tmpl));
    EXPECT_EQ(StateOf(*info->eiBuffers), text);

    // The last case lacks a single byte of the tables, and even then none of the fonts before it
    // may be taken over.
    struct Case {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"header only", block.left(23)},
        {"uses a template", [&] { QByteArray b = block; auto h = HeaderOf(b); h.Identifier = 0x0702; test::PutHeader(b, h); return b; }()},
        {"tables cut short", block.left(block.size() - 1)},
    };
    for (const Case& c : refused) {
        auto other = test::NewDoc();
        const QByteArray before = Tables(*other);
        EXPECT_EQ(LoadTemplateFromBuffer(*other, Data(c.bytes), size_t(c.bytes.size())), 0) << c.name;
        EXPECT_EQ(Tables(*other), before) << c.name;
    }
    EXPECT_EQ(LoadTemplateFromBuffer(*info, nullptr, 500), 0);
    EXPECT_EQ(LoadTemplateFromResource(*info, nullptr, 1), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.kqt"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(block);
    // The file must be closed before it is read by path, or buffered bytes might not be on disk
    // yet.
    f.close();
    auto fromFile = test::NewDoc();
    EXPECT_EQ(LoadTemplate(*fromFile, path), 1);
    EXPECT_EQ(Tables(*fromFile), Tables(*tmpl));
    EXPECT_EQ(LoadTemplate(*fromFile, dir.filePath(u"missing"_s)), 0);
}

TEST(PlainText, LoadTextFromAndAddFormatText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.txt"_s);
    const QString text = u"Xin chào\r\nbé"_s;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds bare UTF-16 units, with no byte order mark and no closing NUL.
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    f.close();
    auto info = DocOf(u"<f3>old<e1:1>"_s);
    ASSERT_TRUE(LoadTextFrom(*info->eiBuffers, path));
    EXPECT_EQ(test::TextOf(*info->eiBuffers), text);
    // Loading plain text resets every format byte to 0, including the end pair that held 1 and 1.
    EXPECT_EQ(StateOf(*info->eiBuffers).Format, std::vector<uint8_t>(size_t(text.size()) + 2, 0));
    // A failed load still clears the buffer, and the appends below start from that empty text.
    EXPECT_FALSE(LoadTextFrom(*info->eiBuffers, dir.filePath(u"missing"_s)));
    EXPECT_EQ(info->eiBuffers->TextLength(), 0u);

    TEditorBuffer& b = *info->eiBuffers;
    const std::u16string first = u"ab";
    const uint8_t firstBytes[] = {1, 2, 3, 4};
    // Two units need four format bytes, because the end pair has its own. No break is put before
    // text added to an empty buffer.
    ASSERT_TRUE(AddFormatText(b, first.data(), first.size(), firstBytes, 4));
    const std::u16string second = u"c";
    const uint8_t secondBytes[] = {5, 6, 7};
    ASSERT_TRUE(AddFormatText(b, second.data(), second.size(), secondBytes, 3));
    EXPECT_EQ(test::TextOf(b), u"ab\r\n\r\nc"_s);
    // Two breaks, four units with format 0, separate the texts. The old end pair 3, 4 is gone and
    // the new one 6, 7 closes the buffer.
    EXPECT_EQ(StateOf(b).Format, (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 5, 6, 7}));
    // Format bytes that do not cover the text and its end pair are refused.
    EXPECT_FALSE(AddFormatText(b, second.data(), second.size(), secondBytes, 2));
    EXPECT_EQ(test::TextOf(b), u"ab\r\n\r\nc"_s);
}

TEST(PlainText, RefusedAddFormatTextLeavesTheDocumentAsItWas)
{
    // Limits in bytes: the breaks alone would fit in every case; the text does not.
    struct Case { const char* name; uint32_t limit; QString markup; };
    // Each limit is old text, four units of breaks and some of the five new letters, times two
    // bytes. In the second case the limit of 24 bytes holds exactly the 12 units, with no room
    // left to end the text.
    const Case cases[] = {
        {"breaks fit, text does not", 2 * (3 + 4 + 1), u"<f3>abc<e1:1>"_s},
        {"one unit short", 2 * (3 + 4 + 5), u"<f3>abc<e1:1>"_s},
        {"a linked, two-paragraph text", 2 * (7 + 4 + 2), u"<f1>ab<p2:1>cd<f0>e<e0:2>"_s},
    };
    const std::u16string text = u"hello";
    // Seven bytes cover the five letters and the end pair, so the refusal can come only from the
    // limit.
    const std::vector<uint8_t> bytes(text.size() + 2, 2);
    for (const Case& c : cases) {
        auto info = DocOf(c.markup);
        TEditorBuffer& b = *info->eiBuffers;
        info->eiLinks->SetHyperLinkAt(0, int32_t(b.TextLength()), u"all"_s, 1, {});
        b.SetMaximumSize(c.limit);
        const uint32_t length = b.TextLength(), capacity = b.CurrentSize();
        // The copies span the whole capacity, not just the text, so anything written past the end
        // before the refusal is found as well.
        const std::vector<char16_t> textBefore(b.TextBuffer(), b.TextBuffer() + capacity);
        const std::vector<uint8_t> formatBefore(b.FormatBuffer(), b.FormatBuffer() + capacity);
        const QString whole = GetFormatText(b);

        EXPECT_FALSE(AddFormatText(b, text.data(), text.size(), bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(b.TextLength(), length) << c.name;
        // This one is an assertion because the comparisons after it read up to the old capacity
        // and would overrun a buffer that had shrunk.
        ASSERT_EQ(b.CurrentSize(), capacity) << c.name;
        EXPECT_EQ(std::vector<char16_t>(b.TextBuffer(), b.TextBuffer() + capacity), textBefore) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(b.FormatBuffer(), b.FormatBuffer() + capacity), formatBefore) << c.name;
        EXPECT_EQ(GetFormatText(b).toStdString(), whole.toStdString()) << c.name;
    }
}

} // namespace
} // namespace pimoli
