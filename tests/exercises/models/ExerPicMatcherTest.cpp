// Picture matching: dropping buttons on places (largest overlap, occupied places, no place),
// clicks, scores and wrong marks, Answer and ReDo, the buffer (round trips, older forms,
// refused and truncated buffers) and what a button paints.
#include "ButtonPageFixture.h"
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerPicMatcher.h"

#include <cstring>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using T = TExerComplexItemType;

// Places 50 x 50 along the top: «mèo», «chó», «gà» and one without a text; picture buttons of
// 40 x 40 (two frames side by side) resting lower down.
class PicMatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At scale 1 the pixel numbers used below hold as they stand.
        M.DibCanvas()->SetScaleFactor(1);
        // The page is 1000 high against a view of 400, which leaves room for the scrolling tests.
        M.SetPicture(FlatPage(300, 1000));
        M.AddItem({10, 10, 60, 60}, QStringLiteral("mèo"), T::diSpace, 0);
        M.AddItem({100, 10, 150, 60}, QStringLiteral("chó"), T::diSpace, 0);
        M.AddItem({200, 10, 250, 60}, QStringLiteral("gà"), T::diSpace, 0);
        M.AddItem({10, 100, 60, 150}, QString(), T::diSpace, 0);
        // The buttons receive raw pointers, so the vector keeps the pictures for the length of a
        // test.
        for (int i = 0; i < 3; ++i) Dibs.push_back(DibOf(StripImage(2, 40, 40)));
        M.AddButton(Dibs[0].get(), 10, 300, QStringLiteral("mèo"));
        M.AddButton(Dibs[1].get(), 100, 300, QStringLiteral("chó"));
        M.AddButton(Dibs[2].get(), 200, 300, QStringLiteral("gà"));
        M.OnAttached = [this](TObject*) { ++Attached; };
        M.OnClick = [this](TObject*, const QString& Text) { Clicks << Text; };
    }
    // Press inside button B (view point), move by (DX, DY), release there.
    void Drag(int B, float DX, float DY)
    {
        // Region is in page coordinates while the mouse calls take view coordinates, hence the
        // subtraction of the vertical origin. Button 0 at page (10, 300) is pressed at (15, 305)
        // when unscrolled, and at view y 105 when scrolled by 200.
        const QRectF r = M.GetButton(B)->Region();
        const float x = float(r.left() + 5), y = float(r.top() + 5 - M.Origin().y());
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_TRUE(M.MouseDown({}, x, y));
        // 4 is the result of a move that drags a button; a move that drags nothing over an empty
        // spot gives 0, as ButtonsAreNotDraggedOnceDone shows.
        EXPECT_EQ(M.MouseMove({}, x + DX, y + DY), 4);
        M.MouseUp({}, x + DX, y + DY);
    }
    // Drag button B so that its top-left lands on page point (X, Y).
    void DropAt(int B, int X, int Y)
    {
        // The pointer travels exactly as far as the corner should, so the grip of 5 pixels inside
        // the button cancels out. Button 0 going from (10, 300) to (10, 10) needs a move of (0,
        // -290).
        const QRectF r = M.GetButton(B)->Region();
        Drag(B, float(X - r.left()), float(Y - r.top()));
    }
    // Page coordinates, so the result does not change when only the view scrolls.
    QPointF Pos(int B) const { return M.GetButton(B)->Region().topLeft(); }

    TExerPicMatchModel M{QRectF(0, 0, 300, 400)};
    std::vector<std::unique_ptr<TDibObject>> Dibs;
    int Attached = 0;
    QStringList Clicks;
};

TEST_F(PicMatch, NewModelOffersNoHintsAndButtonsTakeTheirSize)
{
    EXPECT_FALSE(M.CanHint());
    EXPECT_EQ(M.Options, dmHighlight);
    EXPECT_EQ(M.GetButton(0)->Width(), 40) << "a plain picture is split into its frames";
    EXPECT_EQ(M.GetButton(0)->Height(), 40);
    EXPECT_EQ(M.GetButton(3), nullptr);
    EXPECT_EQ(M.FindButtonAt(120, 310), M.GetButton(1));
    // Button 1 starts at (100, 300) and is 40 x 40, so its last inside point is (139, 339).
    EXPECT_EQ(M.FindButtonAt(140, 340), nullptr) << "right and bottom edges are outside";
}

TEST_F(PicMatch, ScoresButtonsOnPlacesWithTheirText)
{
    DropAt(0, 10, 10);
    DropAt(1, 100, 10);
    DropAt(2, 200, 10);
    // OnAttached fires once for each drop that lands on a new place.
    EXPECT_EQ(Attached, 3);
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
    EXPECT_EQ(M.Status(), TExerciseState::esDone);

    // The second round starts from home positions; otherwise the drops below would find their
    // places occupied.
    M.ReDo();
    EXPECT_EQ(Pos(2), QPointF(200, 300)) << "ReDo sends every button home";
    DropAt(0, 10, 10);
    DropAt(1, 100, 10);
    DropAt(2, 10, 100); // «gà» on the place without a text
    EXPECT_FLOAT_EQ(M.Done(), 2.0f / 3.0f);
    // Done sets the mark by comparing texts: «gà» does not match the empty text of the fourth
    // place, so two of three buttons count.
    EXPECT_TRUE(M.GetButton(2)->Wrong);
    EXPECT_FALSE(M.GetButton(0)->Wrong);
}

TEST_F(PicMatch, DropsChooseThePlaceOfLargestOverlap)
{
    // 40 wide at x 35: 25 pixels over «mèo» (10..60), none over «chó» (100..150).
    DropAt(0, 35, 20);
    // The button covers x 35..75 and y 20..60, which is 25 x 40 pixels of the first place.
    EXPECT_EQ(M.GetButton(0)->BelongTo(), M.GetItem(0));
    EXPECT_EQ(Pos(0), QPointF(10, 10)) << "the button snaps to the place's corner";
    // At x 80: 0 over «mèo», 20 over «chó».
    DropAt(1, 80, 20);
    EXPECT_EQ(M.GetButton(1)->BelongTo(), M.GetItem(1));
    // Touching an edge only is no overlap: the button stays where it was dropped.
    DropAt(2, 150, 200);
    // At y 200 the button lies below all places, the lowest of which ends at 150, so it belongs to
    // none.
    EXPECT_EQ(M.GetButton(2)->BelongTo(), nullptr);
    EXPECT_EQ(Pos(2), QPointF(150, 200));
    // The third drop found no place and therefore raised no OnAttached.
    EXPECT_EQ(Attached, 2);
    EXPECT_FLOAT_EQ(M.Done(), 2.0f / 3.0f) << "a button on no place is not right";
    // A button on no place lowers the score but gets no wrong mark; the mark is for buttons lying
    // on a place with another text.
    EXPECT_FALSE(M.GetButton(2)->Wrong);
}

TEST_F(PicMatch, AnOccupiedPlaceSendsItsButtonHome)
{
    DropAt(0, 10, 10);
    // Dropped at (15, 15), the button covers 35 x 35 pixels or more of the first place, which
    // button 0 already holds. The newcomer wins and the earlier button goes back to where it was
    // added.
    DropAt(1, 15, 15);
    EXPECT_EQ(M.GetButton(1)->BelongTo(), M.GetItem(0));
    EXPECT_EQ(M.GetButton(0)->BelongTo(), nullptr);
    EXPECT_EQ(Pos(0), QPointF(10, 300));
    // One event for each of the two drops; sending button 0 home raises none.
    EXPECT_EQ(Attached, 2);
    // The button moves from (10, 10) to (13, 13), still overlaps the same place and snaps back to
    // its corner.
    Drag(1, 3, 3); // the same place again
    EXPECT_EQ(Attached, 2) << "no attach for the place the button already lay on";
    EXPECT_EQ(Pos(1), QPointF(10, 10));
}

TEST_F(PicMatch, DraggingStaysInsideThePageAndScrollsIt)
{
    // The press is 5 pixels inside button 0, so while dragging its corner follows at pointer minus
    // 5 until a limit applies.
    ASSERT_TRUE(M.MouseDown({}, 15, 305));
    M.MouseMove({}, -100, 305);
    // The unclamped corner would be at -105.
    EXPECT_EQ(Pos(0).x(), 0);
    M.MouseMove({}, 1000, 305);
    // The unclamped corner would be at 995; the limit is 300 - 40 / 2 = 280, so half the button
    // may leave the view on the right.
    EXPECT_EQ(Pos(0).x(), 280) << "at most the view width less half the button";
    M.MouseMove({}, 15, 420); // page y 420: the button's bottom is 55 below the view
    // 420 - 5 = 415, which puts the bottom edge at 455. The view ends at 400, so the page scrolls
    // by 55 during the move itself, before the release.
    EXPECT_EQ(Pos(0).y(), 415);
    EXPECT_EQ(M.Origin().y(), 55);
    M.MouseUp({}, 15, 420);
    EXPECT_EQ(M.Selected(), nullptr);
}

TEST_F(PicMatch, ReleaseOnAButtonClicksItAfterScrolling)
{
    // With the page scrolled by 200, view y 105 is page y 305. A hit test that forgot the origin
    // would find no button there.
    M.SetOrigin(QPointF(0, 200));
    ASSERT_TRUE(M.MouseDown({}, 110, 105)); // page y 305: «chó»
    M.MouseUp({}, 110, 105);
    EXPECT_EQ(Clicks, QStringList{QStringLiteral("chó")});
    M.MouseDown({}, 110, 105);
    // View y 150 is page y 350, below the button's bottom edge at 340. No move came in between, so
    // the button is still at home and the release misses it.
    M.MouseUp({}, 110, 150); // released off the button
    EXPECT_EQ(Clicks.size(), 1);
}

TEST_F(PicMatch, ButtonsAreNotDraggedOnceDone)
{
    // The score does not matter here; the call is made to bring the exercise into its finished
    // state.
    M.Done();
    ASSERT_TRUE(M.MouseDown({}, 15, 305)) << "a press still selects";
    EXPECT_EQ(M.MouseMove({}, 100, 100), 0) << "over no button";
    EXPECT_EQ(Pos(0), QPointF(10, 300));
}

TEST_F(PicMatch, AnswerPutsTheFirstFreeButtonOnEachPlace)
{
    // The vector may move its unique_ptrs when it grows, but the pictures stay at their addresses,
    // so the pointers already held by the buttons remain valid.
    Dibs.push_back(DibOf(StripImage(2, 40, 40)));
    M.AddButton(Dibs[3].get(), 250, 300, QStringLiteral("mèo"));
    // A second «mèo» now blocks the place of «gà», so Answer has to clear the places before it
    // fills them.
    DropAt(3, 200, 10);
    // Set by hand rather than through Done, to show that Answer clears an old mark.
    M.GetButton(3)->Wrong = true;
    M.Answer();
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    // Both button 0 and button 3 carry «mèo»; button 0 was added first and gets the place, while
    // button 3 goes home.
    EXPECT_EQ(M.GetButton(0)->BelongTo(), M.GetItem(0));
    EXPECT_EQ(M.GetButton(2)->BelongTo(), M.GetItem(2));
    EXPECT_EQ(M.GetButton(3)->BelongTo(), nullptr);
    EXPECT_EQ(Pos(3), QPointF(250, 300));
    EXPECT_FALSE(M.GetButton(3)->Wrong);
}

TEST(PicMatchButtons, PicturesAreHitOnlyWhereTheyAreOpaque)
{
    TExerPicMatchModel m(QRectF(0, 0, 200, 200));
    m.DibCanvas()->SetScaleFactor(1);
    // Two frames of 20 x 20; the right half of each frame is transparent.
    QImage img = Canvas(40, 20);
    // Taking x modulo 20 repeats the pattern in both frames: columns 0..9 are opaque and 10..19
    // stay as Canvas left them.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (x % 20 < 10) img.setPixel(x, y, Red);
    TDibObject dib(true);
    dib.AssignBitmap(new QImage(img), true);
    dib.CreateAlphaBuffer();
    TExerPicMatchButton* b = m.AddButton(&dib, 50, 50, QStringLiteral("x"));
    EXPECT_EQ(b->Width(), 20);
    // Point (52, 55) is pixel (2, 5) of the frame, in its opaque half.
    EXPECT_TRUE(b->PtInButton(52, 55));
    // 65 - 50 = 15, which falls in the transparent half though it is inside the button's
    // rectangle.
    EXPECT_FALSE(b->PtInButton(65, 55)) << "a transparent pixel";
    EXPECT_FALSE(b->PtInButton(70, 55)) << "the right edge is outside";
    // The model's press follows the same pixel test, so a transparent spot neither takes the press
    // nor selects the button.
    EXPECT_FALSE(m.MouseDown({}, 65, 55));
    EXPECT_EQ(m.Selected(), nullptr);
    b->SetFrames(0);
    EXPECT_EQ(b->Width(), 20) << "a frame count of 0 is ignored";
    b->SetFrames(1);
    // As one frame, the whole 40-pixel strip is the button's picture.
    EXPECT_EQ(b->Width(), 40);
    // From (50, 50), 2.5 comes out as 2 and -3.6 as -4: the half does not round up here.
    b->Offset(2.5f, -3.6f);
    EXPECT_EQ(b->Region().topLeft(), QPointF(52, 46)) << "offsets go to the nearest whole number";
}

TEST(PicMatchEmpty, DoneWithoutButtonsScoresThePage)
{
    TExerPicMatchModel m(QRectF(0, 0, 100, 100));
    // With no buttons there is nothing to divide by, and the result has to be 0 rather than NaN.
    EXPECT_FLOAT_EQ(m.Done(), 0.0f);
    TExerPicMatchModel p(QRectF(0, 0, 100, 100));
    p.AddItem({0, 0, 10, 10}, QStringLiteral("x"), T::diSpace, 0);
    // A button without a picture, never dropped, so none of one is right.
    p.AddButton(nullptr, 50, 50, QStringLiteral("y"));
    EXPECT_FLOAT_EQ(p.Done(), 0.0f) << "a button on no place is not right";
}

// ---------------------------------------------------------------------------------------------
// The buffer

class PicMatchBuffer : public ::testing::Test {
protected:
    // One button of each kind goes into the buffer: a text button with three distinct colours, so
    // that swapped fields would show, and a picture button. The places differ in type and last
    // argument for the same reason.
    void SetUp() override
    {
        Src.DibCanvas()->SetScaleFactor(1);
        Src.SetPicture(FlatPage(300, 600));
        Src.SetPictureScale(2);
        Src.AddItem({10, 10, 60, 60}, QStringLiteral("mèo"), T::diSpace, 3);
        Src.AddItem({0, 70, 100, 90}, QStringLiteral("chó"), T::diEdit, 0);
        TExerPicMatchButton* text = Src.AddButton(nullptr, 20, 200, QStringLiteral("mèo"));
        text->TextColor = 0x00112233;
        text->Color = 0x00445566;
        text->OutlineColor = 0x00778899;
        TExerPicMatchButton* pic = Src.AddButton(nullptr, 120, 200, QStringLiteral("chó"));
        pic->SetOwnPicture(true);
        // release() gives up the only owning pointer, so the button must be the owner;
        // SetOwnPicture(true) above tells it so.
        pic->SetPicture(DibOf(StripImage(2, 30, 20)).release());
    }
    TExerPicMatchModel Src{QRectF(0, 0, 300, 400)};
};

// Reads a little-endian number at any offset. The copy through memcpy matters because fields such
// as the total at offset 6 are not aligned. The caller must make sure that At + 4 bytes exist.
uint32_t U32(const QByteArray& B, int At)
{
    uint32_t v;
    std::memcpy(&v, B.constData() + At, 4);
    return qFromLittleEndian(v);
}

TEST_F(PicMatchBuffer, RoundTripsByteForByte)
{
    uint32_t size = 0;
    const QByteArray a = Src.GetDataBuffer(100, &size);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(size, uint32_t(a.size()));
    // The length is passed explicitly because the signature includes its zero byte, at which a
    // plain C string would stop.
    EXPECT_EQ(a.left(6), QByteArray("ZQKPM\0", 6));
    EXPECT_EQ(U32(a, 6), uint32_t(a.size()));

    TExerPicMatchModel back(QRectF(0, 0, 300, 400));
    back.DibCanvas()->SetScaleFactor(1);
    // Set before loading on purpose: the buttons do not exist yet and must pick the setting up
    // when they are read.
    back.SetShowText(true);
    ASSERT_TRUE(LoadPage(back, a));
    EXPECT_FALSE(back.OldVersion());
    EXPECT_EQ(back.ItemCount(), 2);
    // The second place was stored as diEdit, and loading it has to create its editor again.
    EXPECT_NE(back.GetItem(1)->frEditor, nullptr);
    EXPECT_EQ(back.PictureScale(), 2.0f);
    ASSERT_EQ(back.ButtonCount(), 2);
    const TExerPicMatchButton* t = back.GetButton(0);
    EXPECT_EQ(t->Text(), QStringLiteral("mèo"));
    EXPECT_EQ(t->TextColor, 0x00112233u);
    EXPECT_EQ(t->Color, 0x00445566u);
    EXPECT_EQ(t->OutlineColor, 0x00778899u);
    EXPECT_TRUE(t->ShowText) << "the model's ShowText reaches buttons read later";
    const TExerPicMatchButton* p = back.GetButton(1);
    ASSERT_NE(p->DibObj(), nullptr);
    EXPECT_EQ(p->Width(), 30);
    EXPECT_EQ(p->OrgPos(), QPoint(120, 200));
    // Writing the loaded model again must give the same bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(back.GetDataBuffer(100, nullptr), a);
}

TEST_F(PicMatchBuffer, OlderFormsReadWithoutColours)
{
    // Version 1 and 2 buttons: the same record without its three colours.
    const QByteArray v3 = Src.GetDataBuffer(100, nullptr);
    for (const char* sig : {"LCKPM", "kqzpm"}) {
        TByteReader r(v3);
        // The first 10 bytes are the 6-byte signature and the 4-byte total; the picture's size
        // follows.
        r.Skip(10);
        const uint32_t pictureSize = r.Get<uint32_t>();
        // Rebuilds the 22-byte header: 5 + 1 signature bytes, 4 bytes kept at zero for the total,
        // which is filled in at the end, and 12 bytes taken over unchanged.
        QByteArray old = QByteArray(sig, 5) + QByteArray(1, 0) + QByteArray(4, 0) + v3.mid(10, 12);
        old.append(v3.mid(22, int(pictureSize)));
        // Items, then each button less its 12 colour bytes.
        int at = 22 + int(pictureSize);
        for (int i = 0; i < 2; ++i) {
            uint16_t n;
            // An item is 21 fixed bytes, a 2-byte text length and the text, so the next one starts
            // 23 + n further on.
            std::memcpy(&n, v3.constData() + at + 21, 2);
            old.append(v3.mid(at, 23 + n));
            at += 23 + n;
        }
        for (int i = 0; i < 2; ++i) {
            uint16_t ts;
            uint32_t ds;
            std::memcpy(&ts, v3.constData() + at, 2);
            std::memcpy(&ds, v3.constData() + at + 2, 4);
            // A button is 16 fixed bytes, beginning with the text and picture sizes, then both
            // contents, then the colours. Copying 16 + ts + ds bytes but advancing 12 more leaves
            // the colours out.
            old.append(v3.mid(at, 16 + ts + int(ds)));
            at += 16 + ts + int(ds) + 12;
        }
        // The walk must end exactly at the buffer's end; otherwise the record sizes assumed above
        // are wrong and the older buffer is malformed.
        ASSERT_EQ(at, v3.size());
        const uint32_t total = qToLittleEndian(uint32_t(old.size()));
        std::memcpy(old.data() + 6, &total, 4);

        TExerPicMatchModel back(QRectF(0, 0, 300, 400));
        ASSERT_TRUE(LoadPage(back, old)) << sig;
        EXPECT_TRUE(back.OldVersion());
        ASSERT_EQ(back.ButtonCount(), 2);
        // Colours absent from the record come out as 0.
        EXPECT_EQ(back.GetButton(0)->Color, 0u);
        EXPECT_EQ(back.GetButton(0)->OutlineColor, 0u);
        EXPECT_EQ(back.GetButton(0)->TextColor, 0u);
        EXPECT_EQ(back.GetButton(1)->Width(), 30);
    }
}

TEST_F(PicMatchBuffer, RefusedAndTruncatedBuffersLeaveTheModelEmpty)
{
    const QByteArray good = Src.GetDataBuffer(100, nullptr);
    TExerPicMatchModel m(QRectF(0, 0, 300, 400));
    EXPECT_FALSE(m.SetDataBuffer(nullptr, 0));
    QByteArray wrong = good;
    wrong[0] = 'X';
    EXPECT_FALSE(LoadPage(m, wrong));
    // Loading a good buffer first gives the model content, so the first refusal below has
    // something to clear.
    ASSERT_TRUE(LoadPage(m, good));
    // A buffer cut anywhere after its signature, or one whose total claims more than it holds, is
    // refused whole.
    for (int n = 6; n < good.size(); n += std::max<int>(1, good.size() / 97)) {
        QByteArray cut = good.left(n);
        // The total fills bytes 6..9, so shorter cuts have no room for it. In longer ones it is
        // set to the cut length; the refusal must then come from the missing content and not from
        // a wrong total.
        if (cut.size() >= 10) {
            const uint32_t total = qToLittleEndian(uint32_t(cut.size()));
            std::memcpy(cut.data() + 6, &total, 4);
        }
        EXPECT_FALSE(LoadPage(m, cut)) << n;
        // A refused load must not leave the part that was read before the cut.
        EXPECT_EQ(m.ButtonCount(), 0) << n;
        EXPECT_EQ(m.ItemCount(), 0) << n;
        EXPECT_EQ(m.Picture(), nullptr) << n;
    }
    EXPECT_FALSE(m.SetDataBuffer(reinterpret_cast<const uint8_t*>(good.constData()), size_t(good.size() - 1)))
        << "the total is larger than the bytes given";
    // Repeated refusals leave the model usable.
    EXPECT_TRUE(LoadPage(m, good));
}

TEST(PicMatchWrite, NoPictureGivesNoBuffer)
{
    TExerPicMatchModel m(QRectF(0, 0, 100, 100));
    // Starts at a value other than 0, so the check below proves that the size is written even when
    // there is no buffer.
    uint32_t size = 7;
    EXPECT_TRUE(m.GetDataBuffer(100, &size).isEmpty());
    EXPECT_EQ(size, 0u);
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST(PicMatchPaint, TextButtonsShowTheirColoursAndTheWrongMark)
{
    TExerPicMatchModel m(QRectF(0, 0, 200, 200));
    m.DibCanvas()->SetScaleFactor(1);
    m.Resize(QRectF(0, 0, 200, 200));
    m.SetPicture(FlatPage(200, 200));
    // A TColor keeps red in its lowest byte, while the pixels compared below are ARGB. The outline
    // 0x00FF0000 is therefore blue and is expected as 0xFF0000FF.
    m.SetButtonColor(0x000000FF); // red as a TColor
    m.SetButtonOutline(0x00FF0000);
    // Its text differs from the button's, so the later drop must be judged wrong.
    m.AddItem({100, 100, 190, 190}, QStringLiteral("b"), T::diSpace, 0);
    TExerPicMatchButton* b = m.AddButton(nullptr, 10, 10, QStringLiteral("a"));
    TDEXImage wrong;
    TDibObject mark(false);
    mark.AssignBitmap(new QImage(Canvas(8, 8)), true);
    mark.Image()->fill(0xFF00FF00);
    wrong.AssignDib(&mark);
    // The button only points to this image, which must exist for as long as the button is painted.
    b->WrongBitmap = &wrong;
    QImage img = PaintModel(m);
    EXPECT_TRUE(PixelIs(img, 11, 30, 0xFF0000FF)) << "the outline strip of a button on no place";
    // The button starts at (10, 10), so this samples 5 pixels in from its right edge and 4 up from
    // its bottom.
    const QRgb fill = Color(img, b->Width() - 5 + 10, 10 + b->Height() - 4);
    // Red stays at 255, while blue is what shows through of the white page: 0.15 * 255, about 38.
    EXPECT_GT(qRed(fill), 200) << "fill at 0.85 over white";
    EXPECT_LT(qBlue(fill), 100);

    m.MouseDown({}, 20, 20);
    // The button moves by (100, 100) to (110, 110), over the place, and snaps to its corner at
    // (100, 100) on release.
    m.MouseMove({}, 120, 120);
    m.MouseUp({}, 120, 120);
    ASSERT_EQ(b->BelongTo(), m.GetItem(0));
    m.Done();
    EXPECT_TRUE(b->Wrong);
    img = PaintModel(m);
    // Pixel (103, 103) is 3 pixels inside the 8 x 8 mark drawn from (100, 100).
    EXPECT_TRUE(PixelIs(img, 103, 103, 0xFF00FF00)) << "the wrong mark at the button's corner";
}

} // namespace
} // namespace pimoli::test
