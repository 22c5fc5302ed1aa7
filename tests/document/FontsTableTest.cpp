// Character formats: compatibility, interning and the full table, in-place changes, compaction,
// storage, the text form, descriptions and the system-font build.
#include "PackedValue.h"
#include "FormatFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

using namespace pimoli::test;

TEditorFonts& Fonts(TEditorInfo& D) { return *D.eiFonts; }

TCharFormat Sized(int16_t Height) { return CharFormat("Times New Roman", Height); }

// "ab", CR LF, "cd": characters at 0, 1, 4, 5; the break at 2.
std::unique_ptr<TEditorInfo> FourChars(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    auto doc = MakeDoc(QStringLiteral("ab\r\ncd"));
    SetBytes(*doc, {{0, A}, {1, B}, {4, C}, {5, D}});
    return doc;
}

// Tables are saved and loaded as raw 84-byte records, so these offsets are the storage format:
// moving or resizing a field would make stored tables unreadable. The two-byte height sits at the
// odd offset 51, which requires a packed record.
TEST(CharFormat, RecordLayoutIsTheStoredOne)
{
    EXPECT_EQ(offsetof(TCharFormat, ftHeight), 51u);
    EXPECT_EQ(offsetof(TCharFormat, ftAttr), 53u);
    EXPECT_EQ(offsetof(TCharFormat, ftShadColor), 60u);
    EXPECT_EQ(offsetof(TCharFormat, ftUnderline), 68u);
    EXPECT_EQ(offsetof(TCharFormat, ftStrikeColor), 76u);
    EXPECT_EQ(offsetof(TCharFormat, ftReserved), 80u);
}

TEST(CharFormat, Compatibility)
{
    const TCharFormat base = Sized(14);
    struct Case {
        const char* What;
        void (*Change)(TCharFormat&);
        bool Compatible;
    };
    // Each case changes a fresh copy of base. A colour is ignored while the underline, strike-out
    // or shadow it belongs to is absent, the face name is compared without regard to case, and the
    // reserved field does not count; the other changes make a format incompatible.
    const Case cases[] = {
        {"face in other case", [](TCharFormat& f) { StringToAnsiField(QStringLiteral("TIMES new roman"), f.ftFaceName); }, true},
        {"colour of an absent underline", [](TCharFormat& f) { f.ftUnderlineColor = 0xFF; }, true},
        {"colour of a present underline",
         [](TCharFormat& f) {
             f.ftUnderline = 1;
             f.ftUnderlineColor = 0xFF;
         },
         false},
        {"colour of an absent strike-out", [](TCharFormat& f) { f.ftStrikeColor = 0xFF; }, true},
        {"colour of an absent shadow", [](TCharFormat& f) { f.ftShadColor = 0xFF; }, true},
        {"shadow colour with a shadow",
         [](TCharFormat& f) {
             f.ftShadow = 2;
             f.ftShadColor = 0xFF;
         },
         false},
        {"reserved field", [](TCharFormat& f) { f.ftReserved = 77; }, true},
        {"height", [](TCharFormat& f) { f.ftHeight = 15; }, false},
        {"bold", [](TCharFormat& f) { f.ftAttr = faBold; }, false},
        {"script", [](TCharFormat& f) { f.ftScript = 1; }, false},
        {"scale", [](TCharFormat& f) { f.ftScale = 90; }, false},
        {"colour", [](TCharFormat& f) { f.ftColor = 1; }, false},
    };
    const auto item = TFontItem::InitFrom(base);
    for (const Case& c : cases) {
        TCharFormat other = base;
        c.Change(other);
        EXPECT_EQ(item->CompareWithAttr(&other), c.Compatible) << c.What;
        EXPECT_EQ(item->CompareWith(*TFontItem::InitFrom(other)), c.Compatible) << c.What;
    }
}

TEST(FontTable, ANewDocumentHasTheDefaultEntry)
{
    auto doc = MakeDoc({});
    ASSERT_EQ(Fonts(*doc).Count(), 1);
    EXPECT_EQ(Fonts(*doc).Size(), 84u);
    const TCharFormat& f = Fonts(*doc).GetFormatItem(0)->Format();
    EXPECT_EQ(AnsiBufferToString(f.ftFaceName), "Times New Roman");
    EXPECT_EQ(test::Val(f.ftHeight), 14);
    EXPECT_EQ(test::Val(f.ftScale), 100); // the system-font build turns 0 into 100
    // An index below or above the table answers with entry 0, so a lookup with an index that names
    // no entry still yields a format.
    EXPECT_EQ(Fonts(*doc).GetFormatItem(-3), Fonts(*doc).GetFormatItem(0));
    EXPECT_EQ(Fonts(*doc).GetFormatItem(5), Fonts(*doc).GetFormatItem(0));
}

TEST(FontTable, InterningFindsCompatibleEntriesAndAppendsNewOnes)
{
    auto doc = FourChars(0, 0, 0, 0);
    TEditorFonts& t = Fonts(*doc);
    const TCharFormat big = Sized(20);
    EXPECT_EQ(t.AddFontFormat(&big), 1);
    EXPECT_EQ(t.AddFontFormat(&big), 1);
    // big has no underline, so a different underline colour leaves the format compatible: the
    // answer is 1 again and the table stays at two entries.
    TCharFormat bigOtherAbsentColour = big;
    bigOtherAbsentColour.ftUnderlineColor = 0x123456;
    EXPECT_EQ(t.AddFontFormat(&bigOtherAbsentColour), 1);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.GetFormatItem(1)->EditorInfo, doc.get());
    EXPECT_EQ(t.GetCompatibleFont(Sized(30)), -1);

    // A template-bound table does not grow. A format without a compatible entry is answered with
    // an existing index instead.
    doc->eiEditorType = TEditorDocumentType::dtUseTemplate;
    const TCharFormat other = Sized(30);
    EXPECT_EQ(t.AddFontFormat(&other), 1); // the last entry
    EXPECT_EQ(t.Count(), 2);
}

TEST(FontTable, AFullTableAnswersWithTheClosestEntry)
{
    auto doc = FourChars(0, 0, 0, 0);
    TEditorFonts& t = Fonts(*doc);
    // Fills the indexes 1 to 127 beside the default entry. The limit of 128 fits the character's
    // format byte, whose low seven bits hold the index while the top bit is a mark. Odd entries
    // are Arial and even ones Verdana, at height 8 + i, so entry 1 is Arial 9 and entry 4 is
    // Verdana 12.
    for (int i = 1; i < 128; ++i) {
        TCharFormat f = CharFormat(i % 2 ? "Arial" : "Verdana", int16_t(8 + i));
        ASSERT_EQ(t.AddFontFormat(&f), i);
    }
    ASSERT_EQ(t.Count(), 128);
    TCharFormat wanted = CharFormat("Verdana", 12); // Verdana 12 is entry 4; this one is bold
    wanted.ftAttr = faBold;
    // No entry is compatible and none can be added; entry 4 has the same face and height, so it is
    // the closest.
    EXPECT_EQ(t.AddFontFormat(&wanted), 4);
    EXPECT_EQ(t.SearchFont(CharFormat("Arial", 300)), 1); // the face decides, then the first
    EXPECT_EQ(t.GetFormat(0, wanted), 4);
    EXPECT_EQ(t.Count(), 128);
}

TEST(FontTable, GetFormatChangesAnEntryInPlaceOnlyWhenTheSelectionHoldsAllItsText)
{
    struct Case {
        const char* What;
        TEditorDocumentType Type;
        uint32_t SelStart, SelEnd;
        int Result;
        int Count;
    };
    // Entry 1 is used at 4 and 5 and the end of the selection is exclusive, so 4 to 6 covers all
    // its text in either direction. From 5 to 6 the character at 4 stays outside; changing entry 1
    // would alter it too, so the new height goes into a new entry 2. A template-bound document
    // neither changes nor adds an entry.
    const Case cases[] = {
        {"selection over all text of entry 1", TEditorDocumentType::dtNormal, 4, 6, 1, 2},
        {"selection given backwards", TEditorDocumentType::dtNormal, 6, 4, 1, 2},
        {"text outside the selection", TEditorDocumentType::dtNormal, 5, 6, 2, 3},
        {"template-bound document", TEditorDocumentType::dtUseTemplate, 4, 6, 1, 2},
    };
    for (const Case& c : cases) {
        // 0x81 is entry 1 with the mark bit set; the mark must not hide the character from the
        // search for that entry's text.
        auto doc = FourChars(0, 0, 1, 0x81); // "c" and a marked "d" in entry 1
        TEditorFonts& t = Fonts(*doc);
        const TCharFormat big = Sized(20);
        ASSERT_EQ(t.AddFontFormat(&big), 1);
        doc->eiEditorType = c.Type;
        doc->eiSelecting = true;
        doc->eiSelStart = c.SelStart;
        doc->eiSelEnd = c.SelEnd;
        const TCharFormat wanted = Sized(24);
        EXPECT_EQ(t.GetFormat(1, wanted), c.Result) << c.What;
        EXPECT_EQ(t.Count(), c.Count) << c.What;
        const bool inPlace = c.Type == TEditorDocumentType::dtNormal && c.Result == 1;
        EXPECT_EQ(test::Val(t.GetFormatItem(1)->Format().ftHeight), inPlace ? 24 : 20) << c.What;
        if (c.Count == 3) {
            EXPECT_EQ(test::Val(t.GetFormatItem(2)->Format().ftHeight), 24) << c.What;
        }
        // Asks for a format that entry 1 now holds: height 24 after the change in place, otherwise
        // still 20. The existing match is returned although the request comes from entry 0.
        EXPECT_EQ(t.GetFormat(0, inPlace ? wanted : big), 1) << c.What; // a compatible entry wins
    }
}

TEST(FontTable, DeleteFormatRenumbersCharactersAndKeepsMarks)
{
    auto doc = FourChars(1, 3, 0x83, 2);
    TEditorFonts& t = Fonts(*doc);
    for (int16_t h : {20, 22, 24}) {
        const TCharFormat f = Sized(h);
        t.AddFontFormat(&f);
    }
    Bytes(*doc)[2] = 3; // the break's byte is a paragraph index: left alone
    // Entries above the deleted one move down by one, so the bytes have to follow: 3 becomes 2,
    // 0x83 becomes 0x82 with its mark kept, 2 becomes 1, and text of the deleted entry 1 ends up
    // in entry 0.
    t.DeleteFormat(1);
    EXPECT_EQ(t.Count(), 3);
    EXPECT_EQ(Bytes(*doc)[0], 0);
    EXPECT_EQ(Bytes(*doc)[1], 2);
    EXPECT_EQ(Bytes(*doc)[4], 0x82);
    EXPECT_EQ(Bytes(*doc)[5], 1);
    EXPECT_EQ(Bytes(*doc)[2], 3);
    t.DeleteFormat(3);
    EXPECT_EQ(t.Count(), 3);
}

TEST(FontTable, RemoveSamesMergesCompatibleEntriesThenDropsUnusedOnes)
{
    auto doc = FourChars(0, 2, 0x82, 0);
    TEditorFonts& t = Fonts(*doc);
    // Add appends without looking for a compatible entry, unlike AddFontFormat, which is how a
    // duplicate can get into the table.
    t.Add(TFontItem::InitFrom(Sized(20)));
    t.Add(TFontItem::InitFrom(t.GetFormatItem(0)->Format())); // 2 equals 0
    t.RemoveSames();
    ASSERT_EQ(t.Count(), 1); // 2 merged into 0, then 1 unused
    EXPECT_EQ(Bytes(*doc)[1], 0);
    EXPECT_EQ(Bytes(*doc)[4], 0x80);

    auto doc2 = FourChars(1, 1, 1, 1);
    Fonts(*doc2).Add(TFontItem::InitFrom(Sized(20)));
    Fonts(*doc2).RemoveSames(); // entry 0 is used by no character: the next becomes entry 0
    ASSERT_EQ(Fonts(*doc2).Count(), 1);
    EXPECT_EQ(test::Val(Fonts(*doc2).GetFormatItem(0)->Format().ftHeight), 20);
    EXPECT_EQ(Bytes(*doc2)[5], 0);

    auto doc3 = FourChars(0, 0, 0, 0);
    Fonts(*doc3).DeleteFormat(0); // the last entry stays
    EXPECT_EQ(Fonts(*doc3).Count(), 1);
}

TEST(FontTable, FormatCharsSkipsBreaksAndObjects)
{
    auto doc = MakeDoc(QStringLiteral("a\r\n\x01z"));
    Bytes(*doc)[3] = 9; // the object's ID
    // The end is inclusive: 4 is the position of z, which gets the format. At a break the byte is
    // a paragraph index and at an object its ID, so a font index written there would change the
    // paragraph's format or make the anchor name another object.
    Fonts(*doc).SetFormatChars(0, 4, 5);
    EXPECT_EQ(Bytes(*doc)[0], 5);
    EXPECT_EQ(Bytes(*doc)[1], 0);
    EXPECT_EQ(Bytes(*doc)[2], 0);
    EXPECT_EQ(Bytes(*doc)[3], 9);
    EXPECT_EQ(Bytes(*doc)[4], 5);
    Fonts(*doc).SetFormatChars(4, 0, 7); // backwards: nothing
    EXPECT_EQ(Bytes(*doc)[0], 5);
}

TEST(FontItem, ResetFontGivesAnAbsentShadowItsGrey)
{
    auto doc = FourChars(0, 0, 0, 0);
    TCharFormat f = Sized(18);
    f.ftShadColor = 0x123456;
    Fonts(*doc).GetFormatItem(0)->ResetFont(f);
    QByteArray block(84, '\0');
    Fonts(*doc).SaveTo(reinterpret_cast<uint8_t*>(block.data()), 0);
    TCharFormat stored;
    std::memcpy(&stored, block.constData(), 84);
    EXPECT_EQ(test::Val(stored.ftShadColor), NoShadowColor);
    EXPECT_EQ(test::Val(stored.ftHeight), 18);
    // EmSize keeps the height the item was made with, 14, while the format already holds 18.
    EXPECT_EQ(Fonts(*doc).GetFormatItem(0)->EmSize(), 14);
}

TEST(FontItem, ChangesAcrossTheTable)
{
    auto doc = FourChars(0, 0, 0, 0);
    TEditorFonts& t = Fonts(*doc);
    TCharFormat arial = CharFormat("Arial", 12);
    arial.ftAttr = faBold;
    t.Add(TFontItem::InitFrom(arial));
    // Just the entries of the old size change: entry 1 goes from 12 to 16 and entry 0 stays at 14.
    // The step of -2 below then brings entry 1 to 14.
    t.ChangeFontSize(12, 16);
    EXPECT_EQ(test::Val(t.GetFormatItem(1)->Format().ftHeight), 16);
    EXPECT_EQ(test::Val(t.GetFormatItem(0)->Format().ftHeight), 14);
    t.EnlargeReduceSize(-2);
    EXPECT_EQ(test::Val(t.GetFormatItem(1)->Format().ftHeight), 14);

    // OldName is matched without regard to case, and OldSize is left at its default, with which
    // entry 1 matches at height 14. Bold 0 takes bold away and Italic 1 adds italic, so the
    // attributes end as italic alone.
    TChangeFont rec;
    std::strcpy(rec.OldName, "ARIAL");
    std::strcpy(rec.NewName, "Verdana");
    rec.Bold = 0;
    rec.Italic = 1;
    rec.Underline = 3;
    rec.UnderlineColor = MakeRGB(0, 0, 100);
    rec.Size = 11;
    t.ChangeFontName(&rec);
    const TCharFormat& r = t.GetFormatItem(1)->Format();
    EXPECT_EQ(AnsiBufferToString(r.ftFaceName), "Verdana");
    EXPECT_EQ(test::Val(r.ftAttr), faItalic);
    EXPECT_EQ(test::Val(r.ftUnderline), 3);
    EXPECT_EQ(test::Val(r.ftUnderlineColor), MakeRGB(0, 0, 100));
    EXPECT_EQ(test::Val(r.ftHeight), 11);
    EXPECT_EQ(AnsiBufferToString(t.GetFormatItem(0)->Format().ftFaceName), "Times New Roman");
    EXPECT_EQ(t.FontIDOfName(QStringLiteral("arial")), 1); // the name it was made with
    EXPECT_EQ(t.FontIDOfName(QStringLiteral("Verdana")), -1);

    std::strcpy(rec.OldName, "Verdana");
    rec.OldSize = 30; // another size: nothing
    t.ChangeFontName(&rec);
    EXPECT_EQ(AnsiBufferToString(r.ftFaceName), "Verdana");
    EXPECT_EQ(test::Val(r.ftHeight), 11);

    t.SetFontColor(1, MakeRGB(250, 240, 230));
    EXPECT_EQ(t.GetFontColor(1), MakeRGB(250, 240, 230));
    EXPECT_EQ(t.GetFormatItem(1)->EmColor(), 0u);
    EXPECT_EQ(t.GetFontColor(9), 0u);
    // Colours become black or white by brightness, underline colours included: 250, 240, 230 turns
    // white and the blue of 100 turns black.
    t.Monochrome();
    EXPECT_EQ(t.GetFontColor(1), 0xFFFFFFu);
    EXPECT_EQ(test::Val(r.ftUnderlineColor), 0u); // dark blue is darker than half
}

TEST(FontItem, SystemFontDescription)
{
    TFontTypeEx lf;
    const QString face = QStringLiteral("Arial");
    for (int i = 0; i < face.size(); ++i) lf.lfFaceName[i] = face[i].unicode();
    lf.lfHeight = 12;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    lf.lfUnderline = 4;
    lf.lfColor = 0x00FF00;
    lf.lfShadColor = 0x111111; // no shadow: replaced by the grey
    lf.lfScript = -1;
    lf.lfHotLink = 1;
    TFontItem item(lf);
    const TCharFormat& f = item.Format();
    EXPECT_EQ(AnsiBufferToString(f.ftFaceName), "Arial");
    EXPECT_EQ(test::Val(f.ftAttr), faBold | faItalic);
    EXPECT_EQ(test::Val(f.ftUnderline), 4);
    EXPECT_EQ(test::Val(f.ftShadColor), NoShadowColor);
    EXPECT_EQ(test::Val(f.ftScript), -1);
    EXPECT_EQ(item.Opacity(), 100);

    item.Format().ftAttr |= faHotLink;
    TFontTypeEx back;
    back.lfQuality = 9; // a field the conversion leaves alone
    item.GetAttrToStdType(&back);
    EXPECT_EQ(back.lfWeight, 400);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfHotLink, 1);
    EXPECT_EQ(back.lfQuality, 9);
    EXPECT_EQ(WideBufferToString(back.lfFaceName, 32), "Arial");
}

TEST(FontItem, TextFormRoundTripsAndIgnoresOtherTexts)
{
    auto doc = MakeDoc({});
    TFontItem* def = Fonts(*doc).GetFormatItem(0);
    const QString text = def->ToText();
    EXPECT_EQ(text, "Font(Fontname:Times New Roman;Height:14;Attr:0;Color:000000;Shadow:0;ShadColor:000000;"
                    "Scale:100;Script:0;Underline:0;UnderlineColor:000000;Strikethrough:0;StrikeColor:000000)");
    // The 80 bytes leave out the reserved field at offset 80, which the text form does not carry.
    EXPECT_EQ(std::memcmp(&TFontItem::InitFromText(text)->Format(), &def->Format(), 80), 0);

    struct Case {
        const char* Text;
        const char* Face;
        int Height;
        TColor Color;
    };
    // Names and values may have spaces around them, and of a repeated name the last value wins,
    // here 11. A colour is written red first but held with red in the low byte, so FF8000 reads as
    // 0x0080FF. Parts with an unknown or empty name, no value or a value that is no number are
    // skipped. Without the exact "Font(" and the closing bracket nothing is read, and height and
    // colour stay 0.
    const Case cases[] = {
        {"Font( Height : 9 ;Fontname:Arial)", "Arial", 9, 0},
        {"Font(Height:9;Height:11;Color:#FF8000)", "", 11, 0x0080FF},
        {"Font(:5;Height;Colour:00FF00;Height:x)", "", 0, 0},
        {"font(Height:9)", "", 0, 0},
        {"Font(Height:9", "", 0, 0},
        {"Font()", "", 0, 0},
    };
    for (const Case& c : cases) {
        const auto item = TFontItem::InitFromText(QString::fromLatin1(c.Text));
        EXPECT_EQ(AnsiBufferToString(item->Format().ftFaceName), c.Face) << c.Text;
        EXPECT_EQ(test::Val(item->Format().ftHeight), c.Height) << c.Text;
        EXPECT_EQ(test::Val(item->Format().ftColor), c.Color) << c.Text;
    }
}

TEST(FontItem, DescriptionsInBothLanguages)
{
    TCharFormat f = CharFormat("Arial", 12);
    f.ftScale = 100;
    EXPECT_EQ(TFontItem::InitFrom(f)->EnglishDescription(),
              "~BCharacter format:~b\r\n     Font name: Arial; Font size: 12;\r\n     Regular; ; \r\n"
              "     No shadow; Scale: 100%; ");
    // Underline 1 and strike-out 2 print as words without their style, but the shadow prints its
    // number. The script's sign picks superscript or subscript.
    f.ftAttr = faBold | faItalic;
    f.ftUnderline = 1;
    f.ftStrikethrough = 2;
    f.ftShadow = 3;
    f.ftScript = 1;
    EXPECT_EQ(TFontItem::InitFrom(f)->EnglishDescription(),
              "~BCharacter format:~b\r\n     Font name: Arial; Font size: 12;\r\n     Bold; Italic; Underline; "
              "Strikethrough; \r\n     Shadow: 3; Scale: 100%; Superscript");
    f.ftScript = -1;
    EXPECT_EQ(TFontItem::InitFrom(f)->Description(),
              QString::fromUtf8("Định dạng chữ:\r\n     Font chữ: Arial; Cỡ chữ: 12;\r\n     Đậm; Nghiêng; "
                                "Gạch dưới; Gạch giữa; \r\n     Đổ bóng: 3; Co giãn: 100%; Chỉ số dưới"));
}

TEST(FontTable, StoredTableRoundTripsWithEntryIndexes)
{
    auto doc = MakeDoc({});
    TEditorFonts& t = Fonts(*doc);
    for (int16_t h : {20, 22}) {
        TCharFormat f = Sized(h);
        f.ftReserved = 99;
        t.Add(TFontItem::InitFrom(f));
    }
    // Four bytes ahead of the table give it an offset other than 0. SaveTo and LoadFrom return the
    // offset just past the table, 4 + 3 * 84 = 256.
    QByteArray block(4 + int(t.Size()), '\0');
    const auto* data = reinterpret_cast<const uint8_t*>(block.constData());
    EXPECT_EQ(t.SaveTo(reinterpret_cast<uint8_t*>(block.data()), 4), 4 + 3 * 84);
    EXPECT_EQ(block.at(4 + 84 + 80), 99); // writers store what the field holds

    auto other = MakeDoc({});
    TEditorFonts& u = Fonts(*other);
    EXPECT_EQ(u.LoadFrom(data, 4, 3, block.size()), 4 + 3 * 84);
    ASSERT_EQ(u.Count(), 3);
    // Loading replaces the reserved field, stored as 99 in entries 1 and 2, with the entry's
    // index.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test::Val(u.GetFormatItem(i)->Format().ftReserved), i);
    EXPECT_EQ(test::Val(u.GetFormatItem(2)->Format().ftHeight), 22);
    EXPECT_EQ(u.GetFormatItem(2)->EditorInfo, other.get());
    EXPECT_GT(u.GetFormatItem(2)->FontHeight(), 0); // its runtime font was built

    EXPECT_EQ(u.LoadFrom(data, 4, 9, block.size()), 4 + 3 * 84); // only whole records
    EXPECT_EQ(u.Count(), 3);
    // With no records the offset does not move, and the table is left with one entry, so there is
    // still an entry 0 to fall back on.
    EXPECT_EQ(u.LoadFrom(data, 4, 0, block.size()), 4);
    EXPECT_EQ(u.Count(), 1); // never empty

    QByteArray streamed;
    QBuffer out(&streamed);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(t.SaveToStream(out));
    EXPECT_EQ(streamed, block.mid(4));
    QBuffer in(&streamed);
    in.open(QIODevice::ReadOnly);
    // The stream holds three records. The fourth cannot be read and becomes an entry of height 0,
    // still numbered with its index.
    u.Read(in, 4, 0);
    ASSERT_EQ(u.Count(), 4);
    EXPECT_EQ(test::Val(u.GetFormatItem(1)->Format().ftHeight), 20);
    EXPECT_EQ(test::Val(u.GetFormatItem(3)->Format().ftHeight), 0); // past the stream's end
    EXPECT_EQ(test::Val(u.GetFormatItem(3)->Format().ftReserved), 3);
}

TEST(FontTable, MoreRecordsThanIndexesAreReadPast)
{
    QByteArray block(200 * 84, '\0');
    // Byte 51 is the low byte of the height. Heights run from 1 to 100 and repeat from record 100
    // on; loading keeps such equal records, since merging them would shift the indexes that
    // characters hold. Therefore 128 entries are left, not 100.
    for (int i = 0; i < 200; ++i) block[i * 84 + 51] = char(i % 100 + 1);
    auto doc = MakeDoc({});
    // The returned offset is past all 200 records, 16800, although 128 are kept, so a caller can
    // read on at whatever follows the table.
    EXPECT_EQ(Fonts(*doc).LoadFrom(reinterpret_cast<const uint8_t*>(block.constData()), 0, 200, block.size()),
              200 * 84);
    EXPECT_EQ(Fonts(*doc).Count(), 128);
}

TEST(FontItem, FaceNamesNameAWidth)
{
    struct Case {
        const char* Face;
        const char* Family;
        QFont::Stretch Width;
    };
    // The name is cut at the first dash, whatever follows. The rest gives a width if the whole of
    // it is a width name, regardless of case: narrow counts, but Foo and UltraExpanded-x leave the
    // font unstretched.
    const Case cases[] = {
        {"Arial-Condensed", "Arial", QFont::Condensed},   {"Arial-narrow", "Arial", QFont::SemiCondensed},
        {"Arial-Foo", "Arial", QFont::Unstretched},       {"Arial", "Arial", QFont::Unstretched},
        {"A-UltraExpanded-x", "A", QFont::Unstretched},   {"Sans-ExtraExpanded", "Sans", QFont::ExtraExpanded},
    };
    for (const Case& c : cases) {
        QString family;
        // Not initialised, so SplitFaceName has to set it even for a name without a dash.
        QFont::Stretch width;
        SplitFaceName(QString::fromLatin1(c.Face), family, width);
        EXPECT_EQ(family, c.Family) << c.Face;
        EXPECT_EQ(width, c.Width) << c.Face;
    }
}

TEST(FontItem, ScriptTextGetsASmallerSystemFontAndAShift)
{
    auto doc = MakeDoc({});
    // Set before the formats are added, because adding one builds its system font for the current
    // scale.
    doc->eiScale = 2;
    TEditorFonts& t = Fonts(*doc);
    const TCharFormat plain = CharFormat("DejaVu Sans", 14);
    TCharFormat super = plain, sub = plain;
    super.ftScript = 1;
    sub.ftScript = -1;
    TFontItem* p = t.GetFormatItem(t.AddFontFormat(&plain));
    TFontItem* up = t.GetFormatItem(t.AddFontFormat(&super));
    TFontItem* down = t.GetFormatItem(t.AddFontFormat(&sub));
    // 14 * 96 / 72 * 2 = 37.3 gives 37 pixels; the superscript font is built at 10 points, 26.7,
    // which gives 27.
    EXPECT_EQ(p->LayoutFont().pixelSize(), 37);  // 14 pt at 96 dpi, twice
    EXPECT_EQ(up->LayoutFont().pixelSize(), 27); // 10 pt
    EXPECT_FLOAT_EQ(up->Position(), -up->Baseline() / 3);
    EXPECT_FLOAT_EQ(down->Position(), down->Baseline() / 4);
    EXPECT_FLOAT_EQ(p->Position(), 0);
    EXPECT_NEAR(p->Baseline(), QFontMetricsF(p->LayoutFont()).ascent() / 2, 1e-4);
}

TEST(FontItem, CreateFontEventRewritesTheFormatBeforeTheBuild)
{
    auto doc = MakeDoc({});
    TEditorFonts& t = Fonts(*doc);
    int calls = 0;
    // F points at the item's own format, so the height written here is the one that stays in the
    // table.
    t.SetOnCreateFont([&](QWidget* Sender, TCharFormat* F, TFontItem* Item) {
        EXPECT_EQ(Sender, nullptr);
        EXPECT_EQ(&Item->Format(), F);
        ++calls;
        F->ftHeight = 30;
    });
    const TCharFormat f = Sized(10);
    TFontItem* item = t.GetFormatItem(t.AddFontFormat(&f));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(test::Val(item->Format().ftHeight), 30);
    EXPECT_EQ(item->EmSize(), 10);
    EXPECT_EQ(test::Val(t.GetFormatItem(0)->Format().ftHeight), 14); // the default entry does not get it
    // The default entry was built before the handler was set. Rebuilding runs the handler for both
    // entries, which takes the calls from 1 to 3, and entry 0 now gets height 30 as well.
    t.RecreateFonts();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(test::Val(t.GetFormatItem(0)->Format().ftHeight), 30);
}

TEST(FontItem, DescentEventCorrectsTheSystemFontInLayoutUnits)
{
    auto doc = MakeDoc({});
    doc->eiScale = 2;
    // Set before the format is added, since the event acts when the font is built.
    doc->SetOnGetDescent([](TObject*, float& d) { d = 6; });
    TCharFormat f = Sized(12);
    TFontItem* item = Fonts(*doc).GetFormatItem(Fonts(*doc).AddFontFormat(&f));
    // Drawn 6 device pixels (3 units) higher than without the event.
    QImage a = BlankImage(200, 80), b = BlankImage(200, 80);
    {
        QPainter p(&a);
        item->TextOut(p, 10, 30, QStringLiteral("H").constData(), 1);
    }
    doc->SetOnGetDescent({});
    // Without a rebuild the item would keep the correction it got from the removed handler.
    item->ReCreateFont();
    {
        QPainter p(&b);
        item->TextOut(p, 10, 30, QStringLiteral("H").constData(), 1);
    }
    // Finds the topmost row with a clearly opaque pixel; the limit of 128 passes over faint
    // smoothed edges, and -1 means nothing was drawn.
    auto firstRow = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 128) return y;
        return -1;
    };
    ASSERT_GE(firstRow(b), 0);
    EXPECT_EQ(firstRow(b) - firstRow(a), 6);
}

} // namespace
} // namespace pimoli
