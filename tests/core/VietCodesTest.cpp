// Vietnamese tables: case pairs, sort keys and comparisons, composition, character entities.
#include "core/VietCodes.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }
// Takes the first UTF-16 unit, so the text must be one precomposed letter, not a base letter
// followed by combining marks.
QChar C(const char* text) { return S(text).at(0); }

// The order matters: the case and sort-key tables are compared with this string entry by entry.
// Within a vowel the tones run acute, grave, hook, tilde, dot below, first on the plain vowel and
// then after each modified form.
const char* const VietLetters = "áàảãạâấầẩẫậăắằẳẵặéèẻẽẹêếềểễệíìỉĩịóòỏõọôốồổỗộơớờởỡợúùủũụưứừửữựýỳỷỹỵđ";
const char* const OtherLetters = "äëïöüÿåîûçñœæ";

// Reduces a comparison result to -1, 0 or 1, since the routines compared here agree on the sign
// but not on the size of the difference.
int Sign(int v) { return (v > 0) - (v < 0); }

// The key a letter should have, worked out from its Unicode decomposition.
QString ExpectedKey(QChar letter)
{
    // The d with stroke has no canonical decomposition, so its key is written out: the base letter
    // and "{" with no digits.
    if (letter == u'đ') return S("d{");
    if (letter == u'Đ') return S("D{");
    const QString d = QString(letter).normalized(QString::NormalizationForm_D);
    int modifier = 0;
    int tone = 0;
    // The first character is the base letter and the rest are its marks. A mark outside the
    // Vietnamese set gives an empty key, which matches no table entry and so fails the test.
    for (QChar mark : QStringView(d).mid(1)) {
        switch (mark.unicode()) {
        case 0x0301: tone = 1; break;
        case 0x0300: tone = 2; break;
        case 0x0309: tone = 3; break;
        case 0x0303: tone = 4; break;
        case 0x0323: tone = 5; break;
        case 0x0302: modifier = 6; break;
        case 0x031B: modifier = 7; break;
        case 0x0306: modifier = 8; break;
        default: return QString();
        }
    }
    // The modifier is the tens digit and the tone the units, except that a tone alone is moved to
    // the tens. Thus á gives 10, ơ gives 70 and ấ, with modifier 6 and tone 1, gives 61. Plain
    // toned vowels therefore sort before modified ones.
    const QString digits = modifier ? QString::number(modifier * 10 + tone) : QString::number(tone * 10);
    // "{" directly follows "z" in character order, so a marked vowel sorts after its plain form
    // whatever small letter comes next: "an" comes before "ân", whose key is "a{60n".
    return QString(d.at(0)) + QStringLiteral("{") + digits;
}

} // namespace

TEST(VietCodes, TableSizes)
{
    // 106 is 26 plain letters, 67 Vietnamese and 13 others. The key table has 134 because it lists
    // the 67 Vietnamese letters in both cases.
    EXPECT_EQ(VietCaseTable().size(), 106u);
    EXPECT_EQ(VietCodeTable().size(), 134u);
    EXPECT_EQ(VietComplexTable().size(), 160u);
    EXPECT_EQ(S(VietLetters).size(), 67);
}

TEST(VietCodes, CaseTableHoldsTheLettersAsUnicodePairs)
{
    QString lowers;
    QSet<char16_t> uppers;
    for (const TCasePair& p : VietCaseTable()) {
        lowers += QChar(p.Lower);
        uppers.insert(p.Upper);
        // Both directions are checked so that each pair can be used either way without losing a
        // letter.
        EXPECT_EQ(QChar(p.Lower).toUpper(), QChar(p.Upper)) << int(p.Lower);
        EXPECT_EQ(QChar(p.Upper).toLower(), QChar(p.Lower)) << int(p.Upper);
    }
    EXPECT_EQ(lowers, S("abcdefghijklmnopqrstuvwxyz") + S(VietLetters) + S(OtherLetters));
    // As many distinct capitals as rows means that no two small letters share one, so lowering a
    // capital has a single answer.
    EXPECT_EQ(uppers.size(), 106);
    EXPECT_TRUE(uppers.contains(0x0178)); // ÿ pairs with Ÿ
}

TEST(VietCodes, CaseConversion)
{
    struct Case { const char* ch; const char* upper; const char* lower; bool isLower; bool isUpper; };
    // A character outside the table comes back unchanged and counts as neither case. That holds
    // for ω and ø too, although Unicode gives them capitals, so these routines are not a
    // substitute for the Qt ones.
    const Case cases[] = {
        {"ư", "Ư", "ư", true, false}, {"Ư", "Ư", "ư", false, true},
        {"ß", "ß", "ß", false, false},  // not in the table
        {"a", "A", "a", true, false},   {"Ỵ", "Ỵ", "ỵ", false, true},
        {"ÿ", "Ÿ", "ÿ", true, false},   {"Ÿ", "Ÿ", "ÿ", false, true},
        {"đ", "Đ", "đ", true, false},   {"Ð", "Ð", "Ð", false, false}, // eth is not d-stroke
        {"ø", "ø", "ø", false, false},  {"1", "1", "1", false, false},
        {"ω", "ω", "ω", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VietUpperChar(C(c.ch)), C(c.upper)) << c.ch;
        EXPECT_EQ(VietLowerChar(C(c.ch)), C(c.lower)) << c.ch;
        EXPECT_EQ(VietCaseList().IsLowercase(C(c.ch)), c.isLower) << c.ch;
        EXPECT_EQ(VietCaseList().IsUppercase(C(c.ch)), c.isUpper) << c.ch;
    }
}

TEST(VietCodes, CaseBuffers)
{
    struct Case { const char* text; const char* upper; const char* lower; };
    const Case cases[] = {
        {"Tiếng Việt ß!", "TIẾNG VIỆT ß!", "tiếng việt ß!"},
        {"ĐÀ NẴNG, Huế", "ĐÀ NẴNG, HUẾ", "đà nẵng, huế"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        QString up = S(c.text);
        VietUpperCaseBuffer(up);
        EXPECT_EQ(up, S(c.upper));
        QString low = S(c.text);
        VietLowerCaseBuffer(low);
        EXPECT_EQ(low, S(c.lower));

        // The pointer overload changes the text in place and needs a writable, terminated buffer,
        // which the copy provides.
        std::u16string buf = S(c.text).toStdU16String();
        VietUpperCaseBuffer(buf.data());
        EXPECT_EQ(QString::fromStdU16String(buf), S(c.upper));
        // The buffer still holds the capitals from the call before, so this also shows that
        // lowering undoes raising.
        VietLowerCaseBuffer(buf.data());
        EXPECT_EQ(QString::fromStdU16String(buf), S(c.lower));
    }
    // The length of 5 keeps the NUL and the letters behind it in the string, so a conversion
    // running past the terminator would be seen.
    std::u16string stops(u"ab\0cd", 5);
    VietUpperCaseBuffer(stops.data());
    EXPECT_EQ(stops, std::u16string(u"AB\0cd", 5)); // the buffer ends at its NUL
}

TEST(VietCodes, SortKeyTableFollowsTheDecompositions)
{
    QString codes;
    for (const TVietCodeItem& item : VietCodeTable()) {
        codes += QChar(item.Code);
        // The expected key comes from Unicode data and not from the table itself, so a mistyped
        // entry cannot confirm itself.
        EXPECT_EQ(QString::fromUtf16(item.ABCStr), ExpectedKey(QChar(item.Code))) << int(item.Code);
        EXPECT_EQ(VietCharKey(QChar(item.Code)), QString::fromUtf16(item.ABCStr));
    }
    QString upper = S(VietLetters);
    VietUpperCaseBuffer(upper);
    // The table lists the small letters first and then the capitals in the same order.
    EXPECT_EQ(codes, S(VietLetters) + upper);
}

TEST(VietCodes, SortKeys)
{
    struct Case { const char* text; const char* key; };
    // Letters with a table entry expand and the rest pass through, so ä stays itself and "ấn"
    // becomes "a{61n". A key can be up to four times as long as its text.
    const Case cases[] = {
        {"Đà", "D{a{20"}, {"an", "an"}, {"ấn", "a{61n"}, {"ơ", "o{70"}, {"ự", "u{75"},
        {"ỵ", "y{50"}, {"Ă", "A{80"}, {"ä", "ä"}, {"xyz!", "xyz!"}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VietSortKey(S(c.text)), S(c.key)) << c.text;
        EXPECT_EQ(VietSortKey(S(c.text).toStdU16String().c_str()), S(c.key)) << c.text;
    }
    EXPECT_EQ(VietCharKey(u'q'), S("q"));
}

TEST(VietCodes, Comparisons)
{
    struct Case { const char* p; const char* q; int comp; int icomp; };
    // Both routines compare sort keys. VietStrIComp ignores case at first and uses it only to
    // break a tie, so "Án" and "án" still differ. For "abc" and "ABD" the exact form stops at a
    // against A and gives 1, while the other reaches c against d and gives -1.
    const Case cases[] = {
        {"an", "ân", -1, -1}, {"ân", "ăn", -1, -1}, {"ăn", "b", -1, -1},
        {"ba", "bá", -1, -1}, {"bá", "bà", -1, -1}, {"bạ", "bb", -1, -1},
        {"Án", "án", -1, -1},   // equal without case, then A before a
        {"án", "Án", 1, 1},
        {"ÁN", "án", -1, -1},
        {"abc", "ABD", 1, -1},  // capitals sort first only with case
        {"Đi", "đi", -1, -1}, {"đi", "di", 1, 1},
        {"việt", "việt", 0, 0}, {"", "", 0, 0}, {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(VietStrComp(S(c.p), S(c.q))), c.comp) << c.p << " / " << c.q;
        EXPECT_EQ(Sign(VietStrIComp(S(c.p), S(c.q))), c.icomp) << c.p << " / " << c.q;
        const std::u16string p = S(c.p).toStdU16String(), q = S(c.q).toStdU16String();
        // The overloads must return the same number, not merely the same sign.
        EXPECT_EQ(VietStrComp(p.c_str(), q.c_str()), VietStrComp(S(c.p), S(c.q)));
        EXPECT_EQ(VietStrIComp(p.c_str(), q.c_str()), VietStrIComp(S(c.p), S(c.q)));
    }
    // The result is the difference of the first differing units, an ended text counting as 0.
    EXPECT_EQ(VietStrComp(u"a", u"b"), -1);
    EXPECT_EQ(VietStrComp(u"ab", u"a"), int(u'b'));
    // The key of "ân" is "a{60n", so the first difference is n (110) against "{" (123), giving
    // -13.
    EXPECT_EQ(VietStrComp(u"an", u"ân"), int(u'n') - int(u'{'));
    // A NUL ends the text even when the view is longer, so the b is not compared.
    EXPECT_EQ(VietStrComp(QStringView(u"a\0b", 3), QStringView(u"a")), 0);
}

TEST(VietCodes, KeyComparisons)
{
    // The second argument is a key already built, so one text can be compared with many without
    // expanding it again. The caseless form returns 0 here because it has no tie-break, whereas
    // VietStrIComp gives -1 for the same pair.
    EXPECT_EQ(VietStrICompKey(S("Án"), VietSortKey(S("án"))), 0);
    EXPECT_LT(VietStrCompKey(S("Án"), VietSortKey(S("án"))), 0);
    EXPECT_EQ(VietStrCompKey(S("Án"), VietSortKey(S("Án"))), 0);
    // The text expands to "a{10n" and the key ends after "a{10", so the result is n minus 0.
    EXPECT_EQ(VietStrCompKey(S("án"), S("a{10")), int(u'n'));
    EXPECT_GT(VietStrICompKey(S("ĐÔNG"), S("d{o{60")), 0); // the text runs on past the key
    EXPECT_EQ(VietStrICompKey(S("ĐÔNG"), S("D{o{60ng")), 0);
    // Case is folded on both sides, in the key as well as in the text.
    EXPECT_EQ(VietStrICompKey(u"Ơn", u"o{70N"), 0);
    EXPECT_LT(VietStrCompKey(u"", u"a"), 0);
}

TEST(VietCodes, StreamedComparisonMatchesBuiltKeys)
{
    // Plain "{" and "9" are included so that ordinary text can resemble part of a key, the case
    // most likely to upset a comparison that expands letters as it goes.
    const QString alphabet = S("aAbdDđĐeêếEoơỜuưỰyỵ {9");
    // The fixed seed makes a failure repeat on the next run.
    QRandomGenerator rng(77);
    auto word = [&] {
        QString w;
        // The upper bound is exclusive, so words have 0 to 4 letters. Short words make equal pairs
        // and shared beginnings frequent.
        const int len = rng.bounded(0, 5);
        for (int i = 0; i < len; ++i)
            w += alphabet.at(rng.bounded(alphabet.size()));
        return w;
    };
    for (int n = 0; n < 2000; ++n) {
        const QString p = word(), q = word();
        const QString kp = VietSortKey(p), kq = VietSortKey(q);
        ASSERT_EQ(Sign(VietStrComp(p, q)), Sign(kp.compare(kq))) << qPrintable(p) << " " << qPrintable(q);
        ASSERT_EQ(VietStrCompKey(p, kq), VietStrComp(p, q));
        const int folded = Sign(kp.toUpper().compare(kq.toUpper())); // keys hold a..z, {, digits, đ-free
        ASSERT_EQ(Sign(VietStrICompKey(p, kq)), folded) << qPrintable(p) << " " << qPrintable(q);
        // States the tie rule in full: the folded order decides, and the exact key order counts
        // only when the folded keys are equal.
        ASSERT_EQ(Sign(VietStrIComp(p, q)), folded != 0 ? folded : Sign(kp.compare(kq)));
    }
}

TEST(VietCodes, CompositionTableFollowsTheDecompositions)
{
    // Digit and the mark it adds; 7 and 8 also make a few Western letters.
    const QList<QList<char16_t>> marks = {
        {}, {0x0301}, {0x0300}, {0x0309}, {0x0303}, {0x0323}, {0x0302}, {0x031B, 0x030A, 0x0327}, {0x0306}, {0x0308},
    };
    // Key and result of the six entries that Unicode does not decompose into a base and a mark.
    // They are excused from the decomposition check below, though their lookup is still tested.
    const QSet<QString> special = {S("e8æ"), S("o8œ"), S("d9đ"), S("E8Æ"), S("O8Œ"), S("D9Đ")};
    QSet<QString> keys;
    int lower = 0;
    for (const TComplexItem& item : VietComplexTable()) {
        const QString key = QString::fromUtf16(item.ciSet);
        ASSERT_EQ(key.size(), 2);
        keys.insert(key);
        const QChar composed(item.ciCode);
        EXPECT_EQ(VietComposeKey(key), item.ciCode);
        if (special.contains(key + composed))
            continue;
        const int digit = key.at(1).digitValue();
        // The base may carry a mark already. For "â1" it splits into a and the circumflex, the
        // result ấ into a, circumflex and acute, and removing the first from the second leaves the
        // acute that digit 1 stands for.
        const QString base = QString(key.at(0)).normalized(QString::NormalizationForm_D);
        const QString full = QString(composed).normalized(QString::NormalizationForm_D);
        // Canonical order may put the new mark before the base's own (dot below before a hat).
        QString added = full;
        for (QChar ch : base)
            added.remove(added.indexOf(ch), 1);
        EXPECT_EQ(full.at(0), base.at(0)) << qPrintable(key);
        ASSERT_EQ(added.size(), 1) << qPrintable(key);
        EXPECT_TRUE(marks[digit].contains(added.at(0).unicode())) << qPrintable(key);
        if (key.at(0).isLower()) {
            ++lower;
            // The capital entry mirrors the small one.
            const QString capitalKey = QString(VietUpperChar(key.at(0))) + key.at(1);
            EXPECT_EQ(VietComposeKey(capitalKey), composed.toUpper().unicode()) << qPrintable(key);
        }
    }
    // Fewer distinct keys than rows would mean that two entries share a key and one could not be
    // reached.
    EXPECT_EQ(keys.size(), 160);
    // The three small special letters were skipped before the count, so 77 of the 80 small entries
    // arrive here.
    EXPECT_EQ(lower, 80 - 3);
    EXPECT_EQ(VietComposeKey(u"Y9"), char16_t(0x0178));
}

TEST(VietCodes, ProcessCharByStyle)
{
    TCharSetList set;
    EXPECT_EQ(set.Title(), S("Vietnamese KeyCode"));
    EXPECT_EQ(set.HotKeys(), S("123456789"));

    struct Case { uint16_t style; const char* pre; const char* cur; const char* word; const char* out; };
    // Style 0 combines the previous character with the typed one. Style 1 ignores both and looks
    // up the word, which must be exactly a letter and a digit: "o7" works while "o77" and an empty
    // word do not. When nothing composes, the buffer becomes an empty string.
    const Case cases[] = {
        {0, "a", "6", "", "â"}, {0, "â", "1", "", "ấ"}, {0, "Ư", "5", "", "Ự"},
        {0, "Y", "9", "", "Ÿ"}, {0, "d", "9", "", "đ"}, {0, "n", "4", "", "ñ"},
        {0, "b", "1", "", ""}, {0, "a", "0", "", ""},
        {1, "x", "x", "o7", "ơ"}, {1, "a", "1", "ơ5", "ợ"}, {1, "a", "1", "o77", ""}, {1, "a", "1", "", ""},
    };
    for (const Case& c : cases) {
        set.SetStyle(c.style);
        // The buffer needs room for one letter and the terminator. The "?" filling separates an
        // emptied buffer from an untouched one.
        char16_t buf[2] = {u'?', u'?'};
        const std::u16string word = S(c.word).toStdU16String();
        EXPECT_EQ(set.ProcessChar(C(c.pre), C(c.cur), word.c_str(), buf), c.style);
        EXPECT_EQ(QString::fromUtf16(buf), S(c.out)) << c.pre << c.cur << c.word;
    }
    set.SetStyle(2);
    char16_t buf[2] = {u'?', u'?'};
    EXPECT_EQ(set.ProcessChar(u'a', u'1', u"a1", buf), 2);
    EXPECT_EQ(buf[0], u'?'); // other styles leave the buffer alone
}

TEST(VietCodes, HotKeys)
{
    struct Case { char16_t ch; bool hot; };
    // 0x0131 and 0x0231 share their low byte with "1", so they would pass as hot keys if the
    // character were cut to 8 bits before the lookup.
    const Case cases[] = {{u'1', true}, {u'9', true}, {u'0', false}, {u'a', false}, {0x0131, false}, {0x0231, false}};
    for (const Case& c : cases)
        EXPECT_EQ(VietCharSetList().IsHotKey(QChar(c.ch)), c.hot) << int(c.ch);
}

TEST(VietCodes, EntityEncoding)
{
    struct Case { const char* text; const char* entities; const char* ascii; };
    // An entity is "&#", the decimal code and a closing "#". The first encoder leaves é (233) as
    // it is, while the ASCII one encodes from 127 upwards, so "~" (126) stays and 0x7F does not. A
    // lone "&" or "#" is not escaped.
    const Case cases[] = {
        {"Tiếng", "Ti&#7871#ng", "Ti&#7871#ng"},
        {"é~", "é~", "&#233#~"},          // é stays below 256
        {"ấ1", "&#7845#1", "&#7845#1"},   // the closing # keeps following digits apart
        {"a&b#", "a&b#", "a&b#"},
        {"\x7f", "\x7f", "&#127#"},
        {"😀", "&#55357#&#56832#", "&#55357#&#56832#"}, // a surrogate pair gives two entities
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeCharEntities(S(c.text)), S(c.entities)) << c.text;
        EXPECT_EQ(EncodeCharEntitiesAscii(S(c.text)), S(c.ascii)) << c.text;
        // One decoder reads the output of both encoders.
        EXPECT_EQ(DecodeCharEntities(S(c.entities)), S(c.text)) << c.entities;
        EXPECT_EQ(DecodeCharEntities(S(c.ascii)), S(c.text)) << c.ascii;
    }
}

TEST(VietCodes, EntityDecoding)
{
    struct Case { const char* text; QString decoded; };
    // The number ends at the first character that is not a digit, and that character is dropped
    // only if it is "#". The low 16 bits are kept: 65601 is 65536 + 65 and gives "A", while 65536
    // leaves 0. A code of 0, or no digits at all, produces no character.
    const Case cases[] = {
        {"Ti&#7871#ng", S("Tiếng")}, {"&#65x", S("Ax")}, {"&#65", S("A")}, {"&#x", S("x")},
        {"&#0#", S("")}, {"&#65536#", S("")}, {"&#65601#", S("A")}, {"a&b", S("a&b")},
        {"&#65#66", S("A66")}, {"&#65&#66#", S("AB")}, {"&&#65#", S("&A")}, {"&#", S("")},
        {"&", S("&")}, {"x&", S("x&")}, {"&#0065#", S("A")},
        {"&#2147483647#", QString(QChar(0xFFFF))},
        {"&#2147483648#z", S("z")},                    // does not fit 32 bits: read as 0
        {"&#99999999999999999999999#z", S("z")},
        {"&##", S("")}, {"&#7871##", S("ế#")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCharEntities(S(c.text)), c.decoded) << c.text;
}

TEST(VietCodes, EntityRoundTrip)
{
    QRandomGenerator rng(5);
    // The values surround the encoders' limits: 0x00FF and 0x0100, surrogate halves in arbitrary
    // order, and both ends of the 16-bit range. NUL must be passed through as a raw character,
    // because "&#0#" decodes to nothing.
    const char16_t pool[] = {u'a', u'#', u'1', u'9', 0x00FF, 0x0100, 0x1EA1, 0xD83D, 0xDE00, 0xFFFF, 0x0000, u'&'};
    for (int n = 0; n < 500; ++n) {
        QString s;
        const int len = rng.bounded(0, 12);
        for (int i = 0; i < len; ++i)
            s += QChar(pool[rng.bounded(int(std::size(pool)))]);
        if (s.contains(S("&#")))
            continue; // a literal "&#" is not escaped and cannot come back unchanged
        ASSERT_EQ(DecodeCharEntities(EncodeCharEntities(s)), s);
        ASSERT_EQ(DecodeCharEntities(EncodeCharEntitiesAscii(s)), s);
    }
}
