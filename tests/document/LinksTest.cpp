// Hyperlinks and comments: range services, edits, the stored block (whole, truncated, hostile)
// and the text form.
#include "PackedValue.h"
#include "document/model/FELinks.h"

#include <QBuffer>
#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>

namespace pimoli {
namespace {

// Tests of the hyperlink table, whose entries hold an inclusive start and end index, 16 bits of
// data, and either a target or a comment text. The edit cases fill a table, make a call and see
// which entries are left and where. The storage cases turn a table into bytes with SaveToBytes and
// give those, or hand-made ones, to LoadFrom, which appends entries and returns the number of
// bytes read or -1. The text cases pair GetTextData with NewLinkFromText in the same way. Tables
// are local to each test, so no state passes between them.
struct Range { int32_t start, end; };

// A table of hyperlinks over the given ranges, targets "t0", "t1", ...
THyperLinks Table(std::initializer_list<Range> Ranges)
{
    THyperLinks links(nullptr);
    int n = 0;
    for (Range r : Ranges) {
        // Entries go straight into List, so ranges may overlap or hold a single index;
        // SetHyperLinkAt would remove entries it meets.
        links.List.push_back(std::make_unique<TLinkItem>(r.start, r.end, QStringLiteral("t%1").arg(n), n));
        ++n;
    }
    return links;
}

std::vector<QString> Targets(const THyperLinks& Links)
{
    std::vector<QString> out;
    for (const auto& item : Links.List) out.push_back(item->Target());
    return out;
}

const uint8_t* Data(const QByteArray& Bytes) { return reinterpret_cast<const uint8_t*>(Bytes.constData()); }

TEST(HyperLinks, SetHyperLinkAtReplacesEntriesWithAnEndInTheRange)
{
    THyperLinks links = Table({{0, 3}, {4, 6}, {8, 20}});
    // An entry goes when its start or its end lies in 5..9: 6 is the end of t1 and 8 the start of
    // t2, while 0..3 has neither there. The data keeps its low 16 bits, so 0x12345 becomes 0x2345.
    links.SetHyperLinkAt(5, 9, QStringLiteral("new"), 0x12345, {});
    EXPECT_EQ(Targets(links), (std::vector<QString>{"t0", "new"}));
    EXPECT_EQ(test::Val(links.GetItems(1)->Info.ikData), 0x2345);
    EXPECT_FALSE(links.GetItems(1)->IsComment());

    THyperLinks enclosing = Table({{2, 30}});
    enclosing.RemoveAt(10, 12);
    EXPECT_EQ(enclosing.Count(), 1);
}

TEST(HyperLinks, CommentsAndLookups)
{
    THyperLinks links = Table({{0, 10}, {5, 8}});
    // A comment text that is not empty makes the entry a comment, and the target passed with it is
    // not kept.
    links.SetHyperLinkAt(20, 25, QStringLiteral("ignored"), -2, QStringLiteral("note"));
    const TLinkItem* comment = links.GetItems(2);
    ASSERT_TRUE(comment);
    EXPECT_TRUE(comment->IsComment());
    EXPECT_EQ(comment->Target(), QString());
    // Size in bytes of the UTF-16 text with its closing NUL: (4 + 1) * 2.
    EXPECT_EQ(test::Val(comment->Info.ikTextSize), 10);
    const TCommentInfo ci = comment->CommentInfo();
    EXPECT_EQ(test::Val(ci.ciStart), 20);
    EXPECT_EQ(test::Val(ci.ciEnd), 25);
    EXPECT_EQ(test::Val(ci.ciData), -2);
    EXPECT_EQ(test::Val(ci.ciComment), QStringLiteral("note"));

    EXPECT_EQ(links.HyperLinkAt(6), links.GetItems(0)); // first in table order
    EXPECT_EQ(links.HyperLinkAt(10), links.GetItems(0)); // the end is included
    EXPECT_EQ(links.HyperLinkAt(25), comment);
    EXPECT_EQ(links.HyperLinkAt(11), nullptr);
    EXPECT_EQ(links.GetItems(-1), nullptr);
    EXPECT_EQ(links.GetItems(3), nullptr);
}

TEST(HyperLinks, LimitsCutTargetsAndComments)
{
    TLinkItem link(0, 1, QString(300, u'x'), 0);
    // 255 characters leave room for the closing NUL in the 256 stored bytes.
    EXPECT_EQ(link.Target(), QString(255, u'x'));
    auto comment = TLinkItem::CreateAsComment(0, 1, 0, QString(40000, u'c'));
    EXPECT_EQ(comment->FText.size(), TLinkItem::MaxCommentLength);
    // The size has to fit an unsigned 16-bit field: 65534 bytes are 32766 units and the NUL.
    // Uncut, 40000 units would need 80002 bytes.
    EXPECT_EQ(test::Val(comment->Info.ikTextSize), 65534);
}

TEST(HyperLinks, UpdateAtTable)
{
    struct Case { Range before; int32_t idx, delta; bool kept; Range after; };
    // With a positive delta, a start above idx and an end at or above it move up, so text put in
    // at either edge joins the link. With a negative delta the indexes from idx to idx - delta - 1
    // go: a start among them moves to idx, an end among them to idx - 1. For 5..12 with idx 8 and
    // delta -10, the end 12 lies in 8..17 and becomes 7. An entry whose end is then not above its
    // start is dropped.
    const Case cases[] = {
        {{10, 15}, 10, 3, true, {10, 18}},  // inserted at the first index: joins
        {{10, 15}, 15, 3, true, {10, 18}},  // at the last index: joins
        {{10, 15}, 16, 3, true, {10, 15}},  // after it: not
        {{16, 20}, 10, 3, true, {19, 23}},
        {{4, 9}, 10, 3, true, {4, 9}},
        {{10, 20}, 8, -5, true, {8, 15}},   // deletion over the start: the start stays on the text
        {{5, 12}, 8, -10, true, {5, 7}},    // deletion over the end: the end stays on the text
        {{20, 30}, 8, -5, true, {15, 25}},
        {{10, 12}, 10, -2, false, {}},      // start meets end: dropped
        {{10, 20}, 5, -30, false, {}},
        {{3, 4}, 3, -1, false, {}},
        {{INT32_MAX - 10, INT32_MAX - 1}, INT32_MAX - 10, 5, true, {INT32_MAX - 10, INT32_MAX}}, // held at the top
        {{INT32_MAX - 1, INT32_MAX}, 0, 5, false, {}},  // both ends pushed to the top meet there
    };
    for (const Case& c : cases) {
        THyperLinks links = Table({c.before});
        links.UpdateAt(c.idx, c.delta);
        ASSERT_EQ(links.Count(), c.kept ? 1 : 0) << c.before.start << ".." << c.before.end << " @" << c.idx;
        if (!c.kept) continue;
        EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikStart), c.after.start) << c.before.start << " @" << c.idx;
        EXPECT_EQ(test::Val(links.GetItems(0)->Info.ikEnd), c.after.end) << c.before.end << " @" << c.idx;
    }
}

TEST(HyperLinks, UpdateAtDropsOnlyTheEntriesThatCollapse)
{
    // Indexes 4 to 6 go. 5..6 becomes 4..3 and 5..7 becomes 4..4, so both are dropped; 9..9 merely
    // shifts to 6..6 but goes as well, its ends being equal. 20..30 shifts to 17..27.
    THyperLinks links = Table({{0, 2}, {5, 6}, {5, 7}, {9, 9}, {20, 30}});
    links.UpdateAt(4, -3);
    EXPECT_EQ(Targets(links), (std::vector<QString>{"t0", "t4"}));
    EXPECT_EQ(test::Val(links.GetItems(1)->Info.ikStart), 17);
}

TEST(HyperLinks, StoredSizes)
{
    THyperLinks empty(nullptr);
    EXPECT_EQ(empty.DataSize(), 0);
    EXPECT_TRUE(empty.SaveToBytes().isEmpty());

    THyperLinks one = Table({{1, 2}});
    // A 2-byte count and one entry of 268 bytes: start 4, end 4, data 2, text size 2, target 256.
    // A comment's text follows these.
    EXPECT_EQ(one.DataSize(), 270);
    EXPECT_EQ(one.SaveToBytes().size(), 270);
    EXPECT_EQ(one.GetItems(0)->GetSize(), 268);

    auto comment = TLinkItem::CreateAsComment(0, 4, 1, QStringLiteral("abc"));
    EXPECT_EQ(comment->GetSize(), 276);
    EXPECT_EQ(test::Val(comment->Info.ikTextSize), 8);
}

TEST(HyperLinks, StoredBlockLayout)
{
    THyperLinks links(nullptr);
    links.SetHyperLinkAt(0x01020304, 0x05060708, QStringLiteral("go"), 0x0A0B, {});
    links.SetHyperLinkAt(-5, -1, {}, 7, QStringLiteral("hi"));
    const QByteArray b = links.SaveToBytes();
    ASSERT_EQ(b.size(), 2 + 268 + 274);
    const auto* p = Data(b);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(p), 2);
    EXPECT_EQ(qFromLittleEndian<int32_t>(p + 2), 0x01020304);
    EXPECT_EQ(qFromLittleEndian<int32_t>(p + 6), 0x05060708);
    EXPECT_EQ(qFromLittleEndian<int16_t>(p + 10), 0x0A0B);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(p + 12), 0);
    EXPECT_EQ(QByteArray(b.constData() + 14, 3), QByteArray("go\0", 3));
    // The second entry begins at 2 + 268. Its text size is (2 + 1) * 2 = 6, and the text starts
    // 268 bytes in, after a target field of zeros.
    const auto* c = p + 270;
    EXPECT_EQ(qFromLittleEndian<int32_t>(c), -5);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(c + 10), 6);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c + 12), 256), QByteArray(256, '\0'));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c + 268), 6), QByteArray("h\0i\0\0\0", 6));

    QByteArray streamed;
    QBuffer dev(&streamed);
    dev.open(QIODevice::WriteOnly);
    ASSERT_TRUE(links.SaveToStream(dev));
    EXPECT_EQ(streamed, b);

    THyperLinks back(nullptr);
    back.SetHyperLinkAt(100, 200, QStringLiteral("kept"), 0, {});
    EXPECT_EQ(back.LoadFrom(Data(b), size_t(b.size()), 0), b.size());
    ASSERT_EQ(back.Count(), 3); // loaded entries join those already there
    EXPECT_EQ(back.GetItems(1)->Target(), QStringLiteral("go"));
    EXPECT_EQ(back.GetItems(2)->FText, QStringLiteral("hi"));
    EXPECT_EQ(test::Val(back.GetItems(2)->Info.ikData), 7);
}

TEST(HyperLinks, LoadFromAnOffsetInsideALargerBlock)
{
    THyperLinks links = Table({{3, 9}});
    const QByteArray block = QByteArray("prefix") + links.SaveToBytes() + QByteArray("tail");
    THyperLinks back(nullptr);
    // The result is the number of bytes read, 2 + 268, not the end position 276.
    EXPECT_EQ(back.LoadFrom(Data(block), size_t(block.size()), 6), 270);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(test::Val(back.GetItems(0)->Info.ikEnd), 9);
}

TEST(HyperLinks, TruncatedBlocksAddNothing)
{
    THyperLinks links = Table({{1, 2}});
    links.SetHyperLinkAt(5, 9, {}, 0, QStringLiteral("comment"));
    const QByteArray b = links.SaveToBytes();
    // Loading is all or nothing: from n = 270 on the first link is there in full, yet it must not
    // be added when the comment after it is cut short. Zero bytes fail too, although an empty
    // table saves to none.
    for (qsizetype n = 0; n < b.size(); ++n) {
        THyperLinks back(nullptr);
        EXPECT_EQ(back.LoadFrom(Data(b), size_t(n), 0), -1) << n;
        EXPECT_EQ(back.Count(), 0) << n;
    }
    THyperLinks back(nullptr);
    // Size minus offset would wrap to a huge value in size_t here, so a bounds check cannot rest
    // on that difference alone.
    EXPECT_EQ(back.LoadFrom(Data(b), size_t(b.size()), size_t(b.size()) + 5), -1); // offset past the end
    EXPECT_EQ(back.LoadFrom(nullptr, 100, 0), -1);
}

TEST(HyperLinks, HostileBlocks)
{
    // A count far beyond the entries present.
    QByteArray huge(2 + 268, '\0');
    // One whole entry is present and 65534 are not; the whole one is not kept either.
    qToLittleEndian<uint16_t>(0xFFFF, huge.data());
    THyperLinks a(nullptr);
    EXPECT_EQ(a.LoadFrom(Data(huge), size_t(huge.size()), 0), -1);
    EXPECT_EQ(a.Count(), 0);

    // A comment size beyond the block.
    QByteArray big(2 + 268 + 4, '\0');
    qToLittleEndian<uint16_t>(1, big.data());
    qToLittleEndian<uint16_t>(60000, big.data() + 12);
    EXPECT_EQ(a.LoadFrom(Data(big), size_t(big.size()), 0), -1);

    // A target with no NUL in its 256 bytes reads as 256 characters at most.
    QByteArray noNul(2 + 268, 'A');
    // The fill also covers the count and the text size, which would both read as 0x4141; they are
    // set so that the target alone lacks its end.
    qToLittleEndian<uint16_t>(1, noNul.data());
    qToLittleEndian<uint16_t>(0, noNul.data() + 12);
    EXPECT_EQ(a.LoadFrom(Data(noNul), size_t(noNul.size()), 0), 270);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_LE(a.GetItems(0)->Target().size(), 256);
}

TEST(HyperLinks, CommentWithANulInsideDoesNotShiftTheNextEntry)
{
    THyperLinks links(nullptr);
    // The length 5 is given because fromUtf16 would otherwise stop at the NUL.
    links.SetHyperLinkAt(0, 3, {}, 0, QString::fromUtf16(u"ab\0cd", 5));
    links.SetHyperLinkAt(10, 20, QStringLiteral("after"), 4, {});
    const QByteArray b = links.SaveToBytes();
    THyperLinks back(nullptr);
    // The next entry has to be found by the stored size, not by the length of the text kept. If
    // the size counts all five units and a NUL, 12 bytes, stepping over "ab" and its NUL would
    // land 6 bytes short.
    EXPECT_EQ(back.LoadFrom(Data(b), size_t(b.size()), 0), b.size());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItems(0)->FText, QStringLiteral("ab")); // read up to its first NUL
    EXPECT_EQ(back.GetItems(1)->Target(), QStringLiteral("after"));
    EXPECT_EQ(test::Val(back.GetItems(1)->Info.ikStart), 10);
}

TEST(HyperLinks, CommentWithoutNulEndsAfterItsSize)
{
    QByteArray b(2 + 268 + 4, '\0');
    qToLittleEndian<uint16_t>(1, b.data());
    // 4 bytes hold two units and no NUL, so the size must end the text; reading on for a NUL would
    // leave the block. The upper bytes of both units are 0 from the fill.
    qToLittleEndian<uint16_t>(4, b.data() + 12);
    b[270] = 'o'; b[272] = 'k';
    THyperLinks back(nullptr);
    EXPECT_EQ(back.LoadFrom(Data(b), size_t(b.size()), 0), b.size());
    EXPECT_EQ(back.GetItems(0)->FText, QStringLiteral("ok"));
}

TEST(HyperLinks, TextForm)
{
    THyperLinks links(nullptr);
    links.SetHyperLinkAt(3, 17, QStringLiteral("page 2"), -9, {});
    links.SetHyperLinkAt(20, 30, {}, 5, QStringLiteral("dropped"));
    // Start, end, data and target are joined by CR LF with no break after the last, so an empty
    // target leaves the third break at the end.
    EXPECT_EQ(links.GetItems(0)->GetTextData(), QStringLiteral("3\r\n17\r\n-9\r\npage 2"));
    EXPECT_EQ(links.GetItems(1)->GetTextData(), QStringLiteral("20\r\n30\r\n5\r\n"));

    struct Case { const char16_t* text; int32_t start, end; int16_t data; const char16_t* target; };
    // CR LF, LF and CR each end a line, and lines after the fourth are not read. With fewer than
    // four lines the numbers are not taken either, so the break after the 5 matters: it opens an
    // empty fourth line. 70000 is cut to 70000 - 65536 = 4464.
    const Case cases[] = {
        {u"3\r\n17\r\n-9\r\npage 2", 3, 17, -9, u"page 2"},
        {u"1\n2\n3\nlf\nextra", 1, 2, 3, u"lf"},
        {u"1\r2\r3\rcr", 1, 2, 3, u"cr"},
        {u"x\r\n2\r\n70000\r\nt", 0, 2, 4464, u"t"}, // not a number: 0; data cut to 16 bits
        {u"20\r\n30\r\n5\r\n", 20, 30, 5, u""},         // the fourth line is empty
        {u"20\r\n30\r\n5\r\n\r\n", 20, 30, 5, u""},     // and a fifth after it
        {u"20\r\n30\r\n5", 0, 0, 0, u""},               // three lines: every field 0
        {u"20\n30\n5\n", 20, 30, 5, u""},
        {u"20\r30\r5\r", 20, 30, 5, u""},
        {u"", 0, 0, 0, u""},
    };
    for (const Case& c : cases) {
        THyperLinks back(nullptr);
        back.NewLinkFromText(QString::fromUtf16(c.text));
        ASSERT_EQ(back.Count(), 1);
        const TLinkItem* item = back.GetItems(0);
        const std::string name = QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(test::Val(item->Info.ikStart), c.start) << name;
        EXPECT_EQ(test::Val(item->Info.ikEnd), c.end) << name;
        EXPECT_EQ(test::Val(item->Info.ikData), c.data) << name;
        EXPECT_EQ(item->Target(), QString::fromUtf16(c.target)) << name;
        EXPECT_FALSE(item->IsComment());
        EXPECT_EQ(test::Val(item->Info.ikTextSize), 0);
    }
}

TEST(HyperLinks, TextFormRoundTripKeepsRangeDataAndTarget)
{
    // A comment's text is not part of the form: it reads back as a link with an empty target.
    struct Case { int32_t start, end; int16_t data; const char16_t* target; const char16_t* comment; };
    // %1 and %L1 are place markers to QString::arg, so a form built by chained arg calls could
    // fill in those of the target. 70000 as an end shows that the range is wider than the 16-bit
    // data.
    const Case cases[] = {
        {3, 17, -9, u"page 2", u""},
        {20, 30, 5, u"", u""},
        {20, 30, 5, u"", u"a comment"},
        {0, 1, 0, u"", u"%1"},
        {-4, 70000, -32768, u"", u""},
        {1, 2, 3, u"%1", u""},
        {1, 2, 3, u"a%2b", u""},
        {1, 2, 3, u"%4", u""},
        {1, 2, 3, u"100%", u""},
        {1, 2, 3, u"%1%2%3%4%L1", u""},
    };
    for (const Case& c : cases) {
        THyperLinks links(nullptr);
        links.SetHyperLinkAt(c.start, c.end, QString::fromUtf16(c.target), c.data, QString::fromUtf16(c.comment));
        const TLinkItem* item = links.GetItems(0);
        const QString form = item->GetTextData();
        // Works on a copy, as replace changes the string in place; without breaks the name stays
        // on one line of a failure message.
        const std::string name = QString(form).replace(QStringLiteral("\r\n"), QStringLiteral("|")).toStdString();
        const QStringList lines{QString::number(c.start), QString::number(c.end), QString::number(c.data),
                                QString::fromUtf16(c.target)};
        EXPECT_EQ(form, lines.join(QStringLiteral("\r\n"))) << name;
        THyperLinks back(nullptr);
        back.NewLinkFromText(form);
        ASSERT_EQ(back.Count(), 1);
        const TLinkItem* read = back.GetItems(0);
        EXPECT_EQ(test::Val(read->Info.ikStart), test::Val(item->Info.ikStart)) << name;
        EXPECT_EQ(test::Val(read->Info.ikEnd), test::Val(item->Info.ikEnd)) << name;
        EXPECT_EQ(test::Val(read->Info.ikData), c.data) << name;
        EXPECT_EQ(read->Target(), QString::fromUtf16(c.target)) << name;
        EXPECT_FALSE(read->IsComment()) << name;
    }
}

} // namespace
} // namespace pimoli
