// The complex page: its data buffer (round trips, refused and truncated buffers, files), scrolling,
// the current item and SelText, commands and scores, narration sentences, pointer sequences and
// the highlight it paints.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerComplex.h"
#include "exercises/models/ExerArranger.h"
#include "exercises/models/ExerQAs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using T = TExerComplexItemType;

// A page picture W x H: the top half red, the rest blue (so that what a view shows is visible).
std::unique_ptr<TLargeImage> PagePicture(int W, int H, bool Transparent = false)
{
    QImage img = Canvas(W, H);
    // A transparent picture keeps the canvas as it was created, so a pixel test sees what the
    // model painted and nothing beneath it.
    if (!Transparent) {
        img.fill(Blue);
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W; ++x) img.setPixel(x, y, Red);
    }
    auto pic = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
    pic->SplitFromBitmap(img);
    return pic;
}

// Copies the bytes out because a field may start at any offset, then converts from little-endian
// to the host's order. The caller must keep At + 4 within the buffer.
uint32_t U32(const QByteArray& B, int At)
{
    uint32_t v;
    std::memcpy(&v, B.constData() + At, 4);
    return qFromLittleEndian(v);
}
uint16_t U16(const QByteArray& B, int At)
{
    uint16_t v;
    std::memcpy(&v, B.constData() + At, 2);
    return qFromLittleEndian(v);
}

bool Load(TExerComplexModel& M, const QByteArray& B)
{
    return M.SetDataBuffer(reinterpret_cast<const uint8_t*>(B.constData()), size_t(B.size()));
}

class ComplexPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At a scale factor of 1, and before any scrolling, page coordinates can be used directly
        // as pixel positions.
        M.DibCanvas()->SetScaleFactor(1);
        M.Resize(QRectF(0, 0, 300, 600));
    }
    // A page of every cell kind over a 300 x 1000 picture.
    void FillPage(TExerComplexModel& P)
    {
        P.SetPicture(PagePicture(300, 1000));
        QFont f = P.Font();
        f.setFamily(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(12.75);
        P.SetFont(f);
        // The order of these items matters to the tests: 0 to 3 are the answer cells, 4 is
        // tracking, 5 the underline, 6 and 7 the connectors, and 8 has to stay last because the
        // header test finds its record from the end of the buffer.
        P.AddItem({10, 10, 110, 40}, QStringLiteral("mèo"), T::diEdit, 1);
        P.AddItem({10, 50, 30, 70}, QStringLiteral("1#2"), T::diCheck, 0);
        P.AddItem({10, 80, 110, 100}, QStringLiteral("chó\\`mèo\\gà"), T::diList, 0);
        // The high 16 bits carry the line height and the low bits the alignment: (24 << 16) | 2
        // reads back as 24 points and trailing.
        P.AddItem({10, 110, 200, 160}, QStringLiteral("Con mèo kêu."), T::diMulti, (24 << 16) | 2);
        P.AddItem({10, 170, 110, 190}, QString(), T::diTrack, 0);
        P.AddItem({10, 200, 110, 220}, QStringLiteral("x"), T::diUnderline, 0);
        P.AddItem({10, 230, 60, 250}, QStringLiteral("k"), T::diLeftConnect, 0);
        P.AddItem({200, 230, 260, 250}, QStringLiteral("k"), T::diRightConnect, 0);
        // A negative value shows that the item's data keeps its sign through the buffer.
        P.AddItem({10, 260, 110, 280}, QStringLiteral("A"), T::diSpace, -7);
    }
    QByteArray Buffer(TExerComplexModel& P, uint32_t* Size = nullptr)
    {
        uint32_t size = 0;
        QByteArray b = P.GetDataBuffer(100, &size);
        if (Size) *Size = size;
        return b;
    }

    TExerComplexModel M{QRectF(0, 0, 300, 600)};
};

// ---- data buffer -----------------------------------------------------------------------------

TEST_F(ComplexPage, BufferHeaderAndItemRecords)
{
    FillPage(M);
    M.SetPictureScale(2.4f);
    uint32_t size = 0;
    const QByteArray b = Buffer(M, &size);
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(size, uint32_t(b.size()));
    // The signature is five letters and a zero byte, which puts the next field at offset 6.
    EXPECT_EQ(QByteArray(b.constData(), 6), QByteArray("KQZDF", 6));
    // The total size at 6 covers the whole buffer, header included. The picture size follows at
    // 10, the item count at 14, the font size at 17 and the font name's length at 19.
    EXPECT_EQ(U32(b, 6), uint32_t(b.size()));
    EXPECT_EQ(U16(b, 14), 9);
    EXPECT_EQ(U16(b, 17), 12) << "12.75 points are cut to 12";
    // The length counts one byte more than the name: 11 + 1 = 12.
    EXPECT_EQ(U16(b, 19), QByteArray("DejaVu Sans").size() + 1);
    EXPECT_NE(uint8_t(b[21]), 0) << "a tiled picture";
    EXPECT_EQ(uint8_t(b[22]), 2) << "2.4 is written as 2";
    // The items close the buffer; the last is "A" (record 27 bytes), the track item before the
    // underline has an empty text (record 23).
    const int last = b.size() - 27;
    EXPECT_EQ(uint8_t(b[last]), uint8_t(T::diSpace));
    // The text length is in bytes: one letter and one further 16-bit unit make 2 x 2 = 4. The text
    // starts at 23, so the record is 23 + 4 = 27 bytes. An empty text adds nothing at all, which
    // gives the 23 of the track item.
    EXPECT_EQ(U16(b, last + 21), 4);
    EXPECT_EQ(U16(b, last + 23), u'A');
    EXPECT_EQ(M.GetItem(4)->GetSize(), 23);
    EXPECT_EQ(M.GetItem(8)->GetSize(), 27);
}

TEST_F(ComplexPage, BufferRoundTripsByteForByte)
{
    FillPage(M);
    const QByteArray b = Buffer(M);
    TExerComplexModel back(QRectF(0, 0, 300, 600));
    ASSERT_TRUE(Load(back, b));
    // Writing the loaded page again and comparing bytes covers the stored fields that are not
    // checked one by one below.
    EXPECT_EQ(Buffer(back), b);
    ASSERT_EQ(back.ItemCount(), 9);
    EXPECT_EQ(back.Fontname, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.ExerciseHeight(), 1000);
    EXPECT_EQ(back.Status(), TExerciseState::esDoing);
    EXPECT_EQ(back.GetItem(8)->frData, -7);
    // Cells were built for the answer kinds, tagged with their item's index.
    EXPECT_EQ(back.Children().Count(), 4);
    for (int i : {0, 1, 2, 3}) {
        ASSERT_NE(back.GetItem(i)->frEditor, nullptr) << i;
        EXPECT_EQ(back.GetItem(i)->frEditor->Tag(), i);
    }
    auto* multi = dynamic_cast<TExerciseMultilineEdit*>(back.GetItem(3)->frEditor);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->LineHeightPts(), 24);
    EXPECT_EQ(multi->Alignment(), TTextAlign::Trailing);
    EXPECT_EQ(back.GetItem(0)->frEditor->Alignment(), TTextAlign::Center);
    EXPECT_EQ(back.GetItem(0)->frEditor->Answer(), QStringLiteral("mèo"));
    // The connectors' dots: 16 x 16 beside their regions, centred on them.
    EXPECT_EQ(back.GetItem(6)->ConnectRegion, QRectF(68, 232, 16, 16));
    EXPECT_EQ(back.GetItem(7)->ConnectRegion, QRectF(176, 232, 16, 16));

    // The mark is set on the source page and goes into a new buffer, so the 0 read back comes from
    // the reader and not from an unmarked source.
    M.GetItem(5)->frData = 1;
    ASSERT_TRUE(Load(back, Buffer(M)));
    EXPECT_EQ(back.GetItem(5)->frData, 0) << "a reader clears underline marks";
}

TEST_F(ComplexPage, SignaturesRegionsAndScale)
{
    FillPage(M);
    // The corners are given in the wrong order on purpose. The writer accepts them, and the reader
    // must sort them into left before right and top before bottom.
    M.GetItem(0)->frRegion = {50, 40, 10, 20};
    M.SetPictureScale(0);
    QByteArray b = Buffer(M);
    EXPECT_EQ(uint8_t(b[22]), 0);
    struct Case {
        const char* Sig;
        bool Loads;
    };
    for (const Case& c : {Case{"KQZDF", true}, Case{"LCKDF", true}, Case{"lckdf", false}, Case{"KQZDX", false},
                          Case{"KQZD\0", false}}) {
        // Overwrites the five letters and leaves the zero byte after them. The same buffer serves
        // each case, since each one replaces the letters of the case before.
        std::memcpy(b.data(), c.Sig, 5);
        TExerComplexModel back(QRectF(0, 0, 300, 600));
        EXPECT_EQ(Load(back, b), c.Loads) << c.Sig;
        if (!c.Loads) {
            // A refused buffer leaves an empty page with no picture, not a page that is partly
            // read.
            EXPECT_EQ(back.ItemCount(), 0);
            EXPECT_EQ(back.Picture(), nullptr);
            continue;
        }
        EXPECT_EQ(back.PictureScale(), 1.0f) << "a scale of 0 reads as 1";
        EXPECT_EQ(back.GetItem(0)->frRegion, (TComplexRect{10, 20, 50, 40}));
    }
}

TEST_F(ComplexPage, EveryTruncationAndOverstatedSizeIsRefused)
{
    FillPage(M);
    const QByteArray b = Buffer(M);
    // Cuts the buffer at each length from 0 to one byte short. A cut may fall in the header, the
    // picture or an item record, and the result must be the same: refused, with no items and no
    // cells left behind.
    for (int n = 0; n < b.size(); ++n) {
        TExerComplexModel back(QRectF(0, 0, 300, 600));
        ASSERT_FALSE(Load(back, b.left(n))) << n;
        EXPECT_EQ(back.ItemCount(), 0) << n;
        EXPECT_EQ(back.Children().Count(), 0) << n;
    }
    struct Patch {
        const char* What;
        int At, Size;
        uint32_t Value;
    };
    // Each patch breaks one field of a buffer that is otherwise complete, so the refusal must come
    // from checking that field. The page holds 9 items, so a count of 10 makes the reader look for
    // a record that is not there.
    for (const Patch& p : {Patch{"total past the end", 6, 4, uint32_t(b.size() + 1)},
                           Patch{"total inside the header", 6, 4, 5},
                           Patch{"picture past the end", 10, 4, 0x7FFFFFFF},
                           Patch{"one item too many", 14, 2, 10},
                           Patch{"font name past the end", 19, 2, 0xFFFF}}) {
        QByteArray bad = b;
        // The value is put in little-endian order first, so that copying just Size bytes takes its
        // low bytes on any host: 10 with a size of 2 writes 0A 00.
        const uint32_t le = qToLittleEndian(p.Value);
        std::memcpy(bad.data() + p.At, &le, size_t(p.Size));
        TExerComplexModel back(QRectF(0, 0, 300, 600));
        EXPECT_FALSE(Load(back, bad)) << p.What;
        EXPECT_EQ(back.ItemCount(), 0) << p.What;
    }
    // M still holds the nine items of FillPage, so the count after this call shows that a refused
    // load also clears what was there before.
    EXPECT_FALSE(M.SetDataBuffer(nullptr, 0));
    EXPECT_EQ(M.ItemCount(), 0) << "a null buffer empties the page";
}

TEST_F(ComplexPage, PageWithoutPictureIsNotWritten)
{
    M.AddItem({0, 0, 10, 10}, QStringLiteral("a"), T::diTrack, 0);
    // The 99 must be overwritten: the writer sets the size to 0 even when it gives back no data.
    uint32_t size = 99;
    EXPECT_TRUE(M.GetDataBuffer(100, &size).isEmpty());
    EXPECT_EQ(size, 0u);
    QTemporaryDir dir;
    EXPECT_FALSE(M.SaveToFile(dir.filePath(QStringLiteral("p.kqz"))));
    // A refused save must not leave an empty file on the disk.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.kqz"))));
}

TEST_F(ComplexPage, FilesAnswerWhatTheReaderAnswered)
{
    FillPage(M);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.kqz")), bad = dir.filePath(QStringLiteral("bad.kqz"));
    ASSERT_TRUE(M.SaveToFile(good));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the text has a zero byte at index 5, where a plain string write
    // would stop. The signature is valid, so the reader has to refuse what comes after it.
    f.write("KQZDF\0 not a page", 17);
    f.close();
    TExerComplexModel back(QRectF(0, 0, 300, 600));
    EXPECT_TRUE(back.LoadFromFile(good));
    EXPECT_EQ(back.ItemCount(), 9);
    EXPECT_FALSE(back.LoadFromFile(bad));
    // The nine items read from the good file are gone after the failed read.
    EXPECT_EQ(back.ItemCount(), 0);
    EXPECT_FALSE(back.LoadFromFile(dir.filePath(QStringLiteral("none.kqz"))));
}

TEST_F(ComplexPage, LoadingReplacesTheCellsOfThePreviousPage)
{
    FillPage(M);
    const QByteArray first = Buffer(M);
    TExerComplexModel other(QRectF(0, 0, 300, 600));
    other.SetPicture(PagePicture(300, 700));
    other.AddItem({100, 300, 200, 330}, QStringLiteral("gà"), T::diEdit, 0);
    const QByteArray second = Buffer(other);

    TExerComplexModel back(QRectF(0, 0, 300, 600));
    int created = 0;
    back.Children().OnCreateControl = [&](TObject*, TExerciseCommonEdit*) { ++created; };
    ASSERT_TRUE(Load(back, first));
    ASSERT_TRUE(Load(back, second));
    // The first page had four cells. Any of them left in the list would still take presses at its
    // old place, for an item that no longer exists.
    EXPECT_EQ(back.Children().Count(), 1);
    // A tap where the first page's single-line cell was reaches nothing.
    EXPECT_FALSE(back.MouseDown({}, 20, 20));
    back.MouseUp({}, 20, 20);
    EXPECT_EQ(created, 0);
    // The second page's cell spans y 300 to 330, so this press lands in it and its editor is asked
    // for.
    EXPECT_TRUE(back.MouseDown({}, 150, 310));
    back.MouseUp({}, 150, 310);
    EXPECT_EQ(created, 1);
}

TEST(ComplexCheckCodes, CodesBecomeCellAnswers)
{
    struct Case {
        const char* Code;
        bool Three;
        const char* Answer;
    };
    // With two states, an empty code, 0 and 2 give answer 2, -1 gives 0, and 1 or an unreadable
    // code gives 1. With three states the number is kept but limited to 2, so 5 becomes 2, and an
    // empty code counts as 0.
    for (const Case& c : {Case{"", false, "2"}, Case{"0", false, "2"}, Case{"2", false, "2"}, Case{"-1", false, "0"},
                          Case{"1", false, "1"}, Case{"x", false, "1"}, Case{"", true, "0"}, Case{"0", true, "0"},
                          Case{"1", true, "1"}, Case{"5", true, "2"}})
        EXPECT_EQ(ComplexCheckAnswer(QString::fromUtf8(c.Code), c.Three), QString::fromUtf8(c.Answer))
            << c.Code << " three-state " << c.Three;
}

// ---- scrolling and the current item ---------------------------------------------------------

TEST_F(ComplexPage, ScrollsWithinThePage)
{
    M.SetPicture(PagePicture(300, 1000));
    int changed = 0, stopped = 0;
    M.OnOriginChanged = [&](TObject*) { ++changed; };
    M.OnStopSwiping = [&](TObject*) { ++stopped; };
    // The furthest origin is the page height less the view height, 1000 - 600 = 400, so 500 is cut
    // to 400.
    M.SetOrigin(QPointF(0, 500));
    EXPECT_EQ(M.Origin().y(), 400);
    EXPECT_EQ(changed, 1);
    // Cut to 400 again, where the origin already is. By now the stop event has been raised once,
    // which lets a running swipe end at the edge.
    M.SetOrigin(QPointF(0, 450));
    EXPECT_EQ(M.Origin().y(), 400);
    EXPECT_EQ(stopped, 1);
    M.ChangeOrigin(-12);
    EXPECT_EQ(M.Origin().y(), 388);

    struct Case {
        TComplexRect Rt;
        double From, To;
    };
    // With a view of 300 the origin can go to 700, so none of the targets below is cut by the page
    // end.
    M.Resize(QRectF(0, 0, 300, 300));
    // A region above the view is brought to its top edge. One below it is brought up with 8 pixels
    // to spare: 520 + 8 - 300 = 228. The last lies within 100 to 400 and is visible already, so
    // nothing moves.
    for (const Case& c : {Case{{0, 100, 50, 130}, 200, 100}, Case{{0, 480, 50, 520}, 0, 228},
                          Case{{0, 250, 50, 280}, 100, 100}}) {
        M.SetOrigin(QPointF(0, c.From));
        M.ScrollInView(c.Rt);
        EXPECT_EQ(M.Origin().y(), c.To) << c.Rt.Top;
    }

    TExerComplexModel shortPage(QRectF(0, 0, 300, 600));
    shortPage.SetPicture(PagePicture(300, 500));
    int events = 0;
    // Both events share one counter, since a page shorter than its view must raise neither of
    // them.
    shortPage.OnOriginChanged = shortPage.OnStopSwiping = [&](TObject*) { ++events; };
    shortPage.SetOrigin(QPointF(0, 50));
    EXPECT_EQ(shortPage.Origin().y(), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(ComplexPage, SelTextLightsMatchingTrackingRegions)
{
    M.SetPicture(PagePicture(300, 1000, true));
    M.AddItem({0, 0, 50, 20}, QStringLiteral("Cat"), T::diTrack, 0);
    M.AddItem({0, 100, 50, 120}, QStringLiteral("dog"), T::diTrack, 0);
    TExerComplexItem* third = M.AddItem({100, 200, 150, 220}, QStringLiteral("CAT"), T::diTrack, 0);
    int repaints = 0;
    M.OnRefreshEvent = [&](TObject*) { ++repaints; };
    // The match ignores case, so the first and third items both fit. The last match becomes the
    // current item, and SelText then answers with that item's own spelling.
    M.SetSelText(QStringLiteral("cat"));
    EXPECT_EQ(M.CurrentItem(), third);
    EXPECT_EQ(M.SelText(), QStringLiteral("CAT"));
    const int after = repaints;
    M.SetSelText(QStringLiteral("cat"));
    EXPECT_EQ(repaints, after) << "the same text again changes nothing";
    M.SetSelText(QStringLiteral("bird"));
    EXPECT_EQ(M.CurrentItem(), nullptr);
    // Something must be selected again first, or the empty text would have nothing to clear.
    M.SetSelText(QStringLiteral("Cat"));
    M.SetSelText(QString());
    EXPECT_EQ(M.CurrentItem(), nullptr);
}

// ---- commands and scores --------------------------------------------------------------------

TEST_F(ComplexPage, HintsAnswersAndScores)
{
    M.SetPicture(PagePicture(300, 1000));
    for (int i = 0; i < 4; ++i) {
        TExerComplexItem* it =
            M.AddItem({10, 10 + 40 * i, 110, 40 + 40 * i}, QStringLiteral("t%1").arg(i), T::diEdit, 0);
        // Items added one at a time need this call to get their cell, whereas loading a buffer
        // builds the cells itself.
        it->CreateEdit();
    }
    // Two hints on the current cell of the list, one right typed answer, one wrong.
    for (int i : {0, 1}) {
        // Hint works on the current cell, so each cell is made current before it is asked for.
        M.Children().SetCurrent(M.GetItem(i)->frEditor);
        M.Hint();
    }
    EXPECT_FALSE(M.CanHint());
    M.GetItem(2)->frEditor->SetText(QStringLiteral("t2"));
    M.GetItem(3)->frEditor->SetText(QStringLiteral("sai"));
    EXPECT_FLOAT_EQ(M.Done(), 0.5f);
    EXPECT_EQ(M.Status(), TExerciseState::esDone);
    EXPECT_EQ(M.GetItem(3)->frEditor->Status(), TExerciseStatus::exWrong);
    M.ReDo();
    EXPECT_EQ(M.Status(), TExerciseState::esDoing);
    // This cell was filled by a hint, and ReDo empties it like a typed one.
    EXPECT_EQ(M.GetItem(0)->frEditor->Text(), QString());

    TExerComplexModel empty(QRectF(0, 0, 300, 600));
    // A page with nothing to score gives 0 and stays in the doing state.
    EXPECT_EQ(empty.Done(), 0.0f);
    EXPECT_EQ(empty.Status(), TExerciseState::esDoing);
}

TEST_F(ComplexPage, UnderlinesAndConnectorsScore)
{
    M.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* a = M.AddItem({0, 0, 50, 20}, QStringLiteral("x"), T::diUnderline, 0);
    TExerComplexItem* b = M.AddItem({0, 30, 50, 50}, QStringLiteral("x"), T::diUnderline, 0);
    M.AddItem({0, 60, 50, 80}, QString(), T::diUnderline, 0);
    // The third underline has no text and stays unmarked, yet the score is full: it does not count
    // as a missed answer.
    a->frData = b->frData = 1;
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);

    TExerComplexModel c(QRectF(0, 0, 300, 600));
    c.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* l1 = c.AddItem({0, 0, 50, 20}, QStringLiteral("a"), T::diLeftConnect, 0);
    TExerComplexItem* l2 = c.AddItem({0, 40, 50, 60}, QStringLiteral("b"), T::diLeftConnect, 0);
    TExerComplexItem* r1 = c.AddItem({200, 0, 250, 20}, QStringLiteral("b"), T::diRightConnect, 0);
    TExerComplexItem* r2 = c.AddItem({200, 40, 250, 60}, QStringLiteral("a"), T::diRightConnect, 0);
    c.UpdateConnectRegions();
    // Connectors pair by equal text, not by position, so the lines cross: the upper left joins the
    // lower right, and the lower left joins the upper right.
    c.Answer();
    EXPECT_EQ(l1->CurrentConnect, r2);
    EXPECT_EQ(l2->CurrentConnect, r1);
    EXPECT_EQ(c.Status(), TExerciseState::esAnswered);
    c.ReDo();
    EXPECT_EQ(l1->CurrentConnect, nullptr);
    // Two lines may end at the same right connector. Here both go to the one with text b, which is
    // right for l2 and wrong for l1, so the score is 1 / 2.
    l1->CurrentConnect = r1;
    l2->CurrentConnect = r1;
    EXPECT_FLOAT_EQ(c.Done(), 0.5f);
}

TEST_F(ComplexPage, NarrationSentencesFromTrackingTexts)
{
    TExerComplexItem* a = M.AddItem({0, 0, 50, 20}, QStringLiteral("n:1500-2300"), T::diTrack, 0);
    TExerComplexItem* b = M.AddItem({0, 40, 50, 60}, QStringLiteral("m:1500-2300"), T::diTrack, 0);
    M.AddItem({0, 80, 50, 100}, QStringLiteral("x:40-90"), T::diTrack, 0);
    TExerComplexItem* bad = M.AddItem({0, 120, 50, 140}, QStringLiteral("x:4a-90"), T::diTrack, 0);
    M.AddItem({0, 160, 50, 180}, QStringLiteral("n:1-2"), T::diEdit, 0);
    // Rewrites the tracking texts in place: the part before the colon becomes 0 and both numbers
    // are padded to seven digits. Items a and b thereby get equal texts and share one sentence.
    std::unique_ptr<TSentenceList> list = M.GetSentences();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(a->frText, QStringLiteral("0:0001500-0002300"));
    EXPECT_EQ(b->frText, a->frText);
    EXPECT_EQ(bad->frText, QStringLiteral("x:4a-90")) << "a range that is not numbers is left alone";
    // Five items give two sentences: two share a range, one range is unreadable and one item is
    // not a tracking region. The sentence that starts at 40 comes first although it was added
    // later; with padding, text order and number order agree.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetItems(0)->Content, QStringLiteral("0:0000040-0000090"));
    EXPECT_EQ(list->GetItems(1)->WaveStart, 1500u);
    EXPECT_EQ(list->GetItems(1)->WaveEnd, 2300u);
}

TEST_F(ComplexPage, NarrationHighlightLightsTheSentenceRegions)
{
    // The picture has to be transparent, because the checks below compare the highlight's own
    // alpha and expect an alpha of 0 where nothing is lit.
    M.SetPicture(PagePicture(300, 1000, true));
    M.AddItem({10, 10, 60, 30}, QStringLiteral("a:100-200"), T::diTrack, 0);
    M.AddItem({100, 10, 150, 30}, QStringLiteral("b:300-400"), T::diTrack, 0);
    M.AddItem({10, 50, 60, 70}, QStringLiteral("c:100-200"), T::diTrack, 0);
    std::unique_ptr<TSentenceList> list = M.GetSentences();
    // This works only after GetSentences, which has brought the tracking texts into the form that
    // Content has. The range 100-200 belongs to the first and third items, so both light up.
    M.SetSelText(list->GetItems(0)->Content);
    const QImage img = PaintModel(M);
    const QRgb half = qRgba(0xB4, 0xD6, 0xF2, 0x80); // HighlightColor at opacity 0.5
    EXPECT_TRUE(PixelIs(img, 30, 20, half, 8));
    EXPECT_TRUE(PixelIs(img, 30, 60, half, 8));
    EXPECT_TRUE(PixelIs(img, 120, 20, 0, 0)) << "the other sentence stays dark";
    M.Options = dmNormalCheck;
    EXPECT_TRUE(PixelIs(PaintModel(M), 30, 20, 0, 0)) << "without the highlight option";
}

// ---- pointer input --------------------------------------------------------------------------

TEST_F(ComplexPage, PressesAreInPageCoordinates)
{
    M.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* u = M.AddItem({10, 330, 60, 350}, QStringLiteral("x"), T::diUnderline, 0);
    M.SetOrigin(QPointF(0, 300));
    // With the origin at 300, view y 40 is page y 340, inside the region. The answer is false
    // although the underline takes the mark, so false does not mean that nothing was hit.
    EXPECT_FALSE(M.MouseDown({}, 20, 40));
    M.MouseUp({}, 20, 40);
    EXPECT_EQ(u->frData, 1);
    EXPECT_EQ(M.MouseDownItem(), u);
    M.Done();
    // No release follows here: the press itself toggles the mark.
    M.MouseDown({}, 20, 40);
    EXPECT_EQ(u->frData, 0) << "underlines toggle after Done too";
}

TEST_F(ComplexPage, ConnectionDrags)
{
    M.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* l = M.AddItem({10, 10, 60, 30}, QStringLiteral("k"), T::diLeftConnect, 0);
    TExerComplexItem* r = M.AddItem({200, 10, 250, 30}, QStringLiteral("k"), T::diRightConnect, 0);
    M.UpdateConnectRegions();
    // From the right connector's dot to the left connector.
    const QPointF dot = r->ConnectRegion.center();
    // A drag may start at either side. Whichever end it starts from, the connection is stored in
    // the left item, as the check after the release shows.
    EXPECT_TRUE(M.MouseDown({}, float(dot.x()), float(dot.y())));
    EXPECT_TRUE(M.IsLeftDown());
    M.MouseMove({}, 100, 20);
    EXPECT_EQ(M.EndPoint, QPointF(100, 20));
    // The release point lies in the left item's own region and not on its dot, and that is enough
    // to connect.
    EXPECT_FALSE(M.MouseUp({}, 30, 20));
    EXPECT_EQ(l->CurrentConnect, r);
    EXPECT_EQ(M.CurrentConnect, r) << "the highlight stays after the release";
    EXPECT_FALSE(M.IsLeftDown());

    // A line held below the view scrolls 16 pixels a move until the page ends.
    const QPointF ld = l->ConnectRegion.center();
    // The origin is still 0 here, so the dot's page position can be used as the press position.
    M.MouseDown({}, float(ld.x()), float(ld.y()));
    for (int i = 0; i < 3; ++i) M.MouseMove({}, 100, 650);
    EXPECT_EQ(M.Origin().y(), 48);
    // Together with the first three moves this would scroll 43 x 16 = 688 pixels, but the page
    // ends at 1000 - 600 = 400.
    for (int i = 0; i < 40; ++i) M.MouseMove({}, 100, 650);
    EXPECT_EQ(M.Origin().y(), 400);
    // The end point is kept in page coordinates: 650 + 400 = 1050, which may lie past the page's
    // end.
    EXPECT_EQ(M.EndPoint, QPointF(100, 1050));
    M.MouseUp({}, 100, 650);

    M.Answer();
    EXPECT_FALSE(M.MouseDown({}, float(ld.x()), float(ld.y() - 400 + 400))) << "no drags outside doing";
}

TEST_F(ComplexPage, TrackingTapsAndPointerKinds)
{
    M.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* cat = M.AddItem({10, 10, 60, 30}, QStringLiteral("cat"), T::diTrack, 0);
    M.AddItem({100, 10, 150, 30}, QStringLiteral("dog"), T::diTrack, 0);
    M.AddItem({10, 50, 60, 70}, QString(), T::diEdit, 0)->CreateEdit();
    M.AddItem({100, 50, 150, 70}, QString(), T::diSpace, 0);
    M.AddItem({10, 90, 60, 110}, QStringLiteral("a\\`b"), T::diList, 0)->CreateEdit();
    QStringList reported;
    M.OnHottrack = [&](TObject*, const TComplexRect& R, const QString& ID) {
        // Only the cat region may be reported, so the callback compares each rectangle with that
        // item's.
        reported << ID;
        EXPECT_EQ(R, (TComplexRect{10, 10, 60, 30}));
    };
    M.MouseDown({}, 20, 20);
    M.MouseUp({}, 20, 20);
    M.MouseDown({}, 20, 20);
    M.MouseUp({}, 120, 20);
    EXPECT_EQ(reported, QStringList{QStringLiteral("cat")}) << "a release over another region reports nothing";

    struct Case {
        float X, Y;
        uint8_t Kind;
    };
    // The move answers with the kind of what lies under the pointer: 1 for a tracking region, 3
    // for a text cell, 2 for a list, and 0 for a space item or bare page.
    for (const Case& c : {Case{20, 20, 1}, Case{20, 60, 3}, Case{120, 60, 0}, Case{20, 100, 2}, Case{250, 500, 0}})
        EXPECT_EQ(M.MouseMove({}, c.X, c.Y), c.Kind) << c.X << "," << c.Y;

    // Moving over a tracking region makes it the current item without any press.
    M.MouseMove({}, 20, 20);
    EXPECT_EQ(M.CurrentItem(), cat);
    M.EnableTracking = false;
    EXPECT_EQ(M.MouseMove({}, 120, 20), 0);
    EXPECT_EQ(M.CurrentItem(), cat) << "tracking off leaves the current item";
    M.MouseDown({}, 20, 20);
    M.MouseUp({}, 20, 20);
    // The count is still 1, so a full press and release on the cat region reports nothing while
    // tracking is off.
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(ComplexPage, CellsAskForAndDropTheirEditors)
{
    M.SetPicture(PagePicture(300, 1000));
    M.AddItem({10, 10, 110, 40}, QStringLiteral("mèo"), T::diEdit, 0)->CreateEdit();
    M.AddItem({10, 50, 110, 80}, QStringLiteral("chó"), T::diEdit, 0)->CreateEdit();
    std::vector<std::pair<char, int>> log;
    M.Children().OnCreateControl = [&](TObject*, TExerciseCommonEdit* C) { log.push_back({'+', C->Tag()}); };
    M.Children().OnDeleteControl = [&](TObject*, TExerciseCommonEdit* C) { log.push_back({'-', C->Tag()}); };
    // The second cell is tagged by hand so that the log can tell the two apart; the first keeps 0.
    M.GetItem(1)->frEditor->SetTag(1);
    EXPECT_TRUE(M.MouseDown({}, 20, 20));
    EXPECT_TRUE(M.MouseUp({}, 20, 20));
    EXPECT_TRUE(M.MouseDown({}, 20, 60));
    EXPECT_TRUE(M.MouseUp({}, 20, 60));
    M.SetOrigin(QPointF(0, 10)); // scrolling drops the live editor
    // The first editor is dropped before the second is asked for, so there is one live editor at a
    // time.
    const std::vector<std::pair<char, int>> expected = {{'+', 0}, {'-', 0}, {'+', 1}, {'-', 1}};
    EXPECT_EQ(log, expected);
    M.Answer();
    EXPECT_FALSE(M.MouseDown({}, 20, 20)) << "answered cells take no press";
    M.Children().OnCreateControl = M.Children().OnDeleteControl = nullptr; // log goes first
}

TEST_F(ComplexPage, EmbeddedChoicesGetTheirOwnCoordinates)
{
    M.SetPicture(PagePicture(300, 1000));
    TExerComplexItem* qa = M.AddItem({20, 200, 280, 400}, QString(), T::diQA, 0);
    qa->CreateEdit();
    // The item owns the embedded model and hands it out through a base pointer, so the cast also
    // checks that this kind of item built the right model.
    auto* model = dynamic_cast<TQAExerciseModel*>(qa->frModel.get());
    ASSERT_NE(model, nullptr);
    // The right answer is numbered from 1, while CurrentSelect and the Answers list count from 0.
    // Answer 2 is therefore index 1 in the checks below.
    model->AddItem(QStringLiteral("Con gì kêu meo?"), QStringLiteral("con chó\r\ncon mèo"), 2);
    // The check regions are read next, so the rows just added have to be laid out first.
    model->LayoutItems();
    const TQAAnswerItem* second = model->GetItem(0)->Answers[1].get();
    const QPointF local = second->CheckRegion.center();
    M.SetOrigin(QPointF(0, 120));
    // The embedded model has its own origin at the item's corner. Adding 20 and 200 gives page
    // coordinates, and taking off the scroll of 120 gives the view position that MouseDown
    // expects.
    M.MouseDown({}, float(local.x() + 20), float(local.y() + 200 - 120));
    EXPECT_EQ(model->GetItem(0)->CurrentSelect, 1);
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
}

TEST_F(ComplexPage, EmbeddedArrangerTakesItsHeaderAndPresses)
{
    M.SetPicture(PagePicture(300, 1000));
    // Must be set before the model is built. With shuffling on, the rows could come in another
    // order, and neither the row pressed nor the full score at the end could be relied on.
    M.AutoShuffle = false;
    // No font name, 14 points, bold, black; numbers from 3 in red; lines in blue; a green bar.
    const QString text = QStringLiteral("000014001$00000000001003$000000FF001$00FF0000$0000FF00"
                                        "Bé dậy\r\nBé đánh răng\r\nBé ăn sáng");
    TExerComplexItem* item = M.AddItem({20, 200, 280, 400}, text, T::diArranger, 0);
    item->CreateEdit();
    auto* list = dynamic_cast<TExerciseArrangerModel*>(item->frModel.get());
    ASSERT_NE(list, nullptr);
    // The header in front of the text adds no row: the three lines after it are what counts.
    EXPECT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->ShowNumber());
    EXPECT_EQ(list->StartNumber(), 3);
    // Colours hold red in the low byte and blue in the third, so 0x000000FF is red here and
    // 0x00FF0000 below is blue.
    EXPECT_EQ(list->NumberColor(), 0x000000FFu);
    EXPECT_TRUE(list->ShowLines());
    EXPECT_EQ(list->LineColor(), 0x00FF0000u);
    EXPECT_EQ(list->HighlightBarColor(), 0x0000FF00u);
    EXPECT_TRUE(list->Font().bold());
    EXPECT_EQ(list->Font().pointSizeF(), 14);

    // A press on the second row, with the page scrolled, picks that row.
    const QRectF row = list->GetItemRect(1);
    M.SetOrigin(QPointF(0, 120));
    // The row's rectangle is in the list's own coordinates, so it takes the same shift as a press
    // on embedded choices: the item's corner is added and the page's scroll taken off.
    M.MouseDown({}, float(row.center().x() + 20), float(row.center().y() + 200 - 120));
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(M.MouseMove({}, float(row.center().x() + 20), float(row.center().y() + 80)), 2);
    // In the text's order the arranger is right: all three of its items count.
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
}

} // namespace
} // namespace pimoli::test
