// Data string list: search, sort, range guards, copying and the CR LF text form.
#include "core/DataStringList.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Checks a list of texts that each carry an integer: lookup, sorting, index guards, copying, and
// conversion to and from one string with line breaks. Tests usually fill a list with texts
// numbered from 1, change it, then read texts and numbers back as two sequences to see that the
// pairs stayed together. Binary search needs a sorted list, so those tests add texts in order or
// sort first. Comparison depends on the case flag and on the default locale, which one test
// replaces for its duration.
QString S(const char* text) { return QString::fromUtf8(text); }

void Fill(TDataStringList& list, std::initializer_list<const char*> texts)
{
    // Numbers follow the order of adding, so after a sort or an exchange they tell where each text
    // came from.
    int data = 1;
    for (const char* t : texts)
        list.AddData(S(t), data++);
}

QStringList Texts(const TDataStringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list.GetItems(i);
    return out;
}

std::vector<int> Datas(const TDataStringList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetData(i));
    return out;
}

// Sets the user locale for the lists made inside one test.
class LocaleScope {
public:
    explicit LocaleScope(const char* name) : FOld(QLocale()) { QLocale::setDefault(QLocale(S(name))); }
    // Runs on every way out of the test, including a failed assertion, so the changed locale does
    // not leak into later tests.
    ~LocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

} // namespace

TEST(DataStringList, FindInSortedList)
{
    TDataStringList list;
    Fill(list, {"a", "b", "b", "c"});
    struct Case { const char* key; bool found; int index; };
    // When the key is missing, the index is where it would be inserted: "bb" goes after both "b"
    // items at 3, and "d" at 4, the count.
    const Case cases[] = {
        {"b", true, 1},  // the first of the equal items
        {"bb", false, 3}, {"a", true, 0}, {"c", true, 3},
        {"0", false, 0}, {"d", false, 4},
        {"B", true, 1},  // case ignored by default
    };
    for (const Case& c : cases) {
        // No search can return -7, so a match below proves that Find writes the index even when it
        // returns false.
        int index = -7;
        EXPECT_EQ(list.Find(S(c.key), index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
    TDataStringList empty;
    int index = -7;
    EXPECT_FALSE(empty.Find(S("x"), index));
    EXPECT_EQ(index, 0);
}

TEST(DataStringList, IndexOfAndContainsFollowCase)
{
    struct Case { bool caseSensitive; const char* key; int index; };
    // The texts are not in order here, so this lookup cannot rely on sorting the way Find does.
    const Case cases[] = {
        {false, "ABC", 1}, {true, "ABC", -1}, {true, "abc", 1},
        {false, "x", 0},   // the first of two equal texts, from the front
        {false, "", -1},
    };
    for (const Case& c : cases) {
        TDataStringList list;
        Fill(list, {"x", "abc", "x"});
        list.SetCaseSensitive(c.caseSensitive);
        EXPECT_EQ(list.IndexOf(S(c.key)), c.index) << c.key << " " << c.caseSensitive;
        EXPECT_EQ(list.Contains(S(c.key)), c.index >= 0) << c.key;
    }
}

TEST(DataStringList, SettingCaseSensitiveDoesNotResort)
{
    TDataStringList list;
    Fill(list, {"c", "a", "b"});
    // Changes how later comparisons work but leaves the items where they are. After this call a
    // list sorted under the other setting may need a new Sort before Find is used.
    list.SetCaseSensitive(true);
    EXPECT_EQ(Texts(list), QStringList({"c", "a", "b"}));
    EXPECT_TRUE(list.CaseSensitive());
}

TEST(DataStringList, SortMovesDataWithTexts)
{
    TDataStringList list;
    Fill(list, {"pear", "apple", "fig", "banana", "cherry"});
    list.Sort();
    EXPECT_EQ(Texts(list), QStringList({"apple", "banana", "cherry", "fig", "pear"}));
    // The numbers are the original positions: "apple" was added second and "pear" first.
    EXPECT_EQ(Datas(list), (std::vector<int>{2, 4, 5, 3, 1}));
}

TEST(DataStringList, SortOrdersEqualTextsAsTheStoredQuicksort)
{
    // Equal without case: the order is that of the pivot-following quicksort, not a stable one.
    TDataStringList list;
    // A stable sort would give the numbers 3, 1, 2, 4. The expected 3, 4, 1, 2 pins the order of
    // ties, so replacing the algorithm with a standard sort can break this test.
    Fill(list, {"b", "B", "a", "b"});
    list.Sort();
    EXPECT_EQ(Texts(list), QStringList({"a", "b", "b", "B"}));
    EXPECT_EQ(Datas(list), (std::vector<int>{3, 4, 1, 2}));
}

TEST(DataStringList, SortedListIsFoundByBinarySearch)
{
    // The fixed seed gives the same texts on each run.
    QRandomGenerator rng(1234);
    for (bool caseSensitive : {false, true}) {
        TDataStringList list;
        list.SetCaseSensitive(caseSensitive);
        for (int i = 0; i < 300; ++i) {
            QString text;
            // The upper bound is exclusive, so lengths are 0 to 3. Six letters allow 1 + 6 + 36 +
            // 216 = 259 different texts, fewer than the 300 added, so duplicates are certain.
            const int len = rng.bounded(0, 4);
            for (int k = 0; k < len; ++k)
                text += QChar(u"aAbBcé"[rng.bounded(0, 6)]);
            list.AddData(text, i);
        }
        list.Sort();
        // Order is checked first and fatally, because a binary search over unordered items would
        // make the checks below meaningless.
        for (int i = 1; i < list.Count(); ++i)
            ASSERT_LE(list.Compare(list.GetItems(i - 1), list.GetItems(i)), 0) << i;
        for (int i = 0; i < list.Count(); ++i) {
            int index = -1;
            ASSERT_TRUE(list.Find(list.GetItems(i), index));
            // Compared through the list and not by text, because without case Find may land on an
            // item that is spelled differently.
            EXPECT_EQ(list.Compare(list.GetItems(index), list.GetItems(i)), 0);
            // The item before the result must be smaller, so the result is the first of its run of
            // equals.
            EXPECT_TRUE(index == 0 || list.Compare(list.GetItems(index - 1), list.GetItems(i)) < 0);
        }
    }
}

TEST(DataStringList, ComparesByTheUserLocale)
{
    // Has to stand before the list, which is made under the locale in force at that moment.
    LocaleScope scope("en_US");
    TDataStringList list;
    list.SetCaseSensitive(true);
    Fill(list, {"b", "B", "a", "A"});
    list.Sort();
    // A code-unit order would put both capitals first.
    EXPECT_EQ(Texts(list), QStringList({"a", "A", "b", "B"}));
    // By code units "a" (97) would come after "B" (66); the locale compares the letters before
    // their case.
    EXPECT_LT(list.Compare(S("a"), S("B")), 0);
    EXPECT_NE(list.Compare(S("a"), S("A")), 0);
    list.SetCaseSensitive(false);
    EXPECT_EQ(list.Compare(S("résumé"), S("RÉSUMÉ")), 0);
    EXPECT_NE(list.Compare(S("resume"), S("résumé")), 0); // accents still count
    // The list is still a, A, b, B, so without case the first match is the "b" at 2 and not the
    // "B" at 3.
    EXPECT_EQ(list.IndexOf(S("B")), 2);
}

TEST(DataStringList, IndexGuards)
{
    TDataStringList list;
    Fill(list, {"a", "b", "c"});
    // Calls with an index outside the list do nothing: no exception, and no item is added or
    // changed. Reads give 0 or an empty text.
    list.Delete(5);
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetData(-1), 0);
    EXPECT_EQ(list.GetData(3), 0);
    EXPECT_EQ(list.GetItems(3), QString());
    list.SetItems(3, S("x"));
    list.SetData(-1, 9);
    // One bad index is enough to cancel the exchange, so the item at 0 stays as it is.
    list.ExchangeItems(0, 3);
    EXPECT_EQ(Texts(list), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Datas(list), (std::vector<int>{1, 2, 3}));

    list.SetItems(1, S("B"));
    list.SetData(1, 20);
    // The pairs go from a/1, B/20, c/3 to B/20, a/1, c/3, and the deletion then removes c/3.
    list.ExchangeItems(0, 1);
    list.Delete(2);
    EXPECT_EQ(Texts(list), QStringList({"B", "a"}));
    EXPECT_EQ(Datas(list), (std::vector<int>{20, 1}));
    list.Add(S("z"));
    // Add without a number stores 0.
    EXPECT_EQ(list.GetData(2), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(DataStringList, AssignCopiesOnlyDataStringLists)
{
    TDataStringList source;
    source.SetCaseSensitive(true);
    Fill(source, {"x", "y"});

    TDataStringList copy;
    // An item that must disappear, which shows that Assign replaces the contents and does not
    // append.
    copy.Add(S("old"));
    copy.Assign(&source);
    EXPECT_TRUE(copy.CaseSensitive());
    EXPECT_EQ(Texts(copy), QStringList({"x", "y"}));
    EXPECT_EQ(Datas(copy), (std::vector<int>{1, 2}));
    source.SetItems(0, S("changed"));
    EXPECT_EQ(copy.GetItems(0), S("x")); // items are copies

    TObject other;
    // A source of another type empties the list but leaves its case flag as it was.
    copy.Assign(&other);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_TRUE(copy.CaseSensitive());
    // Puts an item back, so that the clearing by a null source can be seen.
    copy.Add(S("a"));
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(DataStringList, TextReadJoinsWithCrLf)
{
    struct Case { std::initializer_list<const char*> items; const char* text; };
    // A break is written before an item only once there is some text, so leading empty items are
    // lost and such a list does not survive being written and read back. A trailing empty item
    // does leave its break.
    const Case cases[] = {
        {{"a", "", "b"}, "a\r\n\r\nb"},
        {{"", "a"}, "a"},         // leading empty items leave no line
        {{"", "", ""}, ""},
        {{"a", ""}, "a\r\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        TDataStringList list;
        Fill(list, c.items);
        EXPECT_EQ(list.Text(), S(c.text)) << c.text;
    }
}

TEST(DataStringList, TextWriteSplitsLines)
{
    struct Case { const char* text; QStringList items; };
    // CR, LF and CR LF each end one line. In "a\n\r\nb" the LF ends "a" and the CR LF ends an
    // empty line, giving three items.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},  // a final break adds no empty line
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"one", {"one"}},
    };
    for (const Case& c : cases) {
        TDataStringList list;
        list.SetCaseSensitive(true);
        // The old item carries the number 1, so the checks show that SetText replaces the items
        // and gives the new ones 0.
        Fill(list, {"old"});
        list.SetText(S(c.text));
        EXPECT_EQ(Texts(list), c.items) << c.text;
        EXPECT_EQ(Datas(list), std::vector<int>(size_t(c.items.size()), 0)) << c.text;
        EXPECT_TRUE(list.CaseSensitive());
    }
}
