// Shared helper routines: version words, colour tables, ANSI fields, zlib blocks, encoders.
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace pimoli;

// A version word keeps the major number in the high 16 bits and the minor in the low 16. MakeLong
// takes the low half first, so version 3.0 is MakeLong(0, 3) and 2.17 is MakeLong(17, 2), which is
// 0x00020011.
TEST(GeneralTypes, VersionWords)
{
    EXPECT_EQ(MakeLong(0, 3), 0x00030000u);
    EXPECT_EQ(HiWord(0x00030000u), 3u);
    EXPECT_EQ(LoWord(0x00030000u), 0u);
    EXPECT_EQ(MakeLong(0x12345, 0x16789), 0x67892345u); // each half taken to 16 bits
    struct Case { const char* text; uint32_t word; };
    // Text without a dot gives 0, so "4" is not read as 4.0. A major part that is not a number
    // counts as 0 while the minor is still read, and whatever follows a second dot is ignored:
    // "1.2.3" gives the same word as 1.2.
    for (const Case& c : {Case{"3.0", 0x00030000u}, Case{"2.17", MakeLong(17, 2)}, Case{"4", 0u},
                          Case{"x.5", MakeLong(5, 0)}, Case{"1.2.3", MakeLong(2, 1)}, Case{"", 0u}})
        EXPECT_EQ(VersionTextToWord(QString::fromLatin1(c.text)), c.word) << c.text;
    // Ties the number to the text instead of to a fixed version, so the test need not change when
    // the application version does.
    EXPECT_EQ(GetAppVersion(), VersionTextToWord(GetAppVersionText()));
}

// Two layouts meet here: TColor is 0x00BBGGRR and TAlphaColor is 0xAARRGGBB. The conversion swaps
// red and blue and sets alpha to 0xFF whatever the top byte held, which is why 0x7F123456 and
// 0x00123456 give the same result.
TEST(GeneralTypes, ColourChannels)
{
    EXPECT_EQ(ColorToAlphaColor(0x00123456u), 0xFF563412u);
    EXPECT_EQ(ColorToAlphaColor(0x7F123456u), 0xFF563412u);
    EXPECT_EQ(MakeRGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(0x00563412u), 0x12);
    EXPECT_EQ(GetGValue(0x00563412u), 0x34);
    EXPECT_EQ(GetBValue(0x00563412u), 0x56);
}

TEST(GeneralTypes, HLSTable)
{
    struct Case { TColor color; int h, l, s; };
    // Hue, lightness and saturation all run from 0 to 255, so the primaries sit a third of the
    // circle apart at 0, 85 and 170. A pure primary has lightness 255 / 2 = 127.5, stored as 128.
    // Blue shares hue 170 with the greys, and only the saturation tells them apart.
    const Case cases[] = {
        {0x000000FFu, 0, 128, 255},   // red
        {0x0000FF00u, 85, 128, 255},  // green
        {0x00FF0000u, 170, 128, 255}, // blue
        {0x00000000u, 170, 0, 0},     // greys have hue 170 and no saturation
        {0x00808080u, 170, 128, 0},
        {0x00FFFFFFu, 170, 255, 0},
    };
    for (const Case& c : cases) {
        int h, l, s;
        ColorToHLS(c.color, h, l, s);
        EXPECT_EQ(h, c.h) << std::hex << c.color;
        EXPECT_EQ(l, c.l) << std::hex << c.color;
        EXPECT_EQ(s, c.s) << std::hex << c.color;
        // These six colours survive the way back exactly; for colours in general only closeness is
        // required, as the round-trip test below shows.
        EXPECT_EQ(HLSToColor(c.h, c.l, c.s), c.color) << std::hex << c.color;
        EXPECT_EQ(ColorLightness(c.color), c.l);
    }
    // A caller that wants a grey must pass hue 170 together with saturation 0. With hue 0 the
    // lightness of 100 is not used and the result is black.
    EXPECT_EQ(HLSToColor(0, 100, 0), 0u); // no saturation off the grey hue is black
}

TEST(GeneralTypes, HLSRoundTripStaysClose)
{
    // The steps 17, 51 and 85 all divide 255, so every channel reaches both 0 and 255. That gives
    // 16 * 6 * 4 = 384 colours, including greys and fully saturated ones.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 85) {
                const TColor c = MakeRGB(r, g, b);
                int h, l, s;
                ColorToHLS(c, h, l, s);
                ASSERT_TRUE(h >= 0 && h <= 255 && l >= 0 && l <= 255 && s >= 0 && s <= 255);
                // One hue step of the 255-step circle moves a saturated channel by 255 / 42.5.
                const TColor back = HLSToColor(h, l, s);
                // The hue step of 255 / 42.5 is 6 levels, and the limit of 7 leaves one more for
                // rounding. Storing the hue more coarsely would need a wider limit.
                EXPECT_LE(std::abs(GetRValue(back) - r), 7) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(GetGValue(back) - g), 7) << r << "," << g << "," << b;
                EXPECT_LE(std::abs(GetBValue(back) - b), 7) << r << "," << g << "," << b;
            }
}

TEST(GeneralTypes, ChangeLightnessKeepsAlphaAndRange)
{
    // The argument is in alpha colour order, so 0x80FF0000 is half-transparent red and the green
    // read below comes from bits 8 to 15.
    const TAlphaColor lighter = ChangeLightness(0x80FF0000u, 40);
    EXPECT_EQ(lighter >> 24, 0x80u);
    EXPECT_GT((lighter >> 8) & 0xFF, 0u); // red lightened towards white gains green and blue
    // A shift far beyond the 0 to 255 scale has to stop at white or black. If lightness wrapped
    // instead, a large positive shift could come out dark.
    EXPECT_EQ(ChangeLightness(0xFF102030u, 1000) & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(ChangeLightness(0xFF102030u, -1000), 0xFF000000u);
}

TEST(GeneralTypes, HexColourText)
{
    struct Case { const char* text; TColor color; };
    // Text is in RRGGBB order and the result in TColor order. One leading "#" or "$" is skipped,
    // digits past the sixth are ignored, and a character that is not a hex digit counts as 0:
    // "zz1234" gives red 0, green 0x12, blue 0x34. Three digits fill from the right, so "abc"
    // gives blue 0xBC and green 0x0A, yet a single "a" gives 0.
    for (const Case& c : {Case{"#FF0000", 0x000000FFu}, Case{"abc", 0x00BC0A00u}, Case{"a", 0u}, Case{"", 0u},
                          Case{"$00ff00", 0x0000FF00u}, Case{"0000FFEE", 0x00FF0000u}, Case{"zz1234", 0x00341200u}})
        EXPECT_EQ(HexTextToColor(QString::fromLatin1(c.text)), c.color) << c.text;
    EXPECT_EQ(ColorToHexText(0x000000FFu), QStringLiteral("FF0000"));
    EXPECT_EQ(ColorToHexText(0x00563412u), QStringLiteral("123456"));
    // HexTextToColor accepts "00ff00" above, so the two routines differ on case: text handed digit
    // by digit to HexDigitValue has to be raised to capitals first.
    EXPECT_EQ(HexTextToColor(ColorToHexText(0x00ABCDEFu)), 0x00ABCDEFu);
    EXPECT_EQ(HexDigitValue(u'f'), 0); // lower case is not a digit here
}

TEST(GeneralTypes, AnsiFields)
{
    // đơn on a Vietnamese code page: the bytes read back widened one to one.
    const uint8_t viet[] = {0xF0, 0xF5, 0x6E, 0x00, 0x41};
    // Reading stops at the NUL in the fourth byte, so the 0x41 after it does not appear. Bytes
    // 0xF0 and 0xF5 become U+00F0 and U+00F5, not the Vietnamese letters they stood for.
    EXPECT_EQ(AnsiBufferToString(viet, sizeof viet), QString::fromUtf8("ðõn"));
    const uint8_t noNul[] = {'a', 'b', 'c'};
    // Without a NUL the given size is what ends the read.
    EXPECT_EQ(AnsiBufferToString(noNul, sizeof noNul), QStringLiteral("abc"));
    std::vector<uint8_t> long300(300, 'x');
    // The result is capped at 256 characters even when the buffer is longer and holds no NUL.
    EXPECT_EQ(AnsiBufferToString(long300.data(), long300.size()).size(), 256);

    uint8_t field[8];
    // Fills the field with a marker byte so that a write beyond the allowed length shows up.
    std::fill(std::begin(field), std::end(field), 0xEE);
    // The length argument counts characters without the terminator, so the field needs one byte
    // more: here three letters go to 0..2 and the NUL to 3.
    StringToAnsiBuffer(QStringLiteral("abcdef"), field, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), "abc");
    EXPECT_EQ(field[4], 0xEE); // nothing written past MaxLen + 1
    // The explicit length of 5 keeps the NUL inside the QString; without it the text would already
    // end at "ab" and the case would test nothing.
    StringToAnsiBuffer(QString::fromUtf16(u"ab\0cd", 5), field, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), "ab");
    // Writing does convert to the Windows-1252 code page: the euro sign U+20AC becomes 0x80 and é
    // becomes 0xE9. A character with no place there turns into "?", so the text cannot be
    // recovered from the field.
    StringToAnsiBuffer(QString::fromUtf8("€é\u0111"), field, 7); // đ is not in the code page
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), "\x80\xE9?");

    char fixed[5];
    // The array size comes from the argument's type. Five bytes hold four characters and the
    // terminator, so the name is cut to "tool".
    StringToAnsiField(QStringLiteral("toolongname"), fixed);
    EXPECT_EQ(AnsiBufferToString(fixed), QStringLiteral("tool"));
}

TEST(GeneralTypes, AnsiTextRoutines)
{
    EXPECT_EQ(PAnsiCharToString(nullptr), QString());
    EXPECT_EQ(PAnsiCharToString("\xE9t\xE9"), QString::fromUtf8("été"));
    // Unlike the one-to-one widening above, this maps bytes 0x91 to 0x99 to their typographic
    // characters. 0x9A passes through unchanged as U+009A.
    EXPECT_EQ(Win1252ToString("\x91quote\x92 \x93\x94\x95\x96\x97\x98\x99\x9A"),
              QString::fromUtf8("‘quote’ “”•–—˜™\u009A"));
    const char16_t wide[] = u"hello\0world";
    EXPECT_EQ(WideBufferToString(wide, 3), QStringLiteral("hel"));
    // The count of 20 is larger than the 12 units of the array, so the NUL at index 5 must end the
    // read before the count does.
    EXPECT_EQ(WideBufferToString(wide, 20), QStringLiteral("hello"));
    EXPECT_EQ(AnsiStrLength("abcd"), 4);
    char copy[8];
    // The comparisons below rely on the terminator being copied too, since the rest of the array
    // is uninitialised.
    AnsiStrCopy(copy, "xyz");
    EXPECT_TRUE(AnsiBuffersEqual(copy, "xyz"));
    EXPECT_FALSE(AnsiBuffersEqual(copy, "XYZ"));
    EXPECT_TRUE(AnsiBufferEquals(copy, QStringLiteral("xyz")));
    EXPECT_EQ(AnsiBufferCompareText("abc", "ABC"), 0);
    EXPECT_LT(AnsiBufferCompareText("abc", "abd"), 0);
    EXPECT_GT(AnsiBufferCompareText("abcd", "ABC"), 0);
    EXPECT_NE(AnsiBufferCompareText("\xE9", "\xC9"), 0); // only a..z fold
    // The count ends the comparison before index 3, where X and Y differ.
    EXPECT_EQ(AnsiBufferCompareTextN("abcX", "ABCY", 3), 0);
}

TEST(GeneralTypes, ZlibBlocks)
{
    QByteArray data;
    // Yields a repeating run of 251 byte values, 0 to 250, so the data includes zero bytes and
    // bytes above 127 and still compresses.
    for (int i = 0; i < 100000; ++i) data.append(char(i * 7 % 251));
    QByteArray packed;
    const int len = ZCompressBuffer(data.constData(), data.size(), packed);
    ASSERT_GT(len, 2);
    EXPECT_EQ(packed.size(), len);
    EXPECT_EQ(uint8_t(packed[0]), 0x78); // zlib header
    QByteArray block = packed;
    // Works in place: the packed bytes are replaced by the inflated ones, hence the copy made
    // above.
    ZDecompressBuffer(block);
    EXPECT_EQ(block, data);

    QByteArray junk("not a zlib stream at all");
    ZDecompressBuffer(junk);
    // A block that fails to inflate is emptied, not left as it was, so a caller detects failure by
    // an empty result and must keep its own copy if it needs the input.
    EXPECT_TRUE(junk.isEmpty());
    // The cuts leave part of the header, the header alone, half the data, and everything but the
    // last checksum byte. None returns partial output, even the last, where all the data bytes are
    // present.
    for (qsizetype cut : {qsizetype(1), qsizetype(2), packed.size() / 2, packed.size() - 1})
        EXPECT_TRUE(ZDecompress(packed.constData(), cut).isEmpty()) << cut;
    QByteArray none;
    ZDecompressBuffer(none);
    EXPECT_TRUE(none.isEmpty());
}

// A limited inflate refuses a stream that inflates one byte past its limit; a prefix stops early.
TEST(GeneralTypes, ZlibBlocksWithinALimit)
{
    const QByteArray data(100000, 'x');
    QByteArray packed;
    ZCompressBuffer(data.constData(), data.size(), packed);
    // The limit is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999. Failure
    // gives an empty array, not the bytes that fit.
    EXPECT_EQ(ZDecompressWithin(packed.constData(), packed.size(), data.size()), data);
    EXPECT_TRUE(ZDecompressWithin(packed.constData(), packed.size(), data.size() - 1).isEmpty());
    EXPECT_TRUE(ZDecompressWithin(packed.constData(), packed.size(), 0).isEmpty());
    EXPECT_EQ(ZInflatePrefix(packed.constData(), packed.size(), 36), data.left(36));
    // Asking for more than the stream holds is not an error for a prefix; the whole content comes
    // back.
    EXPECT_EQ(ZInflatePrefix(packed.constData(), packed.size(), 200000), data);
    EXPECT_TRUE(ZInflatePrefix("not a zlib stream", 17, 36).isEmpty());
}

TEST(GeneralTypes, PictureEncoders)
{
    QImage img(16, 8, QImage::Format_ARGB32_Premultiplied);
    // The colour is opaque, so premultiplying leaves its channels unchanged and the PNG pixel can
    // be compared exactly further down.
    img.fill(QColor(10, 200, 30));
    EXPECT_GT(GetJPEGSize(&img, 90), 0);
    EXPECT_GT(GetPNGSize(&img), 0);
    EXPECT_EQ(GetJPEGSize(nullptr, 90), 0);
    QImage null;
    EXPECT_EQ(BitmapToPNGStream(&null), nullptr);
    auto png = BitmapToPNGStream(&img);
    ASSERT_NE(png, nullptr);
    // The stream is left positioned at its end after writing. Code that reads from it must seek to
    // 0 first, while data() returns the whole content regardless.
    EXPECT_EQ(png->pos(), png->size());
    QImage back;
    ASSERT_TRUE(back.loadFromData(png->data()));
    EXPECT_EQ(back.pixel(3, 3), img.pixel(3, 3));
    auto jpg = BitmapToJPEGStream(&img, 100);
    ASSERT_NE(jpg, nullptr);
    // JPEG is lossy even at quality 100, so only the start-of-image marker is compared and not the
    // pixels.
    EXPECT_EQ(jpg->data().left(2), QByteArray("\xFF\xD8"));
}

TEST(GeneralTypes, OtherRoutines)
{
    EXPECT_EQ(IntToStrZeroPad(7, 3), QStringLiteral("007"));
    EXPECT_EQ(IntToStrZeroPad(1234, 3), QStringLiteral("1234"));
    // Zeros are put in front of the finished text and the sign counts towards the width, so "-7"
    // needs one zero and becomes "0-7".
    EXPECT_EQ(IntToStrZeroPad(-7, 3), QStringLiteral("0-7"));
    // Both corners are scaled, so the position moves along with the size: a 2 by 3 rectangle at
    // (1, 2) becomes 4 by 6 at (2, 4).
    EXPECT_EQ(ScaleRectF(QRectF(QPointF(1, 2), QPointF(3, 5)), 2.0f), QRectF(QPointF(2, 4), QPointF(6, 10)));
    // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Code that expects
    // halves to go up would be one off on every second half.
    EXPECT_EQ(RoundInt(2.5), 2);
    EXPECT_EQ(RoundInt(3.5), 4);
    EXPECT_EQ(RoundInt(-2.5), -2);
    EXPECT_EQ(RoundInt(1e12), INT32_MAX);
    EXPECT_EQ(RoundInt(-1e12), INT32_MIN);
    EXPECT_EQ(RoundInt(std::nan("")), 0);
    EXPECT_FLOAT_EQ(DefaultScaleFactor, 2.0f);
    // The value depends on the machine running the test, so only its sign can be checked.
    EXPECT_GT(ScreenScale(), 0.0f);
}

TEST(GeneralTypes, RoundBoundedHoldsEveryWidthToItsRange)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double In;
        // Expected results per target width, kept in 64 bits so that one table can hold values for
        // signed and unsigned types alike.
        int64_t U16, I16, I32;
    };
    // Out-of-range values stop at the nearer end of the type and NaN gives 0. For -32768.6 the
    // rounded value is -32769, which fits 32 bits but is held at -32768 in 16; 65535.4 rounds to
    // 65535, the last value uint16_t can hold.
    const Case cases[] = {
        {2.5, 2, 2, 2},
        {-2.5, 0, -2, -2},
        {65535.4, 65535, 32767, 65535},
        {65536.0, 65535, 32767, 65536},
        {-32768.6, 0, -32768, -32769},
        {6e9, 65535, 32767, INT32_MAX},
        {1e30, 65535, 32767, INT32_MAX},
        {-1e30, 0, -32768, INT32_MIN},
        {inf, 65535, 32767, INT32_MAX},
        {-inf, 0, -32768, INT32_MIN},
        {nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundBounded<uint16_t>(c.In), c.U16) << c.In;
        EXPECT_EQ(RoundBounded<int16_t>(c.In), c.I16) << c.In;
        EXPECT_EQ(RoundBounded<int32_t>(c.In), c.I32) << c.In;
        // RoundInt must agree with the int32_t form for every row, NaN and infinities included.
        EXPECT_EQ(RoundInt(c.In), c.I32) << c.In;
    }
    // The 64-bit ends are not exact doubles: the nearest representable value is held, never wrapped.
    EXPECT_EQ(RoundBounded<int64_t>(1e19), INT64_MAX);
    EXPECT_EQ(RoundBounded<int64_t>(-1e19), INT64_MIN);
    // A plain conversion to unsigned could turn -1 into 4294967295; here it stops at 0.
    EXPECT_EQ(RoundBounded<uint32_t>(-1.0), 0u);
    EXPECT_EQ(RoundBounded<uint32_t>(4294967295.0), 4294967295u);
}

TEST(GeneralTypes, BoundedRectIsToRectWithinTheIntegerRange)
{
    // Sane rectangles round as QRectF::toRect does.
    for (const QRectF& r : {QRectF(0, 0, 10, 10), QRectF(0.5, 1.5, 2.5, 3.5), QRectF(-3.25, 7.75, 100.4, 0.6),
                            QRectF(-1e6, 2e6, 3e6, 4e6)})
        EXPECT_EQ(BoundedRect(r), r.toRect()) << r.x() << " " << r.y() << " " << r.width() << " " << r.height();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct TCase {
        QRectF In;
        QRect Out;
    };
    // Position and size are each held to plus or minus 2^30 on their own, and NaN becomes 0. The
    // bound is half the integer range so that sums still fit: with x and width both at 2^30, the
    // inclusive right edge x + width - 1 is 2147483647, the largest int. A negative size stays
    // negative.
    for (const TCase& c : {TCase{QRectF(0, 0, 2.2e9, 10), QRect(0, 0, 1 << 30, 10)},
                           TCase{QRectF(-1e300, 0, 5, 5), QRect(-(1 << 30), 0, 5, 5)},
                           TCase{QRectF(nan, nan, nan, 4), QRect(0, 0, 0, 4)},
                           TCase{QRectF(0, 0, inf, -inf), QRect(0, 0, 1 << 30, -(1 << 30))}}) {
        EXPECT_EQ(BoundedRect(c.In), c.Out) << c.In.x() << " " << c.In.width();
    }
}
