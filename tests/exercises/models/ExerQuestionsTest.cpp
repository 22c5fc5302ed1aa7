// Question lists: answer checks, the stored record and list layout, round trips in every medium,
// and data that is cut short or lies about its counts.
#include "exercises/models/ExerQuestions.h"
#include "QuestionFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

const QString Viet = QString::fromUtf8("Con mèo ở đâu?");

// The three records cover the different shapes: several answers, no text at all, and non-ASCII
// text with the largest sound number. The picture belongs to the last record, so it also ends the
// whole buffer, which the picture test relies on.
std::unique_ptr<TExerQuestionList> Sample(bool WithPicture)
{
    return test::MakeQuestionList({
        {QStringLiteral("What is it?"), {QStringLiteral("It's a cat"), QStringLiteral("a cat")}, 7, 8},
        {QString(), {}, 0, 0},
        {Viet, {QString::fromUtf8("Trên ghế")}, 0xFFFFFFFF, 3, WithPicture ? 24 : 0},
    });
}

// Holds what a round trip must keep. Pictures are compared by size alone, because JPEG is lossy
// and their pixels may change.
struct TQuestionFields {
    int32_t ItemIndex;
    QString Question;
    QStringList Answers;
    uint32_t QuesSound, AnsSound;
    QSize PictureSize;
    bool operator==(const TQuestionFields&) const = default;
};

std::vector<TQuestionFields> Fields(const TExerQuestionList& L)
{
    std::vector<TQuestionFields> out;
    for (int i = 0; i < L.Count(); ++i) {
        const TExerQuestionItem* q = L.GetQuestion(i);
        // A missing picture becomes a default QSize, which is -1 x -1 and so cannot be mistaken
        // for the size of a real image.
        out.push_back({q->ItemIndex, q->Question, q->Answers, q->QuesSound, q->AnsSound,
                       q->Picture() ? q->Picture()->size() : QSize()});
    }
    return out;
}

// Stored numbers are little-endian and may stand at odd offsets, which qFromLittleEndian accepts
// from a raw pointer. There is no bounds check here, so the tests compare the buffer size first
// where it matters.
uint16_t U16At(const QByteArray& b, qsizetype at) { return qFromLittleEndian<uint16_t>(b.constData() + at); }
uint32_t U32At(const QByteArray& b, qsizetype at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }

QByteArray StreamBytes(const TExerQuestionList& L)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(L.SaveToStream(b));
    return bytes;
}

bool LoadBytes(TExerQuestionList& L, const QByteArray& Bytes)
{
    return L.LoadFromBuffer(reinterpret_cast<const uint8_t*>(Bytes.constData()), size_t(Bytes.size()));
}

// The bytes are taken by value because QBuffer wants a pointer to an array it could change.
bool LoadStream(TExerQuestionList& L, QByteArray Bytes)
{
    QBuffer b(&Bytes);
    b.open(QIODevice::ReadOnly);
    return L.LoadFromStream(b);
}

} // namespace

TEST(ExerQuestionTest, CheckTakesAnyAnswerByTheLooseComparison)
{
    // The second case passes through "a cat": letter case, extra spaces and the closing mark are
    // ignored. The first also needs "it is" to equal "It's".
    const struct {
        QStringList answers;
        QString typed;
        bool right;
    } cases[] = {
        {{QStringLiteral("It's a cat"), QStringLiteral("a cat")}, QStringLiteral("it is a cat."), true},
        {{QStringLiteral("It's a cat"), QStringLiteral("a cat")}, QStringLiteral("  A   cat!"), true},
        {{QStringLiteral("It's a cat"), QStringLiteral("a cat")}, QStringLiteral("a dog"), false},
        {{QStringLiteral("It's a cat")}, QString(), false},
        {{}, QStringLiteral("anything"), false}, // without answers nothing is right
        {{}, QString(), false},
    };
    for (const auto& c : cases) {
        TExerQuestionItem q;
        q.Answers = c.answers;
        q.CurrentAnswer = c.typed;
        EXPECT_EQ(q.Check(), c.right) << c.typed.toStdString();
    }
}

TEST(ExerQuestionTest, RecordLayout)
{
    const auto list = test::MakeQuestionList({{QStringLiteral("Hi"), {QStringLiteral("a"), QString()}, 5, 6}});
    const QByteArray b = list->SaveToBuffer();
    // 14 bytes of list header, 16 of fixed record fields, 6 for "Hi" with its zero unit, then each
    // answer as a 2-byte size and its text. That makes 14 + 16 + 6 + 6 + 4 = 46.
    ASSERT_EQ(b.size(), 14 + 16 + 6 + (2 + 4) + (2 + 2));
    EXPECT_EQ(b.left(4), QByteArray("ZQQ\0", 4));
    // The question count is 16 bits wide and follows the four signature bytes. Two 32-bit zeros
    // complete the header.
    EXPECT_EQ(U16At(b, 4), 1);
    EXPECT_EQ(U32At(b, 6), 0u);
    EXPECT_EQ(U32At(b, 10), 0u);
    const qsizetype r = 14;
    // Text sizes are in bytes and include the zero unit: (2 + 1) x 2 = 6.
    EXPECT_EQ(U16At(b, r), 6);  // "Hi" and its zero unit
    EXPECT_EQ(U16At(b, r + 2), 2);
    EXPECT_EQ(U32At(b, r + 4), 0u); // no picture
    EXPECT_EQ(U32At(b, r + 8), 5u);
    EXPECT_EQ(U32At(b, r + 12), 6u);
    EXPECT_EQ(b.mid(r + 16, 6), QByteArray("H\0i\0\0\0", 6));
    // The answers start after the fixed fields and the question, at 16 + 6 = 22. The second
    // follows at 22 + 2 + 4 = 28.
    EXPECT_EQ(U16At(b, r + 22), 4);
    EXPECT_EQ(b.mid(r + 24, 4), QByteArray("a\0\0\0", 4));
    EXPECT_EQ(U16At(b, r + 28), 2); // an empty answer is its zero unit alone
    EXPECT_EQ(U16At(b, r + 30), 0);
    EXPECT_EQ(list->GetDataSize(), uint32_t(b.size()));
}

TEST(ExerQuestionTest, EmptyQuestionIsItsZeroUnit)
{
    const auto list = test::MakeQuestionList({{QString(), {}}});
    const QByteArray b = list->SaveToBuffer();
    EXPECT_EQ(U16At(b, 14), 2);
    EXPECT_EQ(b.size(), 14 + 16 + 2);
    // The size of a record leaves out the list header: 16 fixed bytes and 2 for the zero unit.
    EXPECT_EQ(list->GetQuestion(0)->GetDataSize(), 18u);
}

TEST(ExerQuestionTest, PictureCountNamesTheJpegThatFollows)
{
    const auto list = Sample(true);
    const QByteArray b = list->SaveToBuffer();
    ASSERT_EQ(list->GetDataSize(), uint32_t(b.size()));
    // The third record ends the list, and its picture ends the record.
    const uint32_t first = list->GetQuestion(0)->GetDataSize(), second = list->GetQuestion(1)->GetDataSize();
    // Records have no index and vary in length, so the third is found by adding up the sizes of
    // those before it.
    const qsizetype third = 14 + first + second;
    const uint32_t p = U32At(b, third + 4);
    ASSERT_GT(p, 0u);
    // This works because nothing follows the last picture. Any trailer added to the format would
    // shift these bytes.
    const QByteArray jpeg = b.right(p);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ(jpeg.left(2), QByteArray("\xFF\xD8", 2));
    QImage back;
    ASSERT_TRUE(back.loadFromData(jpeg, "JPEG"));
    EXPECT_EQ(back.size(), QSize(24, 24));
}

TEST(ExerQuestionTest, RoundTripsThroughBufferStreamAndFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool picture : {false, true}) {
        const auto list = Sample(picture);
        const QByteArray bytes = list->SaveToBuffer();
        // Both writers must give the same bytes, so one buffer can serve as input for all the
        // readers below.
        ASSERT_EQ(StreamBytes(*list), bytes);

        TExerQuestionList fromBuffer, fromStream, fromFile;
        ASSERT_TRUE(LoadBytes(fromBuffer, bytes));
        ASSERT_TRUE(LoadStream(fromStream, bytes));
        // Backslashes of a stored name are folder separators.
        const QString name = dir.path() + QStringLiteral("\\q.zqq");
        ASSERT_TRUE(list->SaveToFile(name));
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("q.zqq"))));
        ASSERT_TRUE(fromFile.LoadFromFile(name));

        const std::vector<TQuestionFields> expected = {
            {1, QStringLiteral("What is it?"), {QStringLiteral("It's a cat"), QStringLiteral("a cat")}, 7, 8, {}},
            {2, QString(), {}, 0, 0, {}},
            {3, Viet, {QString::fromUtf8("Trên ghế")}, 0xFFFFFFFF, 3, picture ? QSize(24, 24) : QSize()},
        };
        EXPECT_EQ(Fields(fromBuffer), expected);
        EXPECT_EQ(Fields(fromStream), expected);
        EXPECT_EQ(Fields(fromFile), expected);
        // Left out with a picture, because decoding a JPEG and encoding it again need not give the
        // same bytes.
        if (!picture) {
            EXPECT_EQ(fromBuffer.SaveToBuffer(), bytes); // texts and numbers are kept exactly
        }
    }
}

TEST(ExerQuestionTest, ReadersLeaveThePositionAfterTheList)
{
    const auto list = Sample(true);
    // Four foreign bytes follow the list. A reader that took all it was given would end at the
    // full size and not four short of it, and a list stored inside a larger page could not be
    // read.
    const QByteArray bytes = list->SaveToBuffer() + QByteArray("tail");

    TByteReader r(bytes);
    TExerQuestionList a;
    ASSERT_TRUE(a.LoadFromBuffer(r));
    EXPECT_EQ(r.Pos(), size_t(bytes.size() - 4));

    QByteArray copy = bytes;
    QBuffer dev(&copy);
    dev.open(QIODevice::ReadOnly);
    TExerQuestionList b;
    ASSERT_TRUE(b.LoadFromStream(dev));
    EXPECT_EQ(dev.pos(), bytes.size() - 4);
}

TEST(ExerQuestionTest, SignatureIsNotChecked)
{
    QByteArray bytes = Sample(false)->SaveToBuffer();
    // Overwrites just the four signature bytes, so the counts and records behind them stay valid
    // and the load succeeds.
    bytes.replace(0, 4, "XYZW");
    TExerQuestionList l;
    ASSERT_TRUE(LoadBytes(l, bytes));
    EXPECT_EQ(l.Count(), 3);
}

TEST(ExerQuestionTest, EveryCutOfTheDataIsRefusedWhole)
{
    // The picture is included so that the cuts also fall inside the JPEG data.
    const QByteArray bytes = Sample(true)->SaveToBuffer();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.zqq"));
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        const QByteArray cut = bytes.left(n);
        TExerQuestionList fromBuffer, fromStream, fromFile;
        fromBuffer.Add(std::make_unique<TExerQuestionItem>()); // a refused read still clears the list
        TByteReader r(cut);
        EXPECT_FALSE(fromBuffer.LoadFromBuffer(r)) << n;
        // After a refusal the reader is back where it began, so the caller sees no half-consumed
        // input.
        EXPECT_EQ(r.Pos(), 0u) << n;
        EXPECT_FALSE(LoadStream(fromStream, cut)) << n;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cut);
        f.close();
        EXPECT_FALSE(fromFile.LoadFromFile(file)) << n;
        EXPECT_EQ(fromBuffer.Count() + fromStream.Count() + fromFile.Count(), 0) << n;
    }
}

TEST(ExerQuestionTest, CountsTheDataCannotHoldAreRefused)
{
    // The offsets below follow from this one small list: its record starts at 14, its question
    // text at 30, and the size of its answer stands at 14 + 16 + 4 = 34.
    const QByteArray one = test::MakeQuestionList({{QStringLiteral("Q"), {QStringLiteral("A")}}})->SaveToBuffer();
    // The text sizes are even, so they are whole 16-bit units and wrong only in being too large.
    // The picture size is near the 32-bit limit: added to offset 34 in 32 bits it would wrap round
    // to 18 and seem to fit.
    const struct {
        const char* what;
        qsizetype at;
        int width;
        uint32_t value;
    } cases[] = {
        {"question count", 4, 2, 0xFFFF},
        {"question bytes", 14, 2, 0xFFFE},
        {"answer count", 16, 2, 0xFFFF},
        {"picture bytes", 18, 4, 0xFFFFFFF0},
        {"answer bytes", 14 + 16 + 4, 2, 0x8000},
    };
    // One field is damaged at a time in a fresh copy, so each refusal can be traced to that count.
    // Both readers must agree.
    for (const auto& c : cases) {
        QByteArray bad = one;
        if (c.width == 2) qToLittleEndian<uint16_t>(uint16_t(c.value), bad.data() + c.at);
        else qToLittleEndian<uint32_t>(c.value, bad.data() + c.at);
        TExerQuestionList a, b;
        EXPECT_FALSE(LoadBytes(a, bad)) << c.what;
        EXPECT_FALSE(LoadStream(b, bad)) << c.what;
        EXPECT_EQ(a.Count() + b.Count(), 0) << c.what;
    }
}

TEST(ExerQuestionTest, UndecodablePictureLeavesTheRecordWhole)
{
    const auto list = test::MakeQuestionList({{QStringLiteral("Q"), {}, 0, 0, 16}, {QStringLiteral("R"), {}}});
    QByteArray bytes = list->SaveToBuffer();
    // With no answers the picture comes straight after the 4 bytes of "Q" and its zero unit.
    const qsizetype pictureAt = 14 + 16 + 4;
    bytes[pictureAt] = 'X'; // no longer a JPEG start
    bytes[pictureAt + 1] = 'Y';
    TExerQuestionList l;
    ASSERT_TRUE(LoadBytes(l, bytes));
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetQuestion(0)->Picture(), nullptr);
    // The reader moves on by the stored picture size and not by what the decoder consumed, so the
    // next record is still found.
    EXPECT_EQ(l.GetQuestion(1)->Question, QStringLiteral("R"));
}

TEST(ExerQuestionTest, TextsEndAtTheirFirstZeroUnit)
{
    QByteArray bytes = test::MakeQuestionList({{QStringLiteral("abcd"), {}}})->SaveToBuffer();
    // Two bytes per unit put 'a' at 30, 'b' at 32 and 'c' at 34. The stored size still says 10
    // bytes, yet the text ends at the zero.
    bytes[14 + 16 + 4] = 0; // the third character becomes the end
    bytes[14 + 16 + 5] = 0;
    TExerQuestionList l;
    ASSERT_TRUE(LoadBytes(l, bytes));
    EXPECT_EQ(l.GetQuestion(0)->Question, QStringLiteral("ab"));
}

TEST(ExerQuestionTest, ListOperations)
{
    auto list = Sample(false);
    EXPECT_EQ(list->GetQuestion(-1), nullptr);
    EXPECT_EQ(list->GetQuestion(3), nullptr);
    // Index 3 is one past the end and -1 is before the start. Both are ignored without touching
    // the list.
    list->Delete(3);
    list->Delete(-1);
    EXPECT_EQ(list->Count(), 3);
    list->Delete(0);
    ASSERT_EQ(list->Count(), 2);
    // The former second record, the one with the empty question, has moved to the front.
    EXPECT_EQ(list->GetQuestion(0)->Question, QString());
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // An empty list is still a valid buffer: the 14-byte header with a count of 0.
    EXPECT_EQ(list->SaveToBuffer(), QByteArray("ZQQ\0\0\0\0\0\0\0\0\0\0\0", 14));
}

TEST(ExerQuestionTest, PictureFromFile)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(test::QuestionPicture(10)->save(png));
    TExerQuestionItem q;
    q.AddPictureFromFile(png);
    ASSERT_NE(q.Picture(), nullptr);
    EXPECT_EQ(q.Picture()->size(), QSize(10, 10));
    const uint32_t withPicture = q.GetDataSize();
    // 18 is the size of a bare record, 16 fixed bytes and a zero unit, so anything above it is
    // picture data.
    EXPECT_GT(withPicture, 18u);
    q.AddPictureFromFile(dir.filePath(QStringLiteral("missing.png"))); // the old picture goes anyway
    EXPECT_EQ(q.Picture(), nullptr);
    EXPECT_EQ(q.GetDataSize(), 18u);
}

TEST(ExerQuestionTest, MissingFileGivesFalse)
{
    QTemporaryDir dir;
    TExerQuestionList l;
    EXPECT_FALSE(l.LoadFromFile(dir.filePath(QStringLiteral("none.zqq"))));
    // Saving does not create folders on the way, so a path through a missing one gives false.
    EXPECT_FALSE(Sample(false)->SaveToFile(dir.filePath(QStringLiteral("no/such/folder/q.zqq"))));
}
