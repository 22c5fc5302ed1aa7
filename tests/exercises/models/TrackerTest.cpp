// The picture tracker model: region texts and answer checks, narration keys, selection and
// highlights, hit tests, scrolling, and the data buffer with its files.
#include "ExModelsTestUtil.h"
#include "ModelPaint.h"
#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include "exercises/models/Tracker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// A picture of w x h: the top half red, the bottom half blue, with a transparent band of rows
// [h/4, h/4 + 10) so that what is drawn under the picture shows there.
QImage TrackPicture(int w, int h)
{
    QImage img = Canvas(w, h);
    // The band is tested first and so cuts through the red half. At the usual height of 400, rows
    // 100 to 109 are transparent, the other rows above 200 are red, and the rows from 200 on are
    // blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, y >= h / 4 && y < h / 4 + 10 ? 0 : y < h / 2 ? Red : Blue);
    return img;
}

// A tracker model with a view of W x H at one pixel per unit, counting repaint requests and swipe
// stops. The handlers capture this object's address, so it must not be copied or moved.
struct TModel {
    explicit TModel(int W = 100, int H = 100) : M(QRectF(0, 0, W, H))
    {
        M.OnRefreshEvent = [this](TObject*) { ++Refreshes; };
        M.OnStopSwiping = [this](TObject*) { ++Stops; };
        M.DibCanvas()->SetScaleFactor(1);
        M.PrepareContext();
    }
    // The picture object is a temporary that dies at the end of the statement, so SetImage must
    // take what it needs during the call.
    void Picture(int w = 100, int h = 400) { M.SetImage(DibOf(TrackPicture(w, h)).get()); }
    TTrackerModel M;
    int Refreshes = 0;
    int Stops = 0;
};

// The last two numbers are the right and bottom edges, not a width and a height.
TTrackerRect Rect(int l, int t, int r, int b) { return TTrackerRect{l, t, r, b}; }

// ---- region texts and the answer check ------------------------------------------------------------

TEST(TrackerItem, ExtentSyntax)
{
    // One # splits text and extent, two split leading text, text and extent. "=" starts the
    // answers and "|" ends them, followed by the alignment; a second "|" makes the label fixed.
    // The stored forms differ from the input: the text is trimmed, a leading text gets a blank at
    // its end, and the answers get a closing backslash.
    struct Case {
        QString In, Leading, Text, Extent, Answers;
        uint8_t Align;
        bool Editable;
    } cases[] = {
        {"Thủ đô là#Hà Nội#.=hà nội\\ha noi|2", "Thủ đô là ", "Hà Nội", ".", "hà nội\\ha noi\\", 2, true},
        {"Mèo||", "", "Mèo", "", "", 0, false},
        {"  con chó  ", "", "con chó", "", "", 0, true},
        {"|2", "", "", "", "", 2, true},
        {"Cá#bơi", "", "Cá", "bơi", "", 0, true},
        {"Chim=chim|", "", "Chim", "", "chim\\", 0, true},
        {"a|x=b", "", "a", "", "b\\", 0, true}, // "|" before "=": the answers run to the end
    };
    for (const Case& c : cases) {
        TTrackerItem it;
        // Switched on before the text is set. The plain item below never gets the switch and keeps
        // its whole input as text.
        it.SetUseExtentText(true);
        it.SetText(c.In);
        EXPECT_EQ(it.LeadingText(), c.Leading) << c.In.toStdString();
        EXPECT_EQ(it.Text(), c.Text) << c.In.toStdString();
        EXPECT_EQ(it.ExtentText(), c.Extent) << c.In.toStdString();
        EXPECT_EQ(it.Answers(), c.Answers) << c.In.toStdString();
        EXPECT_EQ(it.Alignment(), c.Align) << c.In.toStdString();
        EXPECT_EQ(it.Editable(), c.Editable) << c.In.toStdString();
    }
    TTrackerItem plain;
    plain.SetText("a#b=c|2");
    EXPECT_EQ(plain.Text(), "a#b=c|2") << "without the extent syntax the text is kept as it is";
    EXPECT_EQ(plain.Alignment(), 0);
}

TEST(TrackerItem, CheckTable)
{
    // The label's own text is compared with ASCII case folded on both sides. For the alternatives
    // just the typed text is folded, so "Ha Noi" in the answers never matches "HA NOI" and they
    // have to be written in lower case. Blanks are reduced in the typed text alone, in one pass:
    // four become two, which equals a label with two blanks but not one with three or one. A blank
    // at the end is not trimmed.
    struct Case {
        QString Text, Answers, Typed;
        bool Right;
    } cases[] = {
        {"hà nội", "", "Hà  Nội", true},
        {"Hà Nội", "", "hà nội", true},
        {"x", "ha noi\\", "HA NOI", true},
        {"x", "Ha Noi\\", "HA NOI", false},
        {"x", "hà nội\\ha noi\\", "ha noi", true},
        {"x", "hà nội\\ha noi\\", "noi", false},       // the tail of an alternative is not one
        {"x", "hà nội\\ha noi\\", "i", false},
        {"x", "hà nội\\ha noi\\", "", false},          // no answer is never right
        {"", "", "", false},
        {"x", "ha noi\\", "ha noi\\", false},
        {"mèo", "", "mèo ", false},
        {"con   mèo", "", "con    mèo", false},  // pairs become one blank: four give two
        {"con  mèo", "", "con    mèo", true},
        {"con mèo", "", "con    mèo", false},
    };
    for (const Case& c : cases) {
        TTrackerItem it;
        it.SetText(c.Text);
        it.SetAnswers(c.Answers);
        EXPECT_EQ(it.Check(c.Typed), c.Right) << c.Text.toStdString() << " / " << c.Typed.toStdString();
        // A right answer also reveals the label, and a wrong one leaves it hidden.
        EXPECT_EQ(it.ShowText(), c.Right);
    }
    TTrackerItem it;
    it.SetText("mèo");
    // The order matters. The accented capital is not folded, so the first check fails and leaves
    // the label unanswered; the second one answers it, and from then on even "chó" passes.
    ASSERT_TRUE(it.Check("MÈO") == false && it.Check("mèo"));
    EXPECT_TRUE(it.Check("chó")) << "an answered label stays answered";
}

// ---- narration --------------------------------------------------------------------------------

TEST(TrackerModel, SentencesFromRegionTexts)
{
    // A narration key is number:start-end. Texts that are not complete keys give no sentence and
    // stay as they are; the others are rewritten with number 0 and both times padded to seven
    // digits. Equal spans give one sentence, and the list is ordered by start rather than by
    // region. Of 100-900 and the 200-300 inside it just the inner span is listed, though both
    // texts are rewritten.
    struct Case {
        std::vector<QString> Texts;
        std::vector<std::pair<uint32_t, uint32_t>> Sentences;
        std::vector<QString> After;
    } cases[] = {
        {{"3:1500-4200"}, {{1500, 4200}}, {"0:0001500-0004200"}},
        {{"1:100-900", "2:100-900"}, {{100, 900}}, {"0:0000100-0000900", "0:0000100-0000900"}},
        {{"0:100-900", "0:200-300"}, {{200, 300}}, {"0:0000100-0000900", "0:0000200-0000300"}},
        {{"Mèo", "1:100", "1:x-200", "2:300-4y", "5:10-20"}, {{10, 20}},
         {"Mèo", "1:100", "1:x-200", "2:300-4y", "0:0000010-0000020"}},
        {{"1:500-600", "1:100-200"}, {{100, 200}, {500, 600}}, {"0:0000500-0000600", "0:0000100-0000200"}},
    };
    for (const Case& c : cases) {
        TModel t;
        for (const QString& s : c.Texts) t.M.AddItem(Rect(0, 0, 10, 10), s);
        // The call has a side effect: it rewrites the region texts, which is why After is compared
        // once it has run.
        std::unique_ptr<TSentenceList> list = t.M.GetSentences();
        ASSERT_TRUE(list);
        ASSERT_EQ(list->Count(), int(c.Sentences.size())) << c.Texts[0].toStdString();
        for (int i = 0; i < list->Count(); ++i) {
            EXPECT_EQ(list->GetItems(i)->WaveStart, c.Sentences[size_t(i)].first);
            EXPECT_EQ(list->GetItems(i)->WaveEnd, c.Sentences[size_t(i)].second);
            // The content equals the rewritten region text, 1500 becoming 0001500, so passing it
            // to SetSelText finds the regions of that sentence.
            EXPECT_EQ(list->GetItems(i)->Content,
                      QString("0:%1-%2").arg(c.Sentences[size_t(i)].first, 7, 10, QChar('0'))
                          .arg(c.Sentences[size_t(i)].second, 7, 10, QChar('0')));
        }
        for (size_t i = 0; i < c.After.size(); ++i) EXPECT_EQ(t.M.GetItem(int(i))->Text(), c.After[i]);
    }
}

// ---- selection and highlight ------------------------------------------------------------------

TEST(TrackerModel, SelTextSelectsTheLastMatchAndScrollsTheUnionIntoView)
{
    TModel t;
    t.Picture();
    t.M.AddItem(Rect(0, 10, 20, 30), "Mèo");
    TTrackerItem* second = t.M.AddItem(Rect(0, 250, 20, 280), "mèo");
    t.M.AddItem(Rect(0, 40, 20, 60), "Chó");
    t.Refreshes = 0;
    t.M.SetSelText("MÈo");
    EXPECT_EQ(t.M.SelItem(), nullptr) << "only ASCII letters fold";
    t.M.SetSelText("MEO");
    EXPECT_EQ(t.M.SelItem(), nullptr);
    // Both regions match, since M folds to m. The last one becomes the selected item, but the view
    // follows the union of the two: its end at 280, plus 8, less the view's 100 gives 188.
    t.M.SetSelText("mèo");
    EXPECT_EQ(t.M.SelItem(), second);
    EXPECT_EQ(t.M.LocalOrigin().y(), 188) << "the union (10 .. 280) ends 8 pixels inside the view";
    // The region at 40 to 60 lies above the view, which starts at 188, so the view moves to its
    // start with no margin.
    t.M.SetSelText("chó");
    EXPECT_EQ(t.M.LocalOrigin().y(), 40) << "a region before the view is shown from its start";
    t.M.SetSelText("");
    EXPECT_EQ(t.M.SelItem(), nullptr);
    t.M.SetSelText("Không có");
    EXPECT_EQ(t.M.SelItem(), nullptr);

    // The region at 10 to 30 is already in view, so no scrolling asks for a repaint and the count
    // shows the selection alone. It is reset after the setup, whose own repaints do not matter
    // here.
    TModel quiet;
    quiet.Picture();
    quiet.M.AddItem(Rect(0, 10, 20, 30), "A");
    quiet.Refreshes = 0;
    quiet.M.SetSelText("a");
    EXPECT_NE(quiet.M.SelItem(), nullptr);
    EXPECT_EQ(quiet.Refreshes, 0) << "without the highlight the selection itself asks no repaint";
    quiet.M.SetShowHotRegion(true);
    quiet.M.SetSelItem(nullptr);
    EXPECT_EQ(quiet.Refreshes, 1);
}

TEST(TrackerModel, HighlightStyles)
{
    // Region over the transparent band (rows 100 .. 109) and the red rows below it.
    struct Case {
        // InBand lies in the transparent rows, where drawing under the picture shows too; InRed
        // lies on opaque rows, where just drawing over the picture can show.
        TTrackerRegionType Type;
        QPoint InBand, InRed;
        QRgb BandColor, RedColor;
    } cases[] = {
        // The bar is drawn under the picture: it shows through the transparent band only.
        {TTrackerRegionType::hrBar, {30, 105}, {30, 115}, 0x8000FF00, Red},
        {TTrackerRegionType::hrFill, {30, 105}, {30, 115}, 0x4D00FF00, 0xFFB24D00},
        // The frame is a 4-pixel outline: the inside stays as the picture is.
        {TTrackerRegionType::hrFrame, {11, 105}, {30, 115}, 0xFF00FF00, Red},
    };
    for (const Case& c : cases) {
        // The view is 200 high and is not scrolled by the selection, so the probes can be read as
        // picture rows.
        TModel t(100, 200);
        t.Picture();
        t.M.AddItem(Rect(10, 95, 50, 125), "Sông");
        t.M.SetShowHotRegion(true);
        // The colour carries no alpha; each style brings its own. The bar gives 0x80, the frame
        // 0xFF and the fill 0x4D, or 77: over opaque red that leaves 255 - 77 = 178 (0xB2) of red
        // and adds 0x4D of green.
        t.M.SetHotColor(0x0000FF00);
        t.M.SetHotLineWidth(4);
        t.M.SetHotType(c.Type);
        // Painted with the highlight switched on but nothing selected: the band has to be still
        // empty, or the later probes would prove nothing.
        QImage before = PaintModel(t.M);
        EXPECT_EQ(qAlpha(before.pixel(c.InBand)), 0);
        t.M.SetSelText("sông");
        const QImage img = PaintModel(t.M);
        EXPECT_TRUE(PixelIs(img, c.InBand.x(), c.InBand.y(), c.BandColor, 8)) << int(c.Type);
        EXPECT_TRUE(PixelIs(img, c.InRed.x(), c.InRed.y(), c.RedColor, 8)) << int(c.Type);
        // This point is in the band as well, but to the right of the region's edge at 50.
        EXPECT_TRUE(PixelIs(img, 70, 105, 0)) << "outside the region nothing is drawn";
    }
}

TEST(TrackerModel, MatchingRegionsLightUpAsOneShape)
{
    TModel t(100, 200);
    t.Picture();
    t.M.AddItem(Rect(10, 100, 30, 109), "0:0000100-0000900");
    t.M.AddItem(Rect(60, 100, 80, 109), "0:0000100-0000900");
    // Lies between the two matching regions with another text. It must stay dark, which shows that
    // the lit shape is made of the matching regions and is not the rectangle around them.
    t.M.AddItem(Rect(35, 100, 55, 109), "khác");
    t.M.SetShowHotRegion(true);
    t.M.SetHotColor(0x0000FF00);
    t.M.SetHotType(TTrackerRegionType::hrBar);
    t.M.SetSelText("0:0000100-0000900");
    const QImage img = PaintModel(t.M);
    EXPECT_TRUE(PixelIs(img, 20, 104, 0x8000FF00, 8));
    EXPECT_TRUE(PixelIs(img, 70, 104, 0x8000FF00, 8));
    EXPECT_TRUE(PixelIs(img, 45, 104, 0));
}

// ---- hit tests, list order, scrolling ---------------------------------------------------------

TEST(TrackerModel, FindItemAtExcludesRightAndBottomEdges)
{
    TModel t;
    TTrackerItem* a = t.M.AddItem(Rect(10, 10, 20, 20), "a");
    TTrackerItem* b = t.M.AddItem(Rect(15, 15, 30, 30), "b");
    // The point (16, 16) is in both regions and the earlier one in the list wins. At (20, 20) the
    // first region has just ended, so the second is hit. 19.9 still counts as inside, so the point
    // is not rounded before the test.
    struct Case {
        float X, Y;
        TTrackerItem* Hit;
    } cases[] = {{10, 10, a}, {19.9f, 19.9f, a}, {20, 12, nullptr}, {12, 20, nullptr}, {16, 16, a}, {20, 20, b},
                 {29, 29, b}, {30, 29, nullptr}, {9.9f, 10, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(t.M.FindItemAt(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    // The name is found without regard to ASCII case, as in the selection.
    EXPECT_EQ(t.M.FindItemName("B"), b);
    t.M.EnableItem("A", false);
    EXPECT_FALSE(a->Enabled);
    EXPECT_EQ(t.M.FindItemAt(12, 12), a) << "a disabled region is still found";
}

TEST(TrackerModel, MoveItems)
{
    // Up is towards the start of the list. Front is the end of the list and back is its start:
    // moving index 1 to the front gives "acdb", moving index 2 to the back gives "cabd". An index
    // outside the list, or an item already at its place, changes nothing.
    struct Case {
        void (TTrackerModel::*Op)(int);
        int Index;
        QString Order;
    } cases[] = {
        {&TTrackerModel::MoveItemUp, 2, "acbd"},    {&TTrackerModel::MoveItemUp, 0, "abcd"},
        {&TTrackerModel::MoveItemDown, 0, "bacd"},  {&TTrackerModel::MoveItemDown, 3, "abcd"},
        {&TTrackerModel::MoveItemToFront, 1, "acdb"}, {&TTrackerModel::MoveItemToFront, 3, "abcd"},
        {&TTrackerModel::MoveItemToBack, 2, "cabd"}, {&TTrackerModel::MoveItemToBack, 0, "abcd"},
        {&TTrackerModel::MoveItemUp, 9, "abcd"},    {&TTrackerModel::MoveItemToBack, -1, "abcd"},
    };
    for (const Case& c : cases) {
        TModel t;
        for (const char* s : {"a", "b", "c", "d"}) t.M.AddItem(Rect(0, 0, 1, 1), s);
        // Adding the items may have asked for repaints, so the count starts here.
        t.Refreshes = 0;
        (t.M.*c.Op)(c.Index);
        QString order;
        for (int i = 0; i < t.M.ItemCount(); ++i) order += t.M.GetItem(i)->Text();
        EXPECT_EQ(order, c.Order) << c.Index;
        // A move that leaves the order as it was must ask for no repaint, and a real one for
        // exactly one.
        EXPECT_EQ(t.Refreshes, order == "abcd" ? 0 : 1);
    }
}

TEST(TrackerModel, ScrollingClampsAndStopsAtTheEnds)
{
    TModel t(100, 100);
    t.Picture(100, 400);
    int range = -1, pos = -1;
    bool visible = false;
    // The picture of 400 in a view of 100 leaves a range of 300, which is also the highest
    // position.
    t.M.OnScrollbarUpdate = [&](TObject*, int R, int P, bool V) { range = R, pos = P, visible = V; };
    t.M.UpdateScrollbar();
    EXPECT_EQ(range, 300);
    EXPECT_TRUE(visible);
    // The cases run in sequence on one model. Positions are clamped and rounded first and then
    // compared with the current one: 1000 moves to 300 without a stop, and the following 299.6
    // rounds to 300 again, which is no movement and stops the swipe. The x of 77 is dropped.
    struct Case {
        double To;
        int Org;
        int Stops;
    } cases[] = {{40.4, 40, 0}, {40, 40, 1}, {-5, 0, 0}, {1000, 300, 0}, {299.6, 300, 1}};
    for (const Case& c : cases) {
        t.Stops = 0;
        t.M.SetOrigin(QPointF(77, c.To));
        EXPECT_EQ(t.M.LocalOrigin(), QPoint(0, c.Org)) << c.To;
        EXPECT_EQ(t.M.Origin(), QPointF(0, c.Org));
        EXPECT_EQ(t.Stops, c.Stops) << c.To;
    }
    // A relative move from the 300 that the table ended on.
    t.M.ChangeOrigin(-50);
    EXPECT_EQ(t.M.LocalOrigin().y(), 250);
    t.M.UpdateScrollbar();
    EXPECT_EQ(pos, 250);

    // ScrollInView: before the view shows the start; past it, the end 8 pixels inside.
    struct ViewCase {
        // From 100 the view covers 100 to 200. A region ending at 230 gives 230 + 8 - 100 = 138;
        // one ending at 190 needs no move. From 0 the last region would give 308, which is clamped
        // to 300.
        int From;
        TTrackerRect R;
        int Org;
    } views[] = {{100, Rect(0, 50, 10, 60), 50}, {100, Rect(0, 150, 10, 230), 138}, {100, Rect(0, 120, 10, 190), 100},
                 {0, Rect(0, 380, 10, 400), 300}};
    for (const ViewCase& v : views) {
        t.M.SetOrigin(QPointF(0, v.From));
        t.M.ScrollInView(nullptr, v.R);
        EXPECT_EQ(t.M.LocalOrigin().y(), v.Org) << v.R.Top;
    }

    TModel h(100, 50);
    h.M.SetScrollOrient(TTrackerOrientation::dtoHorizontal);
    h.Picture(250, 50);
    // Horizontally the limit is 250 - 100 = 150, and now it is y that is dropped.
    h.M.SetOrigin(QPointF(500, 9));
    EXPECT_EQ(h.M.LocalOrigin(), QPoint(150, 0));
    TModel shortOne(100, 100);
    shortOne.Picture(100, 60);
    // The limit is 0 here and not the negative 60 - 100. Unlike at the end of a longer picture,
    // this attempt does not count as a stop.
    shortOne.M.SetOrigin(QPointF(0, 10));
    EXPECT_EQ(shortOne.M.LocalOrigin(), QPoint(0, 0)) << "a picture shorter than the view does not scroll";
    EXPECT_EQ(shortOne.Stops, 0);
}

TEST(TrackerModel, ScrolledDrawingShowsThePictureFromThePosition)
{
    TModel t(100, 100);
    t.Picture(100, 400);
    // View row 10 is picture row 160, in the red part below the band.
    t.M.SetOrigin(QPointF(0, 150));
    const QImage img = PaintModel(t.M);
    EXPECT_TRUE(PixelIs(img, 50, 10, Red));
    EXPECT_TRUE(PixelIs(img, 50, 60, Blue)) << "row 210 of the picture";
}

TEST(TrackerModel, BitmapScaleDividesTheContentSize)
{
    TModel t(50, 50);
    t.Picture(101, 300);
    t.M.SetBitmapScale(2);
    EXPECT_EQ(t.M.DataWidth(), 50) << "50.5 goes to the even neighbour";
    EXPECT_EQ(t.M.DataHeight(), 150);
    t.M.SetBitmapScale(0);
    EXPECT_EQ(t.M.DataHeight(), 300) << "a scale of 0 is taken as 1";
}

// ---- edit mode --------------------------------------------------------------------------------

TEST(TrackerModel, EditModeMakesAnswerBoxes)
{
    TModel t;
    t.Picture();
    t.M.SetUseExtentText(true);
    int created = 0, destroyed = 0;
    t.M.OnCreateEdit = [&](TObject*) { ++created; };
    t.M.OnDestroyEdit = [&](TObject*) { ++destroyed; };
    // Added without text, since the item reads the extent syntax only in a text set after its own
    // switch is on.
    TTrackerItem* left = t.M.AddItem(Rect(10, 10, 90, 30), "");
    left->SetUseExtentText(true);
    left->SetText("Mèo");
    TTrackerItem* right = t.M.AddItem(Rect(10, 50, 90, 70), "");
    right->SetUseExtentText(true);
    // Alignment 2 keeps the box at the region's right edge. The label without an alignment starts
    // at the left edge.
    right->SetText("Chó|2");
    TTrackerItem* fixed = t.M.AddItem(Rect(10, 80, 90, 90), "");
    fixed->SetUseExtentText(true);
    // The second "|" makes this label fixed, so it is left out of the editable count.
    fixed->SetText("Gà||");
    // Shown beforehand, so that the reset on entering edit mode can be seen.
    left->SetShowText(true);
    EXPECT_EQ(t.M.EditableCount(), 2);
    t.M.SetEditMode(true);
    // Repeated on purpose: entering a mode that is already on must not create the editor a second
    // time.
    t.M.SetEditMode(true);
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(left->ShowText()) << "entering edit mode forgets the answers";
    EXPECT_EQ(left->DrawRegion().left(), 10);
    EXPECT_EQ(right->DrawRegion().right(), 90);
    EXPECT_GT(left->DrawRegion().width(), 2);
    // The editor lies one unit inside the box on each side: (10, 10) becomes (11, 11), and the
    // height shrinks by 2.
    const QRectF box = left->GetEditingBounds(*t.M.DibCanvas(), 0, 0);
    EXPECT_EQ(box.topLeft(), QPointF(11, 11));
    EXPECT_EQ(box.height(), left->DrawRegion().height() - 2);
    const QPointF inside = left->DrawRegion().center();
    EXPECT_EQ(t.M.FindItemAt(float(inside.x()), float(inside.y())), left);
    // Still inside the region, which runs to 90, but to the right of the box around the short
    // word.
    EXPECT_EQ(t.M.FindItemAt(89, 20), nullptr) << "in edit mode the box is what is hit";
    const QImage img = PaintModel(t.M);
    // Row 95 is red in the picture and below the last region, so an empty pixel here means that
    // the picture was left out.
    EXPECT_EQ(qAlpha(img.pixel(50, 95)), 0) << "the picture is not drawn in edit mode";
    t.M.SetEditMode(false);
    EXPECT_EQ(destroyed, 1);
}

// ---- data buffer ------------------------------------------------------------------------------

struct TFilled {
    // Fills a model with values that are not the defaults: horizontal scrolling, scale 2, an
    // accented text, an empty text with a negative coordinate, and a narration key. The buffer is
    // written last, when the regions are complete, and the tests damage or reload it.
    TFilled()
    {
        t.M.SetScrollOrient(TTrackerOrientation::dtoHorizontal);
        t.M.SetImage(DibOf(TrackPicture(300, 80)).get());
        t.M.SetBitmapScale(2);
        t.M.AddItem(Rect(1, 2, 30, 40), "Thủ đô");
        t.M.AddItem(Rect(-5, 0, 10, 7), "");
        t.M.AddItem(Rect(50, 5, 70, 35), "3:1500-4200");
        Buffer = t.M.GetDataBuffer(&Size, 100);
    }
    TModel t;
    QByteArray Buffer;
    uint32_t Size = 0;
};

TEST(TrackerBuffer, RoundTrip)
{
    TFilled f;
    ASSERT_FALSE(f.Buffer.isEmpty());
    EXPECT_EQ(f.Size, uint32_t(f.Buffer.size()));
    EXPECT_EQ(f.t.M.DataSize(), f.Size);
    // Reads the start of the 27-byte header in order: magic, whole size, picture size and
    // background size as 32-bit numbers at 0, 4, 8 and 12, one byte at 16, and the region count at
    // 17. The damaged buffers further down use these offsets.
    TByteReader head(f.Buffer);
    EXPECT_EQ(head.Get<uint32_t>(), TTrackerModel::Magic);
    EXPECT_EQ(head.Get<uint32_t>(), f.Size);
    const uint32_t pic = head.Get<uint32_t>();
    EXPECT_EQ(head.Get<uint32_t>(), 0u) << "no background";
    EXPECT_EQ(head.Get<uint8_t>(), 1);
    EXPECT_EQ(head.Get<uint16_t>(), 3);
    EXPECT_EQ(head.Get<uint16_t>(), 1);
    // The 18 bytes are four 32-bit edges and a 16-bit text count. "Thủ đô" has 6 characters, so (6
    // + 1) x 2 = 14; the key has 11, so 24. An empty text is the exception to the formula: its
    // record ends after the 18 bytes, without a terminator.
    EXPECT_EQ(f.Size, 27 + pic + (18 + 14) + 18 + (18 + 24)) << "records: 18 + (characters + 1) x 2";

    TModel back;
    back.M.SetDataBuffer(f.Buffer);
    EXPECT_EQ(back.M.ScrollOrient(), TTrackerOrientation::dtoHorizontal);
    EXPECT_EQ(back.M.BitmapScale(), 2);
    // The sizes are in content units: 300 / 2 and 80 / 2.
    EXPECT_EQ(back.M.DataWidth(), 150);
    EXPECT_EQ(back.M.DataHeight(), 40);
    ASSERT_EQ(back.M.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.M.GetItem(i)->Region, f.t.M.GetItem(i)->Region);
        EXPECT_EQ(back.M.GetItem(i)->Text(), f.t.M.GetItem(i)->Text());
    }
    // Loading takes the sound id from the number before the colon in "3:1500-4200".
    EXPECT_EQ(back.M.GetItem(2)->SoundID, 3);
    EXPECT_EQ(back.M.GetDataBuffer(nullptr, 100), f.Buffer) << "written again byte for byte";
    EXPECT_EQ(back.M.DibCanvas()->ScaleFactor(), 2) << "the canvas takes the picture's scale";
}

TEST(TrackerBuffer, OverlongTextIsCutToWhatTheRecordCanCount)
{
    TModel t;
    t.Picture(10, 10);
    t.M.AddItem(Rect(0, 0, 5, 5), QString(40000, QChar(u'a')));
    t.M.AddItem(Rect(1, 1, 2, 2), "sau");
    TModel back;
    back.M.SetDataBuffer(t.M.GetDataBuffer(nullptr, 100));
    ASSERT_EQ(back.M.ItemCount(), 2);
    // 32766 characters and the terminator make 32767, the largest signed 16-bit number.
    EXPECT_EQ(back.M.GetItem(0)->Text(), QString(32766, QChar(u'a')));
    EXPECT_EQ(back.M.GetItem(1)->Text(), "sau") << "the record after it is still in its place";
}

TEST(TrackerBuffer, PictureWithoutTilesStillReadsBackTiled)
{
    TModel t;
    t.M.LoadImageSequence({}); // an empty tiled picture
    ASSERT_TRUE(t.M.HasPicture());
    t.M.AddItem(Rect(0, 0, 5, 5), "một");
    const QByteArray buf = t.M.GetDataBuffer(nullptr, 100);
    TByteReader r(buf);
    // Offset 23 is still inside the header, ahead of the picture data.
    r.Skip(23);
    EXPECT_EQ(r.Get<uint16_t>(), 1);
    TModel back;
    back.M.SetDataBuffer(buf);
    EXPECT_TRUE(back.M.HasPicture());
    EXPECT_EQ(back.M.ItemCount(), 1);
}

TEST(TrackerBuffer, BackgroundAndTilesRoundTrip)
{
    TModel t(80, 100);
    t.Picture(80, 2500); // three tiles of 1024 rows
    QTemporaryDir dir;
    const QString bkFile = dir.filePath("nen.png");
    // Taller than the picture, and the content height follows the taller of the two. PNG keeps the
    // colour exactly, so it can be probed after loading.
    QImage bk = Canvas(80, 3000);
    bk.fill(Green);
    ASSERT_TRUE(bk.save(bkFile));
    ASSERT_TRUE(t.M.LoadBackgroundFromFile(bkFile));
    EXPECT_EQ(t.M.DataHeight(), 3000);
    EXPECT_EQ(t.M.Dib()->SubImageCount(), 3);
    const QByteArray buf = t.M.GetDataBuffer(nullptr, 100);
    TModel back(80, 100);
    back.M.SetDataBuffer(buf);
    ASSERT_TRUE(back.M.BackgroundImage());
    EXPECT_EQ(back.M.DataHeight(), 3000);
    // Both models need the same position for their paintings to be comparable. From 2450, view row
    // 10 is picture row 2460, and view row 80 is row 2530, past the picture's 2500 rows.
    back.M.SetOrigin(QPointF(0, 2450));
    t.M.SetOrigin(QPointF(0, 2450));
    EXPECT_EQ(PaintModel(back.M), PaintModel(t.M));
    const QImage img = PaintModel(back.M);
    EXPECT_TRUE(PixelIs(img, 5, 10, Blue));
    EXPECT_TRUE(PixelIs(img, 5, 80, Green)) << "below the picture's end the background shows";
}

TEST(TrackerBuffer, EveryTruncationLoadsAPrefixAndNeverReadsPastTheEnd)
{
    TFilled f;
    for (qsizetype n = 0; n <= f.Buffer.size(); ++n) {
        // A copy of exactly n bytes, so that a sanitizer sees any read past it.
        std::vector<uint8_t> part(f.Buffer.begin(), f.Buffer.begin() + n);
        TModel t;
        // A length of 0 is passed with a null pointer, so that form of an empty buffer is covered
        // too.
        t.M.SetDataBuffer(part.empty() ? nullptr : part.data(), part.size());
        // Even one missing byte cuts the last record, so a prefix can never give all three
        // regions.
        if (n < f.Buffer.size()) {
            EXPECT_LT(t.M.ItemCount(), 3) << n;
        }
        // The regions follow the picture in the data, so without a picture none may be taken over.
        if (!t.M.HasPicture()) {
            EXPECT_EQ(t.M.ItemCount(), 0) << n;
        }
    }
    TModel whole;
    whole.M.SetDataBuffer(f.Buffer);
    EXPECT_EQ(whole.M.ItemCount(), 3);
}

TEST(TrackerBuffer, HostileCountsAndSizesAreBounded)
{
    TFilled f;
    struct Case {
        // Where the bytes are written over a good buffer, counted from its start. The replacement
        // has the length of what it replaces, so all other fields keep their places.
        int Offset;
        QByteArray Bytes;
        int Items;
        bool Picture;
    } cases[] = {
        {8, QByteArray("\xFF\xFF\xFF\x7F", 4), 0, false},      // picture block larger than the buffer
        {12, QByteArray("\xFF\xFF\xFF\xFF", 4), 0, false},     // background block larger than the buffer
        {17, QByteArray("\xFF\xFF", 2), 3, true},              // more regions than records
        {0, QByteArray("\x00\x00\x00\x00", 4), 0, false},      // another magic
        {25, QByteArray("\x00\x00", 2), 3, true},              // scale 0 is 1
    };
    for (const Case& c : cases) {
        // Every case damages a fresh copy, so the errors do not add up.
        QByteArray b = f.Buffer;
        b.replace(c.Offset, c.Bytes.size(), c.Bytes);
        TModel t;
        t.M.SetDataBuffer(b);
        EXPECT_EQ(t.M.ItemCount(), c.Items) << c.Offset;
        EXPECT_EQ(t.M.HasPicture(), c.Picture) << c.Offset;
    }
    // A region record whose text count runs past the end of the data.
    QByteArray b = f.Buffer;
    // The last record ends with its 24 bytes of text, and the 16-bit count stands right before
    // them. It is set to 0x7FFF, far more than what is left, and that record alone is dropped.
    const int lastCount = int(b.size()) - 24 - 2;
    b[lastCount] = char(0xFF);
    b[lastCount + 1] = char(0x7F);
    TModel t;
    t.M.SetDataBuffer(b);
    EXPECT_EQ(t.M.ItemCount(), 2);
}

TEST(TrackerBuffer, OldBufferWith37ByteRecords)
{
    std::unique_ptr<TDibObject> dib = DibOf(TrackPicture(40, 60));
    QByteArray b;
    TByteWriter w(b);
    w.Put<uint32_t>(TTrackerModel::OldMagic);
    // Eight zero bytes and the 16-bit count follow the magic, so the picture starts at byte 14.
    w.Fill(0, 8);
    w.Put<uint16_t>(2);
    w.Write(dib->SaveDexToBytes(100));
    for (const char* name : {"A", "B"}) {
        w.Put<int32_t>(1), w.Put<int32_t>(2), w.Put<int32_t>(30), w.Put<int32_t>(40);
        // A fixed text field padded with zeros: 16 bytes of edges and 21 of text make the 37 of a
        // record.
        QByteArray text(21, '\0');
        text.replace(0, 1, name);
        w.Write(text);
    }
    TModel t;
    t.M.SetDataBuffer(b);
    ASSERT_EQ(t.M.ItemCount(), 2);
    EXPECT_EQ(t.M.GetItem(0)->Text(), "A");
    EXPECT_EQ(t.M.GetItem(1)->Text(), "B");
    EXPECT_EQ(t.M.GetItem(1)->Region, Rect(1, 2, 30, 40));
    // For this buffer the model reports vertical scrolling and a scale of 1, so the picture's 60
    // rows are 60 units.
    EXPECT_EQ(t.M.ScrollOrient(), TTrackerOrientation::dtoVertical);
    EXPECT_EQ(t.M.BitmapScale(), 1);
    EXPECT_EQ(t.M.DataHeight(), 60);
    // Cut inside the second record: the first stays.
    TModel cut;
    // 32 of the 37 bytes remain, which is not enough for a record.
    cut.M.SetDataBuffer(b.left(b.size() - 5));
    EXPECT_EQ(cut.M.ItemCount(), 1);
}

TEST(TrackerBuffer, FilesAndStreams)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("tranh.trk");
    TModel empty;
    EXPECT_TRUE(empty.M.GetDataBuffer(nullptr, 100).isEmpty());
    QFile keep(name);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    // Known contents, to show that saving a model without data does not even empty the target
    // file.
    keep.write("giữ nguyên");
    keep.close();
    EXPECT_FALSE(empty.M.SaveToFile(name)) << "nothing to save";
    EXPECT_EQ(QFileInfo(name).size(), qint64(QByteArray("giữ nguyên").size())) << "the file is left alone";

    TFilled f;
    ASSERT_TRUE(f.t.M.SaveToFile(name));
    TModel back;
    ASSERT_TRUE(back.M.LoadFromFile(name));
    EXPECT_EQ(back.M.ItemCount(), 3);
    EXPECT_EQ(back.M.GetDataBuffer(nullptr, 100), f.Buffer);
    EXPECT_FALSE(back.M.LoadFromFile(dir.filePath("không có.trk")));
    EXPECT_EQ(back.M.ItemCount(), 3) << "a file that cannot be read changes nothing";
    EXPECT_FALSE(back.M.SaveToFile(dir.filePath("không/có/thư mục.trk")));

    // From a stream position, with something before and after the buffer.
    QBuffer dev;
    // The bytes on both sides show that loading starts at the current position and ends with the
    // buffer, at 3 plus its size, without touching the tail.
    dev.setData(QByteArray("xyz") + f.Buffer + QByteArray("tail"));
    dev.open(QIODevice::ReadOnly);
    dev.seek(3);
    TModel s;
    s.M.LoadFromStream(dev);
    EXPECT_EQ(s.M.ItemCount(), 3);
    EXPECT_EQ(s.M.GetItem(2)->SoundID, 0) << "the stream loader sets no sound ids";
    EXPECT_EQ(dev.pos(), 3 + f.Buffer.size());

    // Pictures released and read again from where the buffer lies.
    s.M.ReleaseImages();
    EXPECT_FALSE(s.M.HasPicture());
    EXPECT_EQ(s.M.ItemCount(), 3);
    // The 3 is the buffer's position in the stream, not an offset from where the stream now
    // stands. Just the pictures come back; the regions were kept, and together they write the same
    // bytes again.
    s.M.ReloadImagesFrom(dev, 3);
    ASSERT_TRUE(s.M.HasPicture());
    EXPECT_EQ(s.M.GetDataBuffer(nullptr, 100), f.Buffer);
}

TEST(TrackerBuffer, DatabaseMemo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tranh.odf");
    TFilled f;
    {
        // The inner block closes the database file before the reading object opens it.
        auto s = std::make_unique<TODFStructure>();
        s->Add(ftMemo, QStringLiteral("TRANH"), 0, 0);
        s->UpdatePosition();
        auto odf = TODFFile::CreateNew(path, std::move(s));
        ASSERT_EQ(odf->State(), 0);
        odf->AppendBlank();
        ASSERT_EQ(odf->SaveToMemo("TRANH", f.Buffer.constData(), uint32_t(f.Buffer.size()), 9), 0);
        // The second record stays without a memo, to test a load that finds no data.
        odf->AppendBlank(); // no memo
        odf->Flush();
    }
    TODFObj db;
    TModel t;
    // The object exists but has no file yet. This load, the null object and the archive loader
    // must all report failure.
    EXPECT_FALSE(t.M.LoadFromODFMemo(&db, "TRANH", 1)) << "not active";
    EXPECT_FALSE(t.M.LoadFromODFMemo(nullptr, "TRANH", 1));
    EXPECT_FALSE(t.M.LoadFromODAMemo(&db, "TRANH", 1));
    db.SetFilename(path);
    db.SetActive(true);
    ASSERT_TRUE(db.Active());
    ASSERT_TRUE(t.M.LoadFromODFMemo(&db, "TRANH", 1));
    EXPECT_EQ(t.M.ItemCount(), 3);
    EXPECT_EQ(t.M.GetDataBuffer(nullptr, 100), f.Buffer);
    // Uses the model already filled from record 1, so a failed load that cleared it would show in
    // the next line.
    EXPECT_FALSE(t.M.LoadFromODFMemo(&db, "TRANH", 2)) << "an empty memo";
    EXPECT_EQ(t.M.ItemCount(), 3) << "and the model stays as it was";
    EXPECT_FALSE(t.M.LoadFromODAMemo(&db, "TRANH", 1)) << "not an archive";
}

TEST(TrackerBuffer, ResourcePackage)
{
    QTemporaryDir dir;
    const QString lib = dir.filePath("tranh.rsf");
    TFilled f;
    // A data resource: its name field, then the bytes (the package writer adds 17 more after them).
    QByteArray named = QByteArray("tranh").leftJustified(ResourceNameSize, '\0');
    ASSERT_TRUE(WriteFile(lib, BuildPackage({named + f.Buffer})));
    TKQZResourceFile res(lib);
    ASSERT_TRUE(res.IsValid());
    TModel t;
    ASSERT_TRUE(t.M.LoadFromResource(&res, 1));
    // The bytes that the package adds at the end must not get into the model: what it writes
    // equals the buffer alone.
    EXPECT_EQ(t.M.GetDataBuffer(nullptr, 100), f.Buffer);
    // Resources are counted from 1 here and the package holds one, so 2 is the first missing
    // number.
    EXPECT_FALSE(t.M.LoadFromResource(&res, 2)) << "no such resource";
    EXPECT_EQ(t.M.ItemCount(), 3);
    EXPECT_FALSE(t.M.LoadFromResource(nullptr, 1));
}

} // namespace
} // namespace pimoli::test
