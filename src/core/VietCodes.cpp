// Vietnamese case and sort-key tables, key comparisons, composition and "&#" character entities.
#include "core/VietCodes.h"

#include <array>
#include <memory>
#include <string_view>

namespace pimoli {

namespace {

// a..z, the 67 Vietnamese letters with diacritics, then the Western letters typed through the
// composition table.
constexpr TCasePair CaseTable[] = {
    {u'a', u'A'}, {u'b', u'B'}, {u'c', u'C'}, {u'd', u'D'}, {u'e', u'E'}, {u'f', u'F'}, {u'g', u'G'},
    {u'h', u'H'}, {u'i', u'I'}, {u'j', u'J'}, {u'k', u'K'}, {u'l', u'L'}, {u'm', u'M'}, {u'n', u'N'},
    {u'o', u'O'}, {u'p', u'P'}, {u'q', u'Q'}, {u'r', u'R'}, {u's', u'S'}, {u't', u'T'}, {u'u', u'U'},
    {u'v', u'V'}, {u'w', u'W'}, {u'x', u'X'}, {u'y', u'Y'}, {u'z', u'Z'}, {u'á', u'Á'}, {u'à', u'À'},
    {u'ả', u'Ả'}, {u'ã', u'Ã'}, {u'ạ', u'Ạ'}, {u'â', u'Â'}, {u'ấ', u'Ấ'}, {u'ầ', u'Ầ'}, {u'ẩ', u'Ẩ'},
    {u'ẫ', u'Ẫ'}, {u'ậ', u'Ậ'}, {u'ă', u'Ă'}, {u'ắ', u'Ắ'}, {u'ằ', u'Ằ'}, {u'ẳ', u'Ẳ'}, {u'ẵ', u'Ẵ'},
    {u'ặ', u'Ặ'}, {u'é', u'É'}, {u'è', u'È'}, {u'ẻ', u'Ẻ'}, {u'ẽ', u'Ẽ'}, {u'ẹ', u'Ẹ'}, {u'ê', u'Ê'},
    {u'ế', u'Ế'}, {u'ề', u'Ề'}, {u'ể', u'Ể'}, {u'ễ', u'Ễ'}, {u'ệ', u'Ệ'}, {u'í', u'Í'}, {u'ì', u'Ì'},
    {u'ỉ', u'Ỉ'}, {u'ĩ', u'Ĩ'}, {u'ị', u'Ị'}, {u'ó', u'Ó'}, {u'ò', u'Ò'}, {u'ỏ', u'Ỏ'}, {u'õ', u'Õ'},
    {u'ọ', u'Ọ'}, {u'ô', u'Ô'}, {u'ố', u'Ố'}, {u'ồ', u'Ồ'}, {u'ổ', u'Ổ'}, {u'ỗ', u'Ỗ'}, {u'ộ', u'Ộ'},
    {u'ơ', u'Ơ'}, {u'ớ', u'Ớ'}, {u'ờ', u'Ờ'}, {u'ở', u'Ở'}, {u'ỡ', u'Ỡ'}, {u'ợ', u'Ợ'}, {u'ú', u'Ú'},
    {u'ù', u'Ù'}, {u'ủ', u'Ủ'}, {u'ũ', u'Ũ'}, {u'ụ', u'Ụ'}, {u'ư', u'Ư'}, {u'ứ', u'Ứ'}, {u'ừ', u'Ừ'},
    {u'ử', u'Ử'}, {u'ữ', u'Ữ'}, {u'ự', u'Ự'}, {u'ý', u'Ý'}, {u'ỳ', u'Ỳ'}, {u'ỷ', u'Ỷ'}, {u'ỹ', u'Ỹ'},
    {u'ỵ', u'Ỵ'}, {u'đ', u'Đ'}, {u'ä', u'Ä'}, {u'ë', u'Ë'}, {u'ï', u'Ï'}, {u'ö', u'Ö'}, {u'ü', u'Ü'},
    {u'ÿ', u'Ÿ'}, {u'å', u'Å'}, {u'î', u'Î'}, {u'û', u'Û'}, {u'ç', u'Ç'}, {u'ñ', u'Ñ'}, {u'œ', u'Œ'},
    {u'æ', u'Æ'},
};
// 26 plain letters, 67 Vietnamese and 13 Western make 106; a pair added or lost stops the build
// here until the count is brought into line.
static_assert(std::size(CaseTable) == 106);

// The 67 Vietnamese letters in lower case, then in upper case. The key is the base letter, "{"
// (above every letter and digit), then modifier digit (6 circumflex, 7 horn, 8 breve) and tone
// digit (1 acute, 2 grave, 3 hook, 4 tilde, 5 dot, 0 none), or tone digit and 0; d-stroke has none.
constexpr TVietCodeItem VietCodes[] = {
    {u'á', u"a{10"}, {u'à', u"a{20"}, {u'ả', u"a{30"}, {u'ã', u"a{40"}, {u'ạ', u"a{50"}, {u'â', u"a{60"},
    {u'ấ', u"a{61"}, {u'ầ', u"a{62"}, {u'ẩ', u"a{63"}, {u'ẫ', u"a{64"}, {u'ậ', u"a{65"}, {u'ă', u"a{80"},
    {u'ắ', u"a{81"}, {u'ằ', u"a{82"}, {u'ẳ', u"a{83"}, {u'ẵ', u"a{84"}, {u'ặ', u"a{85"}, {u'é', u"e{10"},
    {u'è', u"e{20"}, {u'ẻ', u"e{30"}, {u'ẽ', u"e{40"}, {u'ẹ', u"e{50"}, {u'ê', u"e{60"}, {u'ế', u"e{61"},
    {u'ề', u"e{62"}, {u'ể', u"e{63"}, {u'ễ', u"e{64"}, {u'ệ', u"e{65"}, {u'í', u"i{10"}, {u'ì', u"i{20"},
    {u'ỉ', u"i{30"}, {u'ĩ', u"i{40"}, {u'ị', u"i{50"}, {u'ó', u"o{10"}, {u'ò', u"o{20"}, {u'ỏ', u"o{30"},
    {u'õ', u"o{40"}, {u'ọ', u"o{50"}, {u'ô', u"o{60"}, {u'ố', u"o{61"}, {u'ồ', u"o{62"}, {u'ổ', u"o{63"},
    {u'ỗ', u"o{64"}, {u'ộ', u"o{65"}, {u'ơ', u"o{70"}, {u'ớ', u"o{71"}, {u'ờ', u"o{72"}, {u'ở', u"o{73"},
    {u'ỡ', u"o{74"}, {u'ợ', u"o{75"}, {u'ú', u"u{10"}, {u'ù', u"u{20"}, {u'ủ', u"u{30"}, {u'ũ', u"u{40"},
    {u'ụ', u"u{50"}, {u'ư', u"u{70"}, {u'ứ', u"u{71"}, {u'ừ', u"u{72"}, {u'ử', u"u{73"}, {u'ữ', u"u{74"},
    {u'ự', u"u{75"}, {u'ý', u"y{10"}, {u'ỳ', u"y{20"}, {u'ỷ', u"y{30"}, {u'ỹ', u"y{40"}, {u'ỵ', u"y{50"},
    {u'đ', u"d{"}, {u'Á', u"A{10"}, {u'À', u"A{20"}, {u'Ả', u"A{30"}, {u'Ã', u"A{40"}, {u'Ạ', u"A{50"},
    {u'Â', u"A{60"}, {u'Ấ', u"A{61"}, {u'Ầ', u"A{62"}, {u'Ẩ', u"A{63"}, {u'Ẫ', u"A{64"}, {u'Ậ', u"A{65"},
    {u'Ă', u"A{80"}, {u'Ắ', u"A{81"}, {u'Ằ', u"A{82"}, {u'Ẳ', u"A{83"}, {u'Ẵ', u"A{84"}, {u'Ặ', u"A{85"},
    {u'É', u"E{10"}, {u'È', u"E{20"}, {u'Ẻ', u"E{30"}, {u'Ẽ', u"E{40"}, {u'Ẹ', u"E{50"}, {u'Ê', u"E{60"},
    {u'Ế', u"E{61"}, {u'Ề', u"E{62"}, {u'Ể', u"E{63"}, {u'Ễ', u"E{64"}, {u'Ệ', u"E{65"}, {u'Í', u"I{10"},
    {u'Ì', u"I{20"}, {u'Ỉ', u"I{30"}, {u'Ĩ', u"I{40"}, {u'Ị', u"I{50"}, {u'Ó', u"O{10"}, {u'Ò', u"O{20"},
    {u'Ỏ', u"O{30"}, {u'Õ', u"O{40"}, {u'Ọ', u"O{50"}, {u'Ô', u"O{60"}, {u'Ố', u"O{61"}, {u'Ồ', u"O{62"},
    {u'Ổ', u"O{63"}, {u'Ỗ', u"O{64"}, {u'Ộ', u"O{65"}, {u'Ơ', u"O{70"}, {u'Ớ', u"O{71"}, {u'Ờ', u"O{72"},
    {u'Ở', u"O{73"}, {u'Ỡ', u"O{74"}, {u'Ợ', u"O{75"}, {u'Ú', u"U{10"}, {u'Ù', u"U{20"}, {u'Ủ', u"U{30"},
    {u'Ũ', u"U{40"}, {u'Ụ', u"U{50"}, {u'Ư', u"U{70"}, {u'Ứ', u"U{71"}, {u'Ừ', u"U{72"}, {u'Ử', u"U{73"},
    {u'Ữ', u"U{74"}, {u'Ự', u"U{75"}, {u'Ý', u"Y{10"}, {u'Ỳ', u"Y{20"}, {u'Ỷ', u"Y{30"}, {u'Ỹ', u"Y{40"},
    {u'Ỵ', u"Y{50"}, {u'Đ', u"D{"},
};
// 67 letters in two cases. The count must also stay at or below 255, because TLookup stores a
// 1-based index into this table in a uint8_t.
static_assert(std::size(VietCodes) == 134);

// A letter and a digit give one composed letter. Letters with two marks take two steps, the result
// of the first being the letter of the second: "a6" gives â, then "â1" gives ấ. Upper case has its
// own rows since the search compares exactly. A digit's meaning depends on its letter: 9 is the
// diaeresis in "a9" but the stroke in "d9", and 8 is the breve in "a8" but makes œ from "o8".
constexpr TComplexItem ComplexTable[] = {
    {u"a1", u'á'}, {u"a2", u'à'}, {u"a3", u'ả'}, {u"a4", u'ã'}, {u"a5", u'ạ'}, {u"a6", u'â'}, {u"a7", u'å'},
    {u"a8", u'ă'}, {u"a9", u'ä'}, {u"â1", u'ấ'}, {u"â2", u'ầ'}, {u"â3", u'ẩ'}, {u"â4", u'ẫ'}, {u"â5", u'ậ'},
    {u"ă1", u'ắ'}, {u"ă2", u'ằ'}, {u"ă3", u'ẳ'}, {u"ă4", u'ẵ'}, {u"ă5", u'ặ'}, {u"e1", u'é'}, {u"e2", u'è'},
    {u"e3", u'ẻ'}, {u"e4", u'ẽ'}, {u"e5", u'ẹ'}, {u"e6", u'ê'}, {u"e8", u'æ'}, {u"e9", u'ë'}, {u"ê1", u'ế'},
    {u"ê2", u'ề'}, {u"ê3", u'ể'}, {u"ê4", u'ễ'}, {u"ê5", u'ệ'}, {u"i1", u'í'}, {u"i2", u'ì'}, {u"i3", u'ỉ'},
    {u"i4", u'ĩ'}, {u"i5", u'ị'}, {u"i6", u'î'}, {u"i9", u'ï'}, {u"o1", u'ó'}, {u"o2", u'ò'}, {u"o3", u'ỏ'},
    {u"o4", u'õ'}, {u"o5", u'ọ'}, {u"o6", u'ô'}, {u"o7", u'ơ'}, {u"o8", u'œ'}, {u"o9", u'ö'}, {u"ô1", u'ố'},
    {u"ô2", u'ồ'}, {u"ô3", u'ổ'}, {u"ô4", u'ỗ'}, {u"ô5", u'ộ'}, {u"ơ1", u'ớ'}, {u"ơ2", u'ờ'}, {u"ơ3", u'ở'},
    {u"ơ4", u'ỡ'}, {u"ơ5", u'ợ'}, {u"u1", u'ú'}, {u"u2", u'ù'}, {u"u3", u'ủ'}, {u"u4", u'ũ'}, {u"u5", u'ụ'},
    {u"u6", u'û'}, {u"u7", u'ư'}, {u"u9", u'ü'}, {u"ư1", u'ứ'}, {u"ư2", u'ừ'}, {u"ư3", u'ử'}, {u"ư4", u'ữ'},
    {u"ư5", u'ự'}, {u"y1", u'ý'}, {u"y2", u'ỳ'}, {u"y3", u'ỷ'}, {u"y4", u'ỹ'}, {u"y5", u'ỵ'}, {u"y9", u'ÿ'},
    {u"d9", u'đ'}, {u"c7", u'ç'}, {u"n4", u'ñ'}, {u"A1", u'Á'}, {u"A2", u'À'}, {u"A3", u'Ả'}, {u"A4", u'Ã'},
    {u"A5", u'Ạ'}, {u"A6", u'Â'}, {u"A7", u'Å'}, {u"A8", u'Ă'}, {u"A9", u'Ä'}, {u"Â1", u'Ấ'}, {u"Â2", u'Ầ'},
    {u"Â3", u'Ẩ'}, {u"Â4", u'Ẫ'}, {u"Â5", u'Ậ'}, {u"Ă1", u'Ắ'}, {u"Ă2", u'Ằ'}, {u"Ă3", u'Ẳ'}, {u"Ă4", u'Ẵ'},
    {u"Ă5", u'Ặ'}, {u"E1", u'É'}, {u"E2", u'È'}, {u"E3", u'Ẻ'}, {u"E4", u'Ẽ'}, {u"E5", u'Ẹ'}, {u"E6", u'Ê'},
    {u"E8", u'Æ'}, {u"E9", u'Ë'}, {u"Ê1", u'Ế'}, {u"Ê2", u'Ề'}, {u"Ê3", u'Ể'}, {u"Ê4", u'Ễ'}, {u"Ê5", u'Ệ'},
    {u"I1", u'Í'}, {u"I2", u'Ì'}, {u"I3", u'Ỉ'}, {u"I4", u'Ĩ'}, {u"I5", u'Ị'}, {u"I6", u'Î'}, {u"I9", u'Ï'},
    {u"O1", u'Ó'}, {u"O2", u'Ò'}, {u"O3", u'Ỏ'}, {u"O4", u'Õ'}, {u"O5", u'Ọ'}, {u"O6", u'Ô'}, {u"O7", u'Ơ'},
    {u"O8", u'Œ'}, {u"O9", u'Ö'}, {u"Ô1", u'Ố'}, {u"Ô2", u'Ồ'}, {u"Ô3", u'Ổ'}, {u"Ô4", u'Ỗ'}, {u"Ô5", u'Ộ'},
    {u"Ơ1", u'Ớ'}, {u"Ơ2", u'Ờ'}, {u"Ơ3", u'Ở'}, {u"Ơ4", u'Ỡ'}, {u"Ơ5", u'Ợ'}, {u"U1", u'Ú'}, {u"U2", u'Ù'},
    {u"U3", u'Ủ'}, {u"U4", u'Ũ'}, {u"U5", u'Ụ'}, {u"U6", u'Û'}, {u"U7", u'Ư'}, {u"U9", u'Ü'}, {u"Ư1", u'Ứ'},
    {u"Ư2", u'Ừ'}, {u"Ư3", u'Ử'}, {u"Ư4", u'Ữ'}, {u"Ư5", u'Ự'}, {u"Y1", u'Ý'}, {u"Y2", u'Ỳ'}, {u"Y3", u'Ỷ'},
    {u"Y4", u'Ỹ'}, {u"Y5", u'Ỵ'}, {u"Y9", u'Ÿ'}, {u"D9", u'Đ'}, {u"C7", u'Ç'}, {u"N4", u'Ñ'},
};
// 80 combinations in each case: the 67 Vietnamese letters and the 13 Western ones of CaseTable.
static_assert(std::size(ComplexTable) == 160);

// Every table character lies below this code, so direct lookup arrays stay small.
constexpr char16_t TableLimit = 0x1F00;

// Direct-index form of CaseTable and VietCodes, so that case and key lookups cost one array read
// per character instead of a search. Zero means "no entry" in all three arrays, which is why
// U+0000 can't be a table character.
struct TLookup {
    std::array<char16_t, TableLimit> Lower{};   // 0: not the upper member of a pair
    std::array<char16_t, TableLimit> Upper{};   // 0: not the lower member of a pair
    std::array<uint8_t, TableLimit> Key{};      // 1-based index into VietCodes, 0: own key

    // The indexes are not checked, so a character added to CaseTable or VietCodes must lie below
    // TableLimit; raise the limit first if it doesn't.
    TLookup()
    {
        // The first pair wins, as a front-to-back search of the table would find it.
        for (const TCasePair& p : CaseTable) {
            // Each array is indexed by the opposite case: for the pair á/Á, Lower[0xC1] becomes
            // 0xE1 and Upper[0xE1] becomes 0xC1.
            if (!Lower[p.Upper]) Lower[p.Upper] = p.Lower;
            if (!Upper[p.Lower]) Upper[p.Lower] = p.Upper;
        }
        // The stored index is i + 1 to keep 0 free for "own key": á, at position 0, gets 1, and Đ,
        // the last, gets 134.
        for (size_t i = 0; i < std::size(VietCodes); ++i)
            if (!Key[VietCodes[i].Code]) Key[VietCodes[i].Code] = uint8_t(i + 1);
    }
};

// Built on the first call, which C++ makes safe against concurrent first calls, and only read
// afterwards.
const TLookup& Lookup()
{
    static const TLookup table;
    return table;
}

// The key of a character that has one in VietCodes, or nullptr when the character stands for
// itself, as plain letters, digits and the Western letters such as ä do. The text belongs to the
// static table, so callers may keep the pointer but must not free it.
const char16_t* KeyOf(char16_t c)
{
    // The arrays end at TableLimit; without this test a character such as U+4E00 would read past
    // them.
    if (c >= TableLimit) return nullptr;
    const uint8_t k = Lookup().Key[c];
    return k ? VietCodes[k - 1].ABCStr : nullptr;
}

// Cuts a counted text at its first NUL. The streams below use 0 as their end mark, and the cut
// makes the QStringView overloads see the same text as the pointer overloads.
std::u16string_view UntilNul(std::u16string_view s)
{
    const size_t n = s.find(u'\0');
    return n == std::u16string_view::npos ? s : s.substr(0, n);
}

// A null pointer counts as an empty text, so the comparisons accept null on either side.
std::u16string_view View(const char16_t* p)
{
    return p ? std::u16string_view(p) : std::u16string_view();
}

std::u16string_view View(QStringView s)
{
    return UntilNul(std::u16string_view(s.utf16(), size_t(s.size())));
}

// The sort key of a text, unit by unit, without building it; 0 after the last unit.
class TKeyStream {
public:
    // Holds only a view: the text must outlive the stream.
    explicit TKeyStream(std::u16string_view s) : FText(s) {}
    // "đa" comes out as d, {, a and then 0, and further calls keep giving 0.
    char16_t Next()
    {
        // Units left over from the last character's key go out before the next character is read.
        if (FKey && *FKey) return *FKey++;
        if (FPos >= FText.size()) return 0;
        const char16_t c = FText[FPos++];
        FKey = KeyOf(c);
        // Takes the first unit of the key at once, so a key in VietCodes must not be empty: its
        // terminator would look like the end of the text.
        return FKey ? *FKey++ : c;
    }

private:
    std::u16string_view FText;
    size_t FPos = 0;
    const char16_t* FKey = nullptr;
};

// A key given as it is.
class TRawStream {
public:
    explicit TRawStream(std::u16string_view s) : FText(s) {}
    char16_t Next() { return FPos < FText.size() ? FText[FPos++] : 0; }

private:
    std::u16string_view FText;
    size_t FPos = 0;
};

// Folding a..z is enough for keyed letters, whose keys start with a plain letter: "a{10" and
// "A{10" become equal. Letters without a key, such as ä and Ä, stay distinct. "{" and the digits
// are untouched, so "{" still sorts above the letters.
constexpr char16_t FoldAZ(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Compares unit by unit and returns the difference at the first mismatch, so only its sign is
// meaningful. An ended stream gives 0, which puts a prefix before the longer text. As "{" is one
// above "z", "az" against "á" gives 122 - 123 = -1: an accented letter sorts after all plain words
// that begin with its base letter.
template <bool Fold, class A, class B> int CompareStreams(A a, B b)
{
    for (;;) {
        char16_t x = a.Next();
        char16_t y = b.Next();
        if constexpr (Fold) {
            x = FoldAZ(x);
            y = FoldAZ(y);
        }
        if (x != y) return int(x) - int(y);
        // Reached only when x equals y, so a zero here means both streams ended together.
        if (x == 0) return 0;
    }
}

// Writes each unit above Limit as "&#", its decimal code and a closing "#", not ";": ấ (U+1EA5)
// becomes "&#7845#". It works on UTF-16 units, so a character outside the BMP becomes two
// entities, one per surrogate, which DecodeCharEntities joins again by appending both units.
QString EncodeAbove(QStringView S, char16_t Limit)
{
    QString out;
    out.reserve(S.size());
    for (QChar ch : S) {
        if (ch.unicode() > Limit) {
            out += QLatin1String("&#");
            out += QString::number(ch.unicode());
            out += u'#';
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::span<const TCasePair> VietCaseTable() { return CaseTable; }
std::span<const TVietCodeItem> VietCodeTable() { return VietCodes; }
std::span<const TComplexItem> VietComplexTable() { return ComplexTable; }

// Changes only the upper members of CaseTable; other characters, those of other scripts included,
// come back as they are.
QChar TCaseList::Lowercase(QChar ch) const
{
    const char16_t c = ch.unicode();
    return (c < TableLimit && Lookup().Lower[c]) ? QChar(Lookup().Lower[c]) : ch;
}

QChar TCaseList::Uppercase(QChar ch) const
{
    const char16_t c = ch.unicode();
    return (c < TableLimit && Lookup().Upper[c]) ? QChar(Lookup().Upper[c]) : ch;
}

// A character is lower case when it has an upper partner, hence the look into Upper. Characters
// outside CaseTable are neither lower nor upper.
bool TCaseList::IsLowercase(QChar ch) const
{
    const char16_t c = ch.unicode();
    return c < TableLimit && Lookup().Upper[c] != 0;
}

bool TCaseList::IsUppercase(QChar ch) const
{
    const char16_t c = ch.unicode();
    return c < TableLimit && Lookup().Lower[c] != 0;
}

bool TCharSetList::IsHotKey(QChar ch) const
{
    // Characters above 255 are all looked up as U+00FF, so that one entry in FHotKeys decides for
    // the whole range.
    const QChar c = ch.unicode() > 255 ? QChar(255) : ch;
    return FHotKeys.contains(c);
}

// Style 0 composes from the two characters, style 1 from PreWord, which must then be exactly two
// units long; any other style leaves Buf as it was. Buf needs room for two units. The style is
// returned whether or not something was composed, so callers tell success by a non-empty Buf.
uint16_t TCharSetList::ProcessChar(QChar PreChar, QChar CurChar, const char16_t* PreWord, char16_t* Buf) const
{
    if (!Buf) return FStyle;
    if (FStyle == 0) {
        const char16_t key[2] = {PreChar.unicode(), CurChar.unicode()};
        Buf[0] = VietComposeKey(QStringView(key, 2));
        // Ends the string after the composed letter, or leaves it empty when the pair composes
        // nothing.
        Buf[Buf[0] ? 1 : 0] = 0;
    } else if (FStyle == 1) {
        const std::u16string_view word = View(PreWord);
        Buf[0] = VietComposeKey(QStringView(word.data(), qsizetype(word.size())));
        Buf[Buf[0] ? 1 : 0] = 0;
    }
    return FStyle;
}

TCaseList& VietCaseList()
{
    static TCaseList list;
    return list;
}

TCharSetList& VietCharSetList()
{
    static TCharSetList list;
    return list;
}

// Only a key of exactly two units can match, and case counts. 0 means no composition.
char16_t VietComposeKey(QStringView Key)
{
    if (Key.size() != 2) return 0;
    for (const TComplexItem& item : ComplexTable)
        if (item.ciSet[0] == Key[0].unicode() && item.ciSet[1] == Key[1].unicode())
            return item.ciCode;
    return 0;
}

QChar VietLowerChar(QChar ch) { return VietCaseList().Lowercase(ch); }
QChar VietUpperChar(QChar ch) { return VietCaseList().Uppercase(ch); }

// Works in place up to the NUL. One unit always maps to one unit, so the buffer never needs to
// grow.
void VietUpperCaseBuffer(char16_t* P)
{
    for (; P && *P; ++P)
        *P = VietUpperChar(QChar(*P)).unicode();
}

void VietLowerCaseBuffer(char16_t* P)
{
    for (; P && *P; ++P)
        *P = VietLowerChar(QChar(*P)).unicode();
}

// Goes by the string's size, so unlike the pointer overload it carries on past an embedded NUL.
void VietUpperCaseBuffer(QString& S)
{
    for (QChar& ch : S)
        ch = VietUpperChar(ch);
}

void VietLowerCaseBuffer(QString& S)
{
    for (QChar& ch : S)
        ch = VietLowerChar(ch);
}

QString VietCharKey(QChar ch)
{
    const char16_t* key = KeyOf(ch.unicode());
    return key ? QString::fromUtf16(key) : QString(ch);
}

QString VietSortKey(const char16_t* P)
{
    const std::u16string_view s = View(P);
    return VietSortKey(QStringView(s.data(), qsizetype(s.size())));
}

// Builds the key that TKeyStream yields on the fly: "đá" becomes "d{a{10". The text is not cut at
// a NUL here, as it is in the comparisons.
QString VietSortKey(QStringView S)
{
    QString out;
    out.reserve(S.size() + S.size() / 2);
    for (QChar ch : S) {
        if (const char16_t* key = KeyOf(ch.unicode()))
            out += QStringView(key);
        else
            out += ch;
    }
    return out;
}

int VietStrComp(const char16_t* P, const char16_t* Q)
{
    return CompareStreams<false>(TKeyStream(View(P)), TKeyStream(View(Q)));
}

int VietStrComp(QStringView P, QStringView Q)
{
    return CompareStreams<false>(TKeyStream(View(P)), TKeyStream(View(Q)));
}

// Case is ignored first and used only to break ties, so "a" comes before "B", yet "Á" and "á"
// differ, with "Á" first. 0 therefore means that the keys match in case too.
int VietStrIComp(const char16_t* P, const char16_t* Q)
{
    const int r = CompareStreams<true>(TKeyStream(View(P)), TKeyStream(View(Q)));
    return r != 0 ? r : VietStrComp(P, Q);
}

int VietStrIComp(QStringView P, QStringView Q)
{
    const int r = CompareStreams<true>(TKeyStream(View(P)), TKeyStream(View(Q)));
    return r != 0 ? r : VietStrComp(P, Q);
}

// Key must already be in the form VietSortKey gives; only P is translated. This saves translating
// a fixed key again for each text it is compared with.
int VietStrCompKey(const char16_t* P, const char16_t* Key)
{
    return CompareStreams<false>(TKeyStream(View(P)), TRawStream(View(Key)));
}

int VietStrCompKey(QStringView P, QStringView Key)
{
    return CompareStreams<false>(TKeyStream(View(P)), TRawStream(View(Key)));
}

// Folds both sides and, unlike VietStrIComp, has no tie-break: texts that differ only in the case
// of a..z or keyed letters give 0.
int VietStrICompKey(const char16_t* P, const char16_t* Key)
{
    return CompareStreams<true>(TKeyStream(View(P)), TRawStream(View(Key)));
}

int VietStrICompKey(QStringView P, QStringView Key)
{
    return CompareStreams<true>(TKeyStream(View(P)), TRawStream(View(Key)));
}

// Leaves Latin-1 as it is, so á stays while ấ is encoded; the Ascii form below encodes from 127
// up.
QString EncodeCharEntities(QStringView S) { return EncodeAbove(S, 255); }
QString EncodeCharEntitiesAscii(QStringView S) { return EncodeAbove(S, 126); }

// Turns "&#", decimal digits and an optional closing "#" back into one unit. A ";" is not part of
// the form and stays in the text.
QString DecodeCharEntities(QStringView S)
{
    const qsizetype n = S.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        if (i < n - 1 && S[i] == u'&' && S[i + 1] == u'#') {
            i += 2;
            int64_t value = 0;
            bool fits = true;
            while (i < n && S[i] >= u'0' && S[i] <= u'9') {
                // Once the value passes INT32_MAX the adding stops, which keeps it far inside
                // int64_t, but the remaining digits are still skipped so that they don't show up
                // as text.
                if (fits) {
                    value = value * 10 + (S[i].unicode() - u'0');
                    if (value > INT32_MAX) fits = false;
                }
                ++i;
            }
            if (i < n && S[i] == u'#')
                ++i;
            // Only the low 16 bits count: 65601 gives 65, "A". A zero result, from an oversized
            // number, "&#0#" or "&#" without digits, removes the entity and adds nothing.
            const char16_t unit = fits ? char16_t(value & 0xFFFF) : 0;
            if (unit)
                out += QChar(unit);
        } else {
            out += S[i];
            ++i;
        }
    }
    return out;
}

} // namespace pimoli
