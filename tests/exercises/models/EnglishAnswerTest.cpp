// Loose comparison of typed English answers: the sign, contraction and case rules, as tables.
#include "exercises/models/EnglishAnswer.h"

#include <cstddef>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// A text routine's result for each input of a table.
struct TTextCase {
    const char16_t* in;
    const char16_t* out;
};
template <class F, size_t N> void ExpectEach(F&& Routine, const TTextCase (&Cases)[N])
{
    for (const TTextCase& c : Cases) EXPECT_EQ(Routine(Q(c.in)), Q(c.out)) << Q(c.in).toStdString();
}

} // namespace

TEST(EnglishAnswerTest, RemoveSignsDropsPunctuationAndKeepsTheLastBlankOfARun)
{
    const TTextCase cases[] = {
        {u"  (Hello),   world!  ", u"Hello world"},
        {u"\u201CYes\u201D", u"Yes"},
        {u"a , b", u"a  b"}, // the blank before a dropped sign stays
        {u"it\u2019s \u2018x\u2019", u"it's 'x'"},
        {u"[a]; b: c? d.", u"a b c d"},
        {u"well-known 1/2 don't", u"well-known 1/2 don't"},
        {u"\t\r\n x \x01", u"x"},
        {u"?!.", u""},
        {u"", u""},
    };
    ExpectEach(RemoveSigns, cases);
}

TEST(EnglishAnswerTest, ExpandContractionMakesOneReplacementKeepingACapital)
{
    const TTextCase cases[] = {
        {u"Hello I'm here", u"Hello I am here"},
        {u"I'm here", u"I am here"},
        {u"I'M HERE", u"I am HERE"},
        {u"she's", u"she is"},          // found through "he's", which lies inside it
        {u"I'll go", u"I will go"},      // row 8 comes before the "shall" row
        {u"tom's", u"tom is"},           // a possessive takes the bare "'s" row
        {u"Cannot", u"Can not"},
        {u"you're it's", u"you are it's"}, // one replacement per call, first row first
        {u"don't won't let's", u"don't won't let is"},
        {u"nothing here", u"nothing here"},
    };
    ExpectEach(ExpandContraction, cases);
    EXPECT_EQ(ExpandContractions(QStringLiteral("you're it's I'm")), QStringLiteral("you are it is I am"));
    EXPECT_EQ(ExpandContractions(QStringLiteral("Tom's car isn't here")), QStringLiteral("Tom is car is not here"));
}

TEST(EnglishAnswerTest, SameAnswerTextTable)
{
    const struct {
        const char16_t* typed;
        const char16_t* expected;
        bool same;
    } cases[] = {
        {u"I'm fine.", u"i am fine", true},
        {u"It\u2019s a cat!", u"it is a cat", true},
        {u"can't", u"cannot", true},
        {u"can't", u"can not", true},
        {u"she's here", u"She is here", true},
        {u"  Hello   World ", u"hello world", true},
        {u"don't", u"do not", false},
        {u"won't", u"will not", false},
        {u"\u0102n", u"\u0103n", false}, // Vietnamese letters keep their case
        {u"cat", u"cats", false},
        {u"", u"", false},
        {u"", u"x", false},
        {u"x", u"", false},
        // Both non-empty as given and empty once the signs are gone: the same answer.
        {u"?", u"!", true},
        {u"?", u"?", true},
        {u"?!", u".", true},
        {u"\u201C\u201D", u"()", true},
        {u"?", u"a", false},
        {u"", u"?", false},
        {u"?", u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameAnswerText(Q(c.typed), Q(c.expected)), c.same)
            << Q(c.typed).toStdString() << " / " << Q(c.expected).toStdString();
}

TEST(EnglishAnswerTest, NormalizeEnglishAnswerTurnsSignsIntoWordBreaks)
{
    const TTextCase cases[] = {
        {u"Hello,world.", u"Hello world"},
        {u"a.b!c", u"a b c"},
        {u"a:b;c", u"a b c"},
        {u"a: b", u"a b"},
        {u"hi  \r\n there", u"hi there"},
        {u"why?", u"why?"},
        {u"I\u2019m", u"I'm"},
        {u",start", u"start"},
        {u"john 's", u"john's"},
        {u"JOHN 'S", u"JOHN 'S"}, // only a lower-case s joins
        {u"a 'b", u"a 'b"},
    };
    ExpectEach(NormalizeEnglishAnswer, cases);
}

TEST(EnglishAnswerTest, SplitAnswerAlternativesLikeStringListLines)
{
    EXPECT_EQ(SplitAnswerAlternatives(QStringLiteral("a\\b")), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitAnswerAlternatives(QStringLiteral("a\r\nb\rc\nd\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitAnswerAlternatives(QStringLiteral("a\\\\b")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitAnswerAlternatives(QString()).isEmpty());
}

TEST(EnglishAnswerTest, AnswerCheckTable)
{
    enum : int { Case = 1, Signs = 2, English = 4 };
    const struct {
        const char16_t* typed;
        const char16_t* expected;
        int flags;
        bool equal;
    } cases[] = {
        {u"i'm FINE!", u"I am fine\\I'm fine", English | Signs, true},
        {u"I am fine", u"I am fine\\I'm fine", English, true},
        {u"I\u2019m fine.", u"I am fine\\I'm fine", English | Case, true},
        {u"I fine", u"I am fine\\I'm fine", English, false},
        {u"Hello,world.", u"Hello world", English, true},
        {u"Hello world?", u"Hello world", English, true},
        {u"it's john 's", u"It is John's", English | Case, true},
        {u"it's john 's", u"It is John's", English, false}, // upper-cased first: " 'S" stays apart
        {u"IT'S JOHN'S", u"It is John's", English, true},
        {u"anything", u"", English, false},
        {u"?!", u"", English, false},
        {u"cat.", u"CAT", Signs, true},
        {u"m\u00E8o", u"M\u00C8O", Signs, false},
        {u"a\\b", u"a\\b", Signs, true},
        {u"a", u"a\\b", Signs, false},
        {u"?!", u"", Signs, true}, // both sides empty once the signs are gone
        {u"?", u"!", Signs, true},
        {u"?!", u"", Signs | Case, true},
        {u"?!", u"", 0, false},
        {u"?!", u"a", Signs, false},
        {u"", u"", Signs, false},
        {u"Cat", u"cat", Case, false},
        {u"cat.", u"cat", Case, false},
        {u"cat", u"cat", Case, true},
        {u"cat", u"CAT", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAnswerTextEqual(Q(c.typed), Q(c.expected), c.flags & Case, c.flags & Signs, c.flags & English),
                  c.equal)
            << Q(c.typed).toStdString() << " / " << Q(c.expected).toStdString() << " flags " << c.flags;
}
