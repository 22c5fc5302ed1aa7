// Bitmap fonts: the glyph map, the font file in all its forms, strips, colours and caches.
#include "DibFontTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace pimoli {
namespace {

using namespace pimoli::test;

// ---- characters to glyphs ---------------------------------------------------------------------

struct TGlyphCase {
    char16_t Char;
    // Index into dfTable, which starts at the space: 'A' is code 65, so its glyph is 65 - 32 = 33.
    // Control characters below 32 have no glyph and give -1.
    int Base;
    // Glyph of the tone mark drawn with the base, 232 to 236. Here 0 means no mark, although 0 is
    // also the index of the space glyph.
    int Mark;
    // Row of LetterGlyphTable the character was found through. It is -1 for codes up to 255, which
    // map straight to code - 32, and for characters that fall back to a substitute glyph.
    int Row;
};

TEST(DibFontGlyphMap, CharactersFindTheirGlyphs)
{
    // The cases sit on both sides of each boundary: 31 and 32, 0x80 and 0xFF, 0x2134 and 0x2135.
    // Inside the map an unknown character takes glyph 237; from 0x2135 on it takes 31, the
    // question mark. 0x25CF is an exception that borrows glyph 117, and a lone surrogate such as
    // 0xD83D also ends at 31.
    const TGlyphCase cases[] = {
        {9, -1, 0, -1},       {31, -1, 0, -1},       {u' ', 0, 0, -1},       {u'A', 33, 0, -1},
        {u'?', 31, 0, -1},    {u'é', 201, 0, -1},    {0x80, 96, 0, -1},      {0xFF, 223, 0, -1},
        {u'ệ', 202, 236, 71}, {u'Ấ', 162, 232, 2},   {u'ă', 227, 0, 58},     {u'Ă', 224, 0, 7},
        {u'đ', 231, 0, 101},  {u'Đ', 176, 0, 50},    {u'ỉ', 230, 234, 72},   {u'ị', 73, 236, 74},
        {u'€', 96, 0, 102},   {u'Ÿ', 127, 0, 127},   {0x0416, 237, 0, -1},   {0x2134, 237, 0, -1},
        {0x2135, 31, 0, -1},  {0x3000, 31, 0, -1},   {0x25CF, 117, 0, -1},   {0xD83D, 31, 0, -1},
    };
    for (const TGlyphCase& c : cases) {
        const TCharGlyphs g = CharToGlyphs(c.Char);
        EXPECT_EQ(g.Base, c.Base) << std::hex << int(c.Char);
        EXPECT_EQ(g.Mark, c.Mark) << std::hex << int(c.Char);
        EXPECT_EQ(g.Row, c.Row) << std::hex << int(c.Char);
    }
}

// The letter table agrees with Unicode: a Vietnamese letter decomposes into its base letter and
// its tone mark, and the Windows-1252 rows sit at their code-page byte.
TEST(DibFontGlyphMap, LetterTableAgreesWithUnicodeAndCodePage)
{
    // Combining mark to glyph: acute, grave, hook above, tilde and dot below, in the order the
    // mark glyphs take from 232 to 236.
    const std::map<char16_t, int> toneGlyph = {{0x0301, 232}, {0x0300, 233}, {0x0309, 234}, {0x0303, 235}, {0x0323, 236}};
    const std::map<QString, int> specialBase = {{"Ă", 224}, {"Ơ", 225}, {"Ư", 226}, {"ă", 227},
                                                {"ơ", 228}, {"ư", 229}, {"đ", 231}, {"Đ", 176}}; // Đ borrows Ð
    for (int row = 0; row < LetterGlyphCount; ++row) {
        const TLetterGlyph& l = LetterGlyphTable[size_t(row)];
        // For a letter of the table the map holds its row number, not a glyph index, so the two
        // tables must be changed together. Moving a row without updating the map fails here.
        EXPECT_EQ(CharGlyphMap[l.Code], row);
        const QString letter(QChar(l.Code));
        // Rows from 102 on hold characters that Windows-1252 encodes in one byte. The euro sign is
        // byte 0x80 = 128, so its base is 128 - 32 = 96, and these rows carry no tone mark.
        if (row >= 102) {
            const QByteArray ansi = StringToAnsi(letter);
            ASSERT_EQ(ansi.size(), 1);
            EXPECT_EQ(l.Base, uint8_t(ansi[0]) - 32) << row;
            EXPECT_EQ(l.Mark, 0);
            continue;
        }
        // Full decomposition separates the tone from the rest of the letter. The tone need not
        // come last: "ệ" becomes e, dot below, circumflex, because canonical order puts marks
        // below first, so the loop has to search for it.
        QString nfd = letter.normalized(QString::NormalizationForm_D);
        int mark = 0;
        for (qsizetype i = 0; i < nfd.size(); ++i)
            if (toneGlyph.count(nfd[i].unicode())) {
                mark = toneGlyph.at(nfd[i].unicode());
                nfd.remove(i, 1);
                break;
            }
        EXPECT_EQ(l.Mark, mark) << row;
        // Recomposing without the tone joins the circumflex, breve or horn to its letter again.
        // "ệ" without its dot below becomes "ê", code 234, and the expected base is 234 - 32 =
        // 202.
        const QString base = nfd.normalized(QString::NormalizationForm_C);
        int expected;
        // "ỉ" takes the dotless glyph 230 so that the hook does not meet the dot of the i. "ị" has
        // its mark below (236) and keeps the ordinary i, 105 - 32 = 73.
        if (base == "i" && mark && mark != 236) expected = 230; // dotless base under a mark above
        else if (specialBase.count(base)) expected = specialBase.at(base);
        else expected = base[0].unicode() - 32;
        EXPECT_EQ(l.Base, expected) << row;
    }
    // Below 256 the map holds glyph indices, whereas letters above that hold row numbers. A reader
    // of the map must therefore look at the character code before interpreting the value.
    for (int c = 32; c <= 255; ++c) EXPECT_EQ(CharGlyphMap[size_t(c)], c - 32);
    int letters = 0;
    // Values below LetterGlyphCount are row numbers in this range. Counting them catches a stray
    // entry that lands on a letter row although the table has no such letter, which the check by
    // row above would not notice.
    for (int c = 256; c < CharGlyphMapSize; ++c) letters += CharGlyphMap[size_t(c)] < LetterGlyphCount;
    EXPECT_EQ(letters, LetterGlyphCount);
}

// ---- loading and saving -----------------------------------------------------------------------

bool SameStripAlpha(const QImage& A, const QImage& B)
{
    // Sizes are compared first, so the pixel loop can index both images with the same coordinates.
    // Colour is left out on purpose: a mask file stores coverage alone, and the loader paints the
    // ink black or white according to the canvas mode.
    if (A.size() != B.size()) return false;
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (qAlpha(A.pixel(x, y)) != qAlpha(B.pixel(x, y))) return false;
    return true;
}

TEST(DibFontFile, SavesAndLoadsBackByteForByte)
{
    const TTestFontSpec specs[] = {
        {},
        {.Outline = true, .Shadow = true},
        {.Shadow = true},
        {.Name = "Color Font", .ColorStrip = true},
        {.Outline = true, .Shadow = true, .ColorStrip = true},
    };
    for (const TTestFontSpec& s : specs) {
        auto made = MakeFont(s);
        // Fractional and negative bearings on one glyph show that the float fields survive the
        // trip through the file. Both values are exact in binary, so plain equality can be used
        // below.
        made->Header().dfTable[40].LeftBearing = 1.5f;
        made->Header().dfTable[40].RightBearing = -0.25f;
        const QByteArray first = SaveFontBytes(*made);
        ASSERT_FALSE(first.isEmpty());
        // Nine bytes are compared: the eight letters and the terminating zero that belongs to the
        // identification field.
        EXPECT_EQ(std::memcmp(first.constData(), "DFONTFMX", 9), 0);

        TDibFont f;
        ASSERT_TRUE(LoadFontBytes(f, first));
        EXPECT_FALSE(f.OldVersion());
        EXPECT_EQ(f.FontName(), s.Name);
        EXPECT_EQ(f.SpecialFontWithAlpha, s.ColorStrip);
        EXPECT_EQ(f.OutlineBitmap() != nullptr, s.Outline);
        EXPECT_EQ(f.ShadowBitmap() != nullptr, s.Shadow);
        EXPECT_EQ(+f.Header().dfTable[40].LeftBearing, 1.5f);
        EXPECT_EQ(+f.Header().dfChannels, +made->Header().dfChannels);
        ASSERT_NE(f.FontBitmap(), nullptr);
        // A colour strip must come back with identical pixels, while a mask strip can match only
        // in its alpha.
        if (s.ColorStrip) EXPECT_EQ(*f.FontBitmap(), *made->FontBitmap());
        else EXPECT_TRUE(SameStripAlpha(*f.FontBitmap(), *made->FontBitmap()));
        // Saving the loaded font again compares the whole file at once, so header fields that have
        // no check of their own above are covered too.
        EXPECT_EQ(SaveFontBytes(f), first);
    }
}

// A mask strip is no larger than the glyphs of its header address: as wide as a 16-bit left
// reaches with the widest glyph, as tall as the lowest glyph's top plus the font's height. A taller
// or wider stored strip is refused rather than allocated.
TEST(DibFontFile, StripsLargerThanTheGlyphsAddressAreRefused)
{
    TTestFontSpec shape;
    shape.Height = 16;
    shape.Outline = true;
    const int W = StripWidth(shape), widest = 10;
    // With height 16 and glyph tops at 0, the tallest strip allowed has 16 rows, so 17 is one too
    // many. The widest is 65535 + 10 = 65545 columns, so 65546 is one too many. The last size is
    // narrow enough but far too tall.
    const QSize sizes[] = {{W, 2048}, {W, 17}, {0xFFFF + widest + 1, 16}, {16384, 512}};
    for (const QSize size : sizes) {
        // 0 puts the oversized strip in the font's place and 1 in the outline's, since both are
        // read from the file with sizes of their own.
        for (int which : {0, 1}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " strip " << which);
            auto made = MakeFont(shape);
            auto big = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
            big->fill(0);
            if (which == 0) made->SetFontImage(std::move(big));
            else made->SetOutlineBitmap(std::move(big));
            const QByteArray bytes = SaveFontBytes(*made);
            ASSERT_FALSE(bytes.isEmpty());
            TDibFont f;
            EXPECT_FALSE(LoadFontBytes(f, bytes));
            // A refused load may still not hold a huge image. The pixels left in the font and
            // outline strips together are held to two strips of the largest legal size, 2 x 65545
            // x 16.
            const qint64 pixels = (f.FontBitmap() ? f.FontBitmap()->width() * qint64(f.FontBitmap()->height()) : 0)
                + (f.OutlineBitmap() ? f.OutlineBitmap()->width() * qint64(f.OutlineBitmap()->height()) : 0);
            EXPECT_LE(pixels, 2 * qint64(0xFFFF + widest) * shape.Height);
        }
    }
    // The largest strips the glyphs address, with a glyph moved down a row band, load.
    auto made = MakeFont(shape);
    // The height limit follows the lowest glyph: top 16 plus font height 16 allows 32 rows.
    // Without this line the 32-row strip below would be refused like the 17-row one above.
    made->Header().dfTable[40].Top = 16;
    made->SetFontImage(std::make_unique<QImage>(0xFFFF + widest, 32, QImage::Format_ARGB32_Premultiplied));
    made->FontBitmap()->fill(0);
    TDibFont f;
    ASSERT_TRUE(LoadFontBytes(f, SaveFontBytes(*made)));
    ASSERT_NE(f.FontBitmap(), nullptr);
    EXPECT_EQ(f.FontBitmap()->size(), QSize(0xFFFF + widest, 32));
}

TEST(DibFontFile, SaveToFileAddsExtensionAndRefusesWithoutStrip)
{
    QTemporaryDir dir;
    auto f = MakeFont();
    // A name without an extension gets ".dfu", while "y.bin" keeps its own. Backslashes are
    // accepted as folder separators on saving and loading alike.
    EXPECT_TRUE(f->SaveToFile(dir.filePath("x")));
    EXPECT_TRUE(QFile::exists(dir.filePath("x.dfu")));
    EXPECT_TRUE(f->SaveToFile(dir.path() + "\\y.bin"));
    EXPECT_TRUE(QFile::exists(dir.filePath("y.bin")));

    TDibFont loaded;
    EXPECT_TRUE(loaded.LoadFromFile(dir.path() + "\\x.dfu"));
    EXPECT_EQ(loaded.FontName(), "Test");

    TDibFont empty;
    // A font without a strip must be refused before the file is created, hence the check that no
    // "z.dfu" appears.
    EXPECT_FALSE(empty.SaveToFile(dir.filePath("z")));
    EXPECT_FALSE(QFile::exists(dir.filePath("z.dfu")));
    EXPECT_FALSE(empty.LoadFromFile(dir.filePath("missing.dfu")));
    // Saving does not create missing folders; it reports false.
    EXPECT_FALSE(f->SaveToFile(dir.filePath("no/such/folder/font.dfu")));
}

TEST(DibFontFile, OlderFormsLoadConverted)
{
    TTestFontSpec s;
    s.Name = "Old";
    s.Leading = 2;
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        TDibFont f;
        ASSERT_TRUE(LoadFontBytes(f, OldFontBytes(kind, s, dfcReadable | dfcOutline)));
        EXPECT_TRUE(f.OldVersion());
        EXPECT_EQ(f.FontName(), "Old");
        // After conversion the header reads as a current one, with the new identification and
        // version, so later code needs no branch for old fonts. OldVersion() is what still tells
        // where the font came from.
        const TDibFontFileHeader& h = f.Header();
        EXPECT_EQ(std::string(h.dfIdentifier), "DFONTFMX");
        EXPECT_EQ(+h.dfVersion, DibFontVersion);
        EXPECT_EQ(+h.dfSize, 16u);
        EXPECT_EQ(+h.dfHeight, 12);
        EXPECT_EQ(+h.dfBaseline, 9);
        EXPECT_EQ(+h.dfExternalLeading, 2);
        EXPECT_EQ(+h.dfMaxWidth, uint32_t(StripWidth(s)));
        // External leading counts in both measures: text height is 12 + 2 = 14 and the baseline is
        // 9 + 2 = 11, although the header fields keep 12 and 9.
        EXPECT_EQ(f.TextHeight(), 14);
        EXPECT_EQ(f.Baseline(), 11);
        for (int g : {0, 33, 200}) {
            EXPECT_EQ(+h.dfTable[g].Left, GlyphLeft(s, g));
            EXPECT_EQ(+h.dfTable[g].Top, 0);
            EXPECT_EQ(+h.dfTable[g].Width, s.Width(g));
        }
        // Form 3 stores bearings, glyphs above 223 and mark offsets; form 2 lacks them, so they
        // must read as zero or as the default glyph. The expected numbers follow the patterns of
        // the test file: glyph 200 has left bearing 200 % 3 = 2, and row 71 has dx 71 % 5 = 1 and
        // dy -(71 % 7) = -1.
        if (kind == 3) {
            EXPECT_EQ(+h.dfTable[200].LeftBearing, float(200 % 3));
            EXPECT_EQ(+h.dfTable[201].RightBearing, -1.0f);
            EXPECT_EQ(+h.dfTable[236].Width, 4);
            EXPECT_EQ(+h.dfAccents[71].dx, 71 % 5);
            EXPECT_EQ(+h.dfAccents[71].dy, -(71 % 7));
            // The ascent is the smallest mark offset, and with dy = -(row % 7) the smallest value
            // is -6.
            EXPECT_EQ(f.tmAscent, -6);
        } else {
            EXPECT_EQ(+h.dfTable[200].LeftBearing, 0.0f);
            EXPECT_EQ(+h.dfTable[200].RightBearing, 0.0f);
            EXPECT_EQ(+h.dfAccents[71].dx, 0);
            EXPECT_EQ(f.tmAscent, 0);
            // Glyphs 224..255 are missing in this form and take the default ("?" here).
            EXPECT_EQ(+h.dfTable[236].Width, +h.dfTable[QuestionGlyph].Width);
            EXPECT_EQ(+h.dfTable[236].Left, +h.dfTable[QuestionGlyph].Left);
        }
        // Strips were stored bottom row first.
        ASSERT_NE(f.FontBitmap(), nullptr);
        ASSERT_NE(f.OutlineBitmap(), nullptr);
        EXPECT_EQ(f.ShadowBitmap(), nullptr);
        // A column inside the "A", glyph 33. At row 0 the font strip is blank while the outline is
        // inked, so two strips read in the wrong order would fail here as well.
        const int x = GlyphLeft(s, 33) + 2;
        EXPECT_EQ(qAlpha(f.FontBitmap()->pixel(x, 0)), 0);
        EXPECT_EQ(qAlpha(f.FontBitmap()->pixel(x, GlyphTop)), 255);
        EXPECT_EQ(qAlpha(f.OutlineBitmap()->pixel(x, 0)), 255);
        // Converted fonts are saved in the current form.
        TDibFont again;
        ASSERT_TRUE(LoadFontBytes(again, SaveFontBytes(f)));
        EXPECT_FALSE(again.OldVersion());
        EXPECT_TRUE(SameStripAlpha(*again.FontBitmap(), *f.FontBitmap()));
    }
}

TEST(DibFontFile, RejectedFormsRaiseTheOldVersionError)
{
    TTestFontSpec s;
    QByteArray current = FontFileBytes(s);
    QByteArray noChannels = current;
    // Offset 4125 is the last byte of the 4126-byte header. Setting it to 1 has the current form
    // refused in the same way as the older forms with channel values 0 and 1; a font that loads
    // has a value of at least 2.
    noChannels[4125] = 1;
    const QByteArray rejected[] = {OldFontBytes(1, s, 0), OldFontBytes(2, s, 0), OldFontBytes(3, s, 1), noChannels};
    for (const QByteArray& bytes : rejected) {
        TDibFont f;
        // A good font is loaded first so that there is a strip to lose. Otherwise the null check
        // after the exception would pass without showing that anything had been released.
        ASSERT_TRUE(LoadFontBytes(f, current));
        try {
            LoadFontBytes(f, bytes);
            ADD_FAILURE() << "no exception";
        } catch (const EDibFontError& e) {
            EXPECT_STREQ(e.what(), "Old version of DibFont not supported");
        }
        EXPECT_EQ(f.FontBitmap(), nullptr); // released before the header was judged
    }
}

TEST(DibFontFile, UnknownIdentificationGivesFalse)
{
    // The explicit length 7 keeps the zero byte after "DFONTU" in the array, which a plain C
    // string would drop. The "xx" behind it then fills the rest of the nine-byte field.
    const QByteArray texts[] = {"", "DFONT", "dfontfmx", "DFONTFMY", "DibFonts", QByteArray("DFONTU\0", 7) + "xx"};
    for (const QByteArray& id : texts) {
        QByteArray bytes = FontFileBytes();
        // The identification is padded with zeros to nine bytes, or cut to nine, so the rest of
        // the file stays at its offsets and the text is the sole difference from a loadable font.
        bytes.replace(0, 9, id.leftJustified(9, '\0', true));
        TDibFont f;
        if (id.startsWith("DFONTU")) {
            // A real older identification reads that form: here cut short.
            EXPECT_FALSE(LoadFontBytes(f, bytes.left(100)));
            continue;
        }
        EXPECT_FALSE(LoadFontBytes(f, bytes)) << id.constData();
        EXPECT_EQ(f.FontBitmap(), nullptr);
    }
}

// Every truncation of every form fails cleanly: false (or, for a rejected form whose header is
// whole, the old-version error), and no strip is left behind.
TEST(DibFontFile, EveryTruncationFailsCleanly)
{
    TTestFontSpec small;
    // Every seventh glyph is empty, which brings the filling of missing glyphs into play. The
    // strips stay tiny because the loop below loads the font once for each byte of the file.
    small.Width = [](int g) { return g % 7 == 0 ? 0 : 1 + g % 3; };
    small.Height = 5;
    small.Baseline = 4;
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int RejectFrom; // header length from which the form raises; -1 never
    };
    TTestFontSpec outlined = small;
    outlined.Outline = outlined.Shadow = true;
    TTestFontSpec colored = small;
    colored.ColorStrip = true;
    colored.Shadow = true;
    const TCase cases[] = {
        {"4.0 masks", FontFileBytes(outlined), -1},
        {"4.0 colour", FontFileBytes(colored), -1},
        {"DFONTU", OldFontBytes(3, small, dfcReadable | dfcOutline | dfcShadow), -1},
        {"DFONTEX", OldFontBytes(2, small, dfcReadable | dfcShadow), -1},
        {"DibFont", OldFontBytes(1, small, 0), 1496},
    };
    const QByteArray good = FontFileBytes();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TDibFont whole;
            // A form that raises even when complete cannot be loaded here; the loop below covers
            // it through its header length.
            if (c.RejectFrom < 0) {
                EXPECT_TRUE(LoadFontBytes(whole, c.Bytes));
            }
        }
        for (int len = 0; len < c.Bytes.size(); ++len) {
            TDibFont f;
            // The result starts as true, so an unexpected exception fails both checks below
            // instead of passing for a clean refusal.
            bool raised = false, result = true;
            try {
                result = LoadFontBytes(f, c.Bytes.left(len));
            } catch (const EDibFontError&) {
                raised = true;
            }
            // For the oldest form the header ends at 1496 bytes. With 1495 bytes the load is an
            // ordinary failure giving false; from 1496 on the header can be judged and the
            // old-version error is raised.
            if (c.RejectFrom >= 0 && len >= c.RejectFrom) {
                EXPECT_TRUE(raised) << len;
            } else {
                EXPECT_FALSE(raised) << len;
                EXPECT_FALSE(result) << len;
            }
            EXPECT_EQ(f.FontBitmap(), nullptr) << len;
            EXPECT_EQ(f.OutlineBitmap(), nullptr) << len;
            EXPECT_EQ(f.ShadowBitmap(), nullptr) << len;
        }
        // A reload that fails keeps the font it had.
        TDibFont kept;
        // ReloadFromStream differs from a plain load in what a failure leaves behind: loading
        // gives up the old strip first, while reloading must keep it until the new font has been
        // read.
        ASSERT_TRUE(LoadFontBytes(kept, good));
        QBuffer buf;
        buf.setData(c.Bytes.left(c.Bytes.size() / 2));
        buf.open(QIODevice::ReadOnly);
        bool reloaded = true;
        // Half a file of the oldest form may fail either by false or by exception, depending on
        // whether its header is whole. Both count as a failed reload.
        try {
            reloaded = kept.ReloadFromStream(buf);
        } catch (const EDibFontError&) {
            reloaded = false;
        }
        EXPECT_FALSE(reloaded);
        EXPECT_NE(kept.FontBitmap(), nullptr);
    }
}

// What the font loader promises: false (or the old-version error) leaves no strip; true gives a
// 4.0 header whose channel bits match the strips held, strips of a real size (the old forms' as
// the header says), every glyph filled from the default entry, and glyph lookups whose drawing
// advances as far as measuring says.
void ExpectWholeOrEmpty(TDibFont& f, bool Loaded, bool Old, const QString& Text, QPainter& p)
{
    if (!Loaded) {
        EXPECT_EQ(f.FontBitmap(), nullptr);
        EXPECT_EQ(f.OutlineBitmap(), nullptr);
        EXPECT_EQ(f.ShadowBitmap(), nullptr);
        EXPECT_EQ(f.ColorItemCount(), 0);
        return;
    }
    const TDibFontFileHeader& h = f.Header();
    EXPECT_STREQ(h.dfIdentifier, "DFONTFMX");
    EXPECT_EQ(h.dfVersion, DibFontVersion);
    // Values 0 and 1 are refused as an old version, so a loaded header cannot hold them.
    EXPECT_GE(h.dfChannels, 2);
    EXPECT_EQ(f.OldVersion(), Old);
    EXPECT_EQ(f.SpecialFontWithAlpha, bool(h.dfChannels & dfcColorStrip));
    // A file may legally end without a strip and still load. Such a font has no colour item, while
    // one with a strip starts with exactly one.
    EXPECT_EQ(f.ColorItemCount(), f.FontBitmap() ? 1 : 0);
    // The check runs one way: a strip that is held must have its channel bit set. A bit without a
    // strip is not treated as an error here, nor is it for the shadow.
    if (f.OutlineBitmap()) {
        EXPECT_TRUE(h.dfChannels & dfcOutline);
    }
    if (f.ShadowBitmap()) {
        EXPECT_TRUE(h.dfChannels & dfcShadow);
    }
    for (const QImage* strip : {f.FontBitmap(), f.OutlineBitmap(), f.ShadowBitmap()}) {
        if (!strip) continue;
        EXPECT_FALSE(strip->isNull());
        EXPECT_EQ(strip->format(), QImage::Format_ARGB32_Premultiplied);
        // The older forms have no size of their own for a strip, so the header's width and height
        // decide it. Strips of the current form carry their own size and may differ from the
        // header.
        if (Old) {
            EXPECT_EQ(strip->size(), QSize(int(h.dfMaxWidth), h.dfHeight));
        }
    }
    // The bitwise or is zero when all three candidates for the default glyph are empty. Then there
    // is nothing to copy and empty glyphs may remain; otherwise no glyph may have width 0. A
    // failing ASSERT leaves just this helper, and the caller goes on.
    const int defaults = h.dfTable[DefaultGlyph].Width | h.dfTable[QuestionGlyph].Width | h.dfTable[SpaceGlyph].Width;
    for (int g = 0; g < GlyphCount; ++g)
        if (defaults) {
            ASSERT_NE(h.dfTable[g].Width, 0) << g;
        }
    // Starting from 0 means that offsets which are all positive give an ascent of 0.
    int ascent = 0;
    for (const auto& a : h.dfAccents) ascent = std::min<int>(ascent, a.dy);
    EXPECT_EQ(f.tmAscent, ascent);
    for (QChar ch : Text) {
        const TCharGlyphs g = CharToGlyphs(ch.unicode());
        EXPECT_LT(g.Base, GlyphCount);
        EXPECT_TRUE(g.Mark == 0 || (g.Mark >= 232 && g.Mark <= 236));
        EXPECT_LT(g.Row, LetterGlyphCount);
    }
    const float measured = f.TextWidth(Text);
    // Damaged bearings can hold infinities or NaN bit patterns, and one of them would spoil the
    // whole sum if it were taken as it stands.
    EXPECT_TRUE(std::isfinite(measured));
    // Without a font strip nothing is drawn and the advance is not comparable with the measured
    // width, so the two are compared only when a strip is held.
    const float drawn = f.WriteText(1, 1, Text, &p);
    if (f.FontBitmap()) {
        EXPECT_FLOAT_EQ(drawn, measured);
    }
}

// Damaged bytes anywhere (header values, table entries, sizes, strip data) load or fail without
// harm, and whatever loads is a whole font that draws without reading outside its strips.
TEST(DibFontFile, MutatedFilesLoadOrFailWithoutHarm)
{
    TTestFontSpec small;
    small.Width = [](int g) { return 1 + g % 4; };
    small.Height = 6;
    small.Baseline = 5;
    TTestFontSpec outlined = small;
    outlined.Outline = outlined.Shadow = true;
    const QByteArray sources[] = {FontFileBytes(outlined), FontFileBytes({.ColorStrip = true}),
                                  OldFontBytes(3, small, dfcReadable | dfcOutline), OldFontBytes(2, small, dfcReadable)};
    // The text mixes marked letters, plain ones, a space, a Windows-1252 sign and two characters
    // without glyphs, so lookups pass through letter rows, direct codes and both fallbacks.
    const QString text = QString::fromUtf8("Ấn ệ-x\u0416 €") + QChar(0x2135);
    uint32_t seed = 12345;
    // A generator with a fixed seed gives the same damage on each run, so the round number in the
    // trace is enough to find a failing file again. The unsigned arithmetic wraps by definition.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    QImage out = Canvas(64, 32);
    QPainter p(&out);
    int drawn = 0;
    for (const QByteArray& source : sources) {
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(round);
            QByteArray bytes = source;
            const int changes = 1 + int(next() % 8);
            for (int i = 0; i < changes; ++i) {
                // Mostly the header and the strip sizes, sometimes anywhere.
                const qsizetype limit = next() % 4 ? std::min<qsizetype>(bytes.size(), 4150) : bytes.size();
                // In an assignment the right side is evaluated first, so the new byte is drawn
                // before its position. Splitting this into two statements in the other order would
                // change all the files that follow.
                bytes[qsizetype(next() % uint32_t(limit))] = char(next() >> 24);
            }
            // The remainder is at most size - 1, so a cut file always loses at least one byte and
            // may become empty.
            if (next() % 5 == 0) bytes.truncate(qsizetype(next() % uint32_t(bytes.size())));
            TDibFont f;
            bool loaded = false;
            try {
                loaded = LoadFontBytes(f, bytes);
            } catch (const EDibFontError&) {
                loaded = false;
            }
            // A damaged identification text may name another form than the source's.
            const bool isOld = !bytes.startsWith("DFONTFMX");
            ExpectWholeOrEmpty(f, loaded, isOld, text, p);
            if (!loaded) continue;
            // Outline and shadow are switched on whether or not the font has such strips, so
            // drawing must cope with their absence. Word breaking, centring, underline and strokes
            // then run over the damaged tables too.
            f.SetOutline(true);
            f.SetShadow(true);
            f.Underline = true;
            f.StrokeStyle = 1;
            f.DrawText(&p, QRectF(0, 0, 40, 30), text, {dtoWordBreak, dtoCenter});
            f.CalcText(QRectF(0, 0, 20, 30), text);
            ++drawn;
        }
    }
    // There are 4 sources x 300 rounds = 1200 files, so more than a quarter must load. A loader
    // that refused nearly everything would pass the checks above but fail here.
    EXPECT_GT(drawn, 300); // damaged tables are drawn too, not only refused
}

QByteArray WithMaskStrip(const QByteArray& Font, uint32_t Packed, int32_t W, int32_t H, const QByteArray& Data)
{
    // Everything after the header is dropped and replaced by a single strip record: packed length,
    // width, height, data. The length is passed apart from the data so that a case can state a
    // false one.
    QByteArray out = Font.left(sizeof(TDibFontFileHeader));
    TByteWriter w(out);
    w.Put<uint32_t>(Packed);
    w.Put<int32_t>(W);
    w.Put<int32_t>(H);
    w.Write(Data);
    return out;
}

TEST(DibFontFile, DamagedMaskStripsAreRefused)
{
    TTestFontSpec s;
    s.Height = 2;
    const QByteArray font = FontFileBytes(s);
    // Coverage takes one byte per pixel, so 40 bytes of 255 make a fully inked strip of 20 x 2.
    QByteArray coverage(40, char(255)), packed;
    ZCompressBuffer(coverage.constData(), coverage.size(), packed);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Loads;
    };
    // A 10 x 2 strip needs 20 of the 40 unpacked bytes and loads; 20 x 3 would need 60. The huge
    // case asks for 2^40 pixels, which must be refused before memory is requested. In the last
    // case the file stops after a packed length of 0, which means that there is no strip, and the
    // load still succeeds.
    const TCase cases[] = {
        {"whole", WithMaskStrip(font, uint32_t(packed.size()), 20, 2, packed), true},
        {"more than needed", WithMaskStrip(font, uint32_t(packed.size()), 10, 2, packed), true},
        {"too few bytes", WithMaskStrip(font, uint32_t(packed.size()), 20, 3, packed), false},
        {"not zlib", WithMaskStrip(font, 40, 20, 2, coverage), false},
        {"zero width", WithMaskStrip(font, uint32_t(packed.size()), 0, 2, packed), false},
        {"negative height", WithMaskStrip(font, uint32_t(packed.size()), 20, -2, packed), false},
        {"huge strip", WithMaskStrip(font, uint32_t(packed.size()), 1 << 20, 1 << 20, packed), false},
        {"size past the end", WithMaskStrip(font, 1u << 31, 20, 2, packed), false},
        {"no strip", WithMaskStrip(font, 0, 0, 0, {}).left(sizeof(TDibFontFileHeader) + 4), true},
    };
    for (const TCase& c : cases) {
        TDibFont f;
        EXPECT_EQ(LoadFontBytes(f, c.Bytes), c.Loads) << c.Name;
        if (c.Loads && std::string(c.Name) != "no strip") {
            ASSERT_NE(f.FontBitmap(), nullptr) << c.Name;
            EXPECT_EQ(qAlpha(f.FontBitmap()->pixel(1, 1)), 255);
        }
    }
}

TEST(DibFontFile, MissingGlyphsTakeTheDefaultGlyph)
{
    struct TCase {
        int Width237;
        int Width31;
        int Expected; // the entry copied into missing glyphs
    };
    // The cases fix the order of choice: glyph 237 if it has a width, else 31, the question mark,
    // else 0, the space.
    const TCase cases[] = {{11, 9, 237}, {0, 9, 31}, {0, 0, 0}};
    for (const TCase& c : cases) {
        for (bool designing : {false, true}) {
            TTestFontSpec s;
            // Glyphs 100 to 109 are left empty, and 105 stands for them in the checks.
            s.Width = [c](int g) { return g == 237 ? c.Width237 : g == 31 ? c.Width31 : (g >= 100 && g < 110) ? 0 : 10; };
            TDibFont f;
            // This has to be set before loading, because the gaps are filled during the load. With
            // it on, empty glyphs stay empty and can be told from real ones.
            f.Designing = designing;
            ASSERT_TRUE(LoadFontBytes(f, FontFileBytes(s)));
            const TDibFontGlyph& e = f.Header().dfTable[105];
            const TDibFontGlyph& def = f.Header().dfTable[c.Expected];
            if (designing) {
                EXPECT_EQ(+e.Width, 0);
            } else {
                EXPECT_EQ(+e.Width, +def.Width) << c.Expected;
                EXPECT_EQ(+e.Left, +def.Left) << c.Expected;
            }
        }
    }
}

TEST(DibFontFile, MarkOffsetsGiveTheAscent)
{
    TTestFontSpec s;
    auto f = MakeFont(s);
    // Positive offsets surround the two negative ones, so the result must be the minimum, -7, and
    // not the first or last offset. When every offset is 4 the ascent is 0, and the second load
    // into the same font shows that the earlier -7 does not linger.
    for (auto& a : f->Header().dfAccents) a.dy = 3;
    f->Header().dfAccents[90].dy = -7;
    f->Header().dfAccents[91].dy = -2;
    TDibFont g;
    ASSERT_TRUE(LoadFontBytes(g, SaveFontBytes(*f)));
    EXPECT_EQ(g.tmAscent, -7);
    for (auto& a : f->Header().dfAccents) a.dy = 4;
    ASSERT_TRUE(LoadFontBytes(g, SaveFontBytes(*f)));
    EXPECT_EQ(g.tmAscent, 0);
}

TEST(DibFontFile, GetFontnameReadsEveryForm)
{
    TTestFontSpec s;
    s.Name = "Tiếng Việt";
    // The bytes are built before the name changes, so the current form holds the accented name and
    // the older forms below hold "Latin".
    const QByteArray current = FontFileBytes(s);
    s.Name = "Latin";
    struct TCase {
        QByteArray Bytes;
        QString Name;
        qint64 After;
    };
    // After is where the stream must stand once the name is read: behind the header of a known
    // form, or at 0 for an unknown one, so that a caller can try another reader. -1 leaves the
    // position unchecked, as for the header cut short.
    const TCase cases[] = {
        {current, "Tiếng Việt", 4126},
        {OldFontBytes(1, s, 0), "Latin", 1496},
        {OldFontBytes(2, s, 2), "Latin", 1501},
        {OldFontBytes(3, s, 2), "Latin", 2461},
        {QByteArray("NotAFont and more"), "", 0},
        {current.left(100), "", -1},
    };
    for (const TCase& c : cases) {
        QBuffer buf;
        buf.setData(c.Bytes);
        buf.open(QIODevice::ReadOnly);
        EXPECT_EQ(TDibFont::GetFontname(buf), c.Name);
        if (c.After >= 0) {
            EXPECT_EQ(buf.pos(), c.After);
        }
    }
}

TEST(DibFontFile, StripsFromPictures)
{
    QTemporaryDir dir;
    QImage pic(3, 2, QImage::Format_RGB32);
    // Red alone gives the coverage: this colour has red 0 and must become transparent despite its
    // green and blue, while red 200 becomes alpha 200.
    pic.fill(qRgb(0, 9, 9));
    pic.setPixel(1, 0, qRgb(200, 0, 0));
    pic.setPixel(2, 1, qRgb(255, 255, 255));
    ASSERT_TRUE(pic.save(dir.filePath("strip.png")));

    auto f = MakeFont({.Outline = true});
    f->LoadShadowImage(dir.path() + "\\strip.png");
    f->LoadFontImage(dir.filePath("strip.png"));
    EXPECT_EQ(+f->Header().dfChannels, dfcReadable | dfcOutline | dfcShadow);
    EXPECT_FALSE(f->SpecialFontWithAlpha);
    for (QImage* img : {f->FontBitmap(), f->ShadowBitmap()}) {
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->size(), QSize(3, 2));
        EXPECT_EQ(qAlpha(img->pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(img->pixel(1, 0)), 200);
        EXPECT_EQ(img->pixel(2, 1), 0xFF000000u); // black ink, on the GPU canvas too
    }
    // A picture that cannot be read removes the strip already held and clears its channel bit, so
    // header and strips still agree.
    f->LoadOutlineImage(dir.filePath("none.png"));
    EXPECT_EQ(f->OutlineBitmap(), nullptr);
    EXPECT_EQ(+f->Header().dfChannels, dfcReadable | dfcShadow);
}

// ---- colours ---------------------------------------------------------------------------------------

TEST(DibFontColor, PlainCanvasRecoloursAndKeepsCopies)
{
    TCanvasModeGuard plain(false);
    auto f = LoadedFont();
    ASSERT_NE(f, nullptr);
    const QPoint ink(GlyphLeft({}, 33) + 1, GlyphTop);
    // TColor keeps red in the low byte, while QImage pixels are ARGB: 0x0000FF is red and shows up
    // as 0xFFFF0000.
    const TColor red = 0x0000FF, green = 0x00FF00;
    EXPECT_EQ(f->FontBitmap()->pixel(ink), 0xFF000000u); // black as loaded

    f->SetFontColor(red);
    EXPECT_EQ(f->ColorItemCount(), 1); // the first change recolours in place
    EXPECT_EQ(f->FontBitmap()->pixel(ink), 0xFFFF0000u);
    f->SetFontColor(green);
    EXPECT_EQ(f->ColorItemCount(), 2);
    EXPECT_EQ(f->FontBitmap()->pixel(ink), 0xFF00FF00u);
    // Item 0 is the strip that was recoloured to red. Going back to red must find this same image,
    // which the pointer comparison proves. The pointer is not used after the loop below, where
    // copies can be discarded.
    QImage* redStrip = f->ColorItem(0)->Bitmap();
    f->SetFontColor(red);
    EXPECT_EQ(f->ColorItemCount(), 2);
    EXPECT_EQ(f->FontBitmap(), redStrip);

    // Red, green and twenty greys make 22 colours, yet 9 items remain, so the number of kept
    // copies is bounded. The latest colour has to survive, here grey 20.
    for (TColor c = 1; c <= 20; ++c) f->SetFontColor(c * 0x010101);
    EXPECT_EQ(f->ColorItemCount(), 9);
    EXPECT_EQ(f->FontBitmap()->pixel(ink), qRgb(20, 20, 20));
    EXPECT_EQ(qAlpha(f->FontBitmap()->pixel(GlyphLeft({}, 33) + 1, 0)), 0);

    // Clean reduces the list to one item, and the current strip and colour must both refer to that
    // item, not to a discarded one.
    f->Clean();
    EXPECT_EQ(f->ColorItemCount(), 1);
    EXPECT_EQ(f->FontBitmap(), f->ColorItem(0)->Bitmap());
    EXPECT_EQ(f->FontColor(), f->ColorItem(0)->Color());
}

TEST(DibFontColor, PlainCanvasOutlineShadowAndChangeColor)
{
    TCanvasModeGuard plain(false);
    auto f = LoadedFont({.Outline = true, .Shadow = true});
    ASSERT_NE(f, nullptr);
    const QPoint p(GlyphLeft({}, 33) + 1, GlyphTop + 1);
    f->SetColor(0x112233, 0x0000FF);
    EXPECT_EQ(f->OutlineBitmap()->pixel(p), 0xFFFF0000u);
    f->SetShadowColor(0x00FF00);
    EXPECT_EQ(f->ShadowBitmap()->pixel(p), 0xFF00FF00u);
    // SetFontColor would add a second item at this point. ChangeColor repaints the current strip
    // instead, and the item must take the new colour as its own, or a later lookup by colour would
    // find the wrong strip.
    f->ChangeColor(0xFF0000);
    EXPECT_EQ(f->FontBitmap()->pixel(p), 0xFF0000FFu);
    EXPECT_EQ(f->ColorItemCount(), 1);
    EXPECT_EQ(f->ColorItem(0)->Color(), 0xFF0000u);
}

TEST(DibFontColor, GpuCanvasKeepsStripsWhite)
{
    auto f = LoadedFont({.Outline = true});
    ASSERT_NE(f, nullptr);
    const QPoint p(GlyphLeft({}, 33) + 1, GlyphTop);
    // On this canvas the colour is applied as a tint while drawing. The strips must stay white for
    // the tint to come out exact, and three colours need no extra copies.
    for (TColor c : {0x0000FFu, 0x00FF00u, 0x123456u}) f->SetFontColor(c);
    f->SetOutlineColor(0x0000FF);
    EXPECT_EQ(f->ColorItemCount(), 1);
    EXPECT_EQ(f->FontColor(), 0x123456u);
    EXPECT_EQ(f->FontBitmap()->pixel(p), 0xFFFFFFFFu);
    EXPECT_EQ(f->OutlineBitmap()->pixel(p), 0xFFFFFFFFu);
    EXPECT_EQ(f->ColorItem(0)->SpecName, "Test-12-1");
}

// ChangeColor recolours the strip in use on the GPU canvas as well, mask or colour strip; the
// drawing tint then multiplies the recoloured pixels by the same colour.
TEST(DibFontColor, ChangeColorRecoloursTheStripInUseOnTheGpuCanvas)
{
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        TTestFontSpec s;
        s.ColorStrip = colour;
        auto f = LoadedFont(s);
        ASSERT_NE(f, nullptr);
        const QPoint p(GlyphLeft(s, 33) + 1, GlyphTop + 1); // a fully inked pixel of "A"
        f->ChangeColor(0x0080FF);                          // TColor: red FF, green 80, blue 00
        EXPECT_EQ(f->FontColor(), 0x0080FFu);
        EXPECT_EQ(f->ColorItemCount(), 1);
        EXPECT_EQ(f->FontBitmap()->pixel(p), 0xFFFF8000u);
        EXPECT_EQ(qAlpha(f->FontBitmap()->pixel(GlyphLeft(s, 33) + 1, 0)), 0); // transparent stays so
        QImage out = Canvas(20, 20);
        QPainter painter(&out);
        f->WriteText(0, 0, QStringLiteral("A"), &painter);
        painter.end();
        EXPECT_EQ(out.pixel(1, GlyphTop + 1), 0xFFFF4000u); // 0x80 x 0x80 / 255 = 0x40
    }
}

TEST(DibFontColor, FirstTimeFollowsColourChanges)
{
    TCanvasModeGuard plain(false);
    auto f = LoadedFont();
    EXPECT_TRUE(f->FirstTime());
    // Setting the colour the font already has still ends the first-time state, so the flag records
    // the call and not a change of colour.
    f->SetFontColor(0); // same colour
    EXPECT_FALSE(f->FirstTime());
    auto c = LoadedFont({.ColorStrip = true});
    c->SetFontColor(0x0000FF); // stops early for a colour strip
    EXPECT_TRUE(c->FirstTime());
    EXPECT_EQ(c->FontColor(), 0x0000FFu);
    EXPECT_EQ(c->ColorItemCount(), 1);
}

TEST(DibFontColor, ReloadResetsColoursAndKeepsFirstTime)
{
    TCanvasModeGuard plain(false);
    auto f = LoadedFont({.Outline = true});
    f->SetColor(0x0000FF, 0x00FF00);
    f->SetShadowColor(0xFF0000);
    QBuffer buf;
    buf.setData(FontFileBytes({.Outline = true}));
    buf.open(QIODevice::ReadOnly);
    // The font is reloaded in place after three colour changes. Its colours go back to 0 and the
    // new outline is black, but FirstTime stays false because a reload does not count as a new
    // font.
    ASSERT_TRUE(f->ReloadFromStream(buf));
    EXPECT_FALSE(f->FirstTime());
    EXPECT_EQ(f->FontColor(), 0u);
    EXPECT_EQ(f->OutlineColor(), 0u);
    EXPECT_EQ(f->ShadowColor(), 0u);
    EXPECT_EQ(f->OutlineBitmap()->pixel(GlyphLeft({}, 33), 0), 0xFF000000u);
}

// ---- caches -----------------------------------------------------------------------------------------

TEST(DibFontCache, ParksAndTakesBackEveryCopy)
{
    TCanvasModeGuard plain(false);
    QTemporaryDir dir;
    TTestFontSpec s;
    // The name holds separators, dots and a colon, none of which may steer the cache file out of
    // the given folder; the path checks below confirm that.
    s.Name = "../..\\evil/name:x";
    auto a = LoadedFont(s);
    auto b = LoadedFont(s); // same name and height: parks beside a
    for (auto* f : {a.get(), b.get()}) {
        f->SetFontColor(0x0000FF);
        f->SetFontColor(0x00FF00);
    }
    // Copies of the pixels are taken beforehand because SaveCaches releases the strips. They are
    // what the restored images are compared with.
    const QImage redA = *a->ColorItem(0)->Bitmap(), greenA = *a->ColorItem(1)->Bitmap();
    a->SaveCaches(dir.path());
    b->SaveCaches(dir.path());
    EXPECT_EQ(a->FontBitmap(), nullptr);
    // Two fonts with two colours give four files. Fewer would mean that fonts of equal name and
    // height had overwritten each other's copies.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    for (auto* f : {a.get(), b.get()})
        for (int i = 0; i < f->ColorItemCount(); ++i) {
            const QFileInfo info(f->ColorItem(i)->CacheFile());
            EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
            EXPECT_FALSE(info.fileName().contains(".."));
        }
    // Drawing while parked draws nothing and does not crash.
    QImage out = Canvas(40, 20);
    QPainter p(&out);
    EXPECT_EQ(a->WriteText(0, 0, QStringLiteral("AB"), &p), 0.0f);
    p.end();

    a->LoadCaches(dir.path());
    b->LoadCaches(dir.path());
    EXPECT_EQ(*a->ColorItem(0)->Bitmap(), redA);
    EXPECT_EQ(*a->ColorItem(1)->Bitmap(), greenA);
    // Item 0 is the strip again, whatever the colour last set.
    EXPECT_EQ(a->FontColor(), 0x00FF00u);
    EXPECT_EQ(a->FontBitmap(), a->ColorItem(0)->Bitmap());
    EXPECT_NE(b->ColorItem(1)->Bitmap(), nullptr);
    // Taking the copies back also removes their files, so nothing is left in the folder after a
    // full round.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(DibFontCache, EmptyFontAndClearCaches)
{
    QTemporaryDir dir;
    TDibFont empty;
    empty.SaveCaches(dir.path());
    empty.LoadCaches(dir.path()); // nothing parked: no strip, no error
    EXPECT_EQ(empty.FontBitmap(), nullptr);

    auto f = LoadedFont({.Outline = true, .Shadow = true});
    // Unlike SaveCaches, which keeps the colour items to find their files again, ClearCaches drops
    // the items together with all three strips.
    f->ClearCaches();
    EXPECT_EQ(f->FontBitmap(), nullptr);
    EXPECT_EQ(f->OutlineBitmap(), nullptr);
    EXPECT_EQ(f->ShadowBitmap(), nullptr);
    EXPECT_EQ(f->ColorItemCount(), 0);
}

TEST(DibFontCache, DestroyedItemDeletesItsParkedFile)
{
    QTemporaryDir dir;
    QString file;
    {
        auto f = LoadedFont();
        f->SaveCaches(dir.path());
        // The path is copied out because the item is destroyed with the font at the end of this
        // block. The file was never taken back by LoadCaches, so the destructor has to delete it.
        file = f->ColorItem(0)->CacheFile();
        EXPECT_TRUE(QFile::exists(file));
    }
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace pimoli
