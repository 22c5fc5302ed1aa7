// The exercise holder (type 56): exercise records built into scene exercise objects, records that
// lie about their lengths, showing and stepping, scores, property text, script properties and the
// ADDEXERCISE formula.
#include "ExerciseScene.h"
#include "../../scripting/SceneMacroRun.h"
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEMarkup.h"
#include "document/scene/Document.h"
#include "exercises/models/ExerArranger.h"
#include "exercises/models/ExerChecker.h"
#include "exercises/models/ExerComplex.h"
#include "exercises/models/ExerMatcher.h"
#include "exercises/objects/ArrangerObj.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/ExerComplexObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/FillingObj.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/MultiCheckerObj.h"
#include "exercises/objects/PicMatcherObj.h"
#include "exercises/objects/Questioner.h"
#include "exercises/models/Tracker.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/ObjManager.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// The parts of a question are split by backslashes: the question, the number of the right choice
// counted from 1, and the choices on separate lines. The 2 in the first one points to "con mèo".
const QString QAText = "Con gì kêu meo?\\2\\con chó\r\ncon mèo\\\r\nQuả gì màu đỏ?\\1\\quả táo\r\nquả chuối\\";
// The digit before each statement tells whether it is true. Left unchecked, only the false one in
// the middle is right, hence the mark of 1/3 below.
const QString CheckText = "1\\Trời màu xanh.\r\n0\\Cá biết bay.\r\n1\\Mèo kêu meo meo.";
// The first line holds the column titles, split by tabs. Each further line starts with one digit
// per answer column, so "10" marks the first column and "01" the second.
const QString TableText = "Câu\tĐúng\tSai\r\n10\\Trời màu xanh.\r\n01\\Cá biết bay.";
// The left items come first, then the pairing, then the right items. "2,1" joins "Con mèo" to the
// second right item and "Con chó" to the first.
const QString MatchText = "Con mèo\r\nCon chó\\2,1\r\nkêu gâu gâu\r\nkêu meo meo";
const QString OrderText = "Một\r\nHai\r\nBa";
const QString FillText = "Con #mèo# kêu meo meo.";

// Records reach the holder compressed, so every record the tests build goes through here. Leaving
// it out gives the "not zlib" case further down.
QByteArray Packed(const QByteArray& Record)
{
    QByteArray out;
    ZCompressBuffer(Record.constData(), Record.size(), out);
    return out;
}

// Builds a packed record whose data part is a text. Kind chooses the builder in the holder, and
// the meaning of Option depends on that kind.
QByteArray TextRecord(uint8_t Kind, const QString& Text, uint32_t Option = 0)
{
    return Packed(MakeExerRecord(Kind, Option, ExerRecordText(Text)));
}

// A complex page's data buffer with one tracking region.
QByteArray PageBuffer()
{
    TXQObjComplex page;
    page.SetSize(300, 200);
    page.AddItem({10, 10, 60, 40}, QStringLiteral("mèo"), TExerComplexItemType::diTrack, 0);
    // GetDataBuffer reports the length through this variable as well; it is not needed here, as
    // the returned array knows its own size.
    uint32_t size = 0;
    return page.GetDataBuffer(size);
}

// A picture-matching page with one place and its word, and a question page with one numbered button.
QByteArray PicMatchBuffer()
{
    TXQObjPicMatcher page;
    page.SetSize(300, 200);
    page.AddItem({10, 10, 60, 40}, QStringLiteral("mèo"), TExerComplexItemType::diSpace, 0);
    // The word on the button is the same as the one of the place, so the page has one place and
    // its matching word.
    page.PicMatchModel()->AddButton(nullptr, 100, 100, QStringLiteral("mèo"));
    uint32_t size = 0;
    return page.GetDataBuffer(size);
}
QByteArray QuestionBuffer()
{
    TXQObjQuestioner page;
    page.SetSize(300, 200);
    page.QuestionerModel()->AddButton(10, 10, QStringLiteral("1"));
    uint32_t size = 0;
    return page.GetDataBuffer(size);
}

// A picture tracker's data buffer with one region.
QByteArray TrackerBuffer()
{
    TTrackerModel m(QRectF(0, 0, 10, 10));
    // The tracker takes its width from this picture and not from the holder: 120 instead of 400 in
    // the test of all kinds.
    m.SetImage(DibOf(StripImage(2, 60, 120)).get());
    m.AddItem({5, 5, 40, 40}, QStringLiteral("Mèo"));
    return m.GetDataBuffer(nullptr, 100);
}

// Returns the kind of value that GetValue reports and leaves the number in V. Use it where the
// kind matters, or where V must start from a chosen value.
uint8_t ReadNum(TXQObjBase* Obj, uint16_t Id, double& V)
{
    QString s;
    TObject* o = nullptr;
    return Obj->GetValue(Id, V, s, o);
}
double Num(TXQObjBase* Obj, uint16_t Id)
{
    // Starting from 0 means that an id which gives no number may also read as 0, so a test that
    // expects 0 does not prove by itself that the id is known.
    double v = 0;
    ReadNum(Obj, Id, v);
    return v;
}
QString Text(TXQObjBase* Obj, uint16_t Id)
{
    double v = 0;
    QString s;
    TObject* o = nullptr;
    Obj->GetValue(Id, v, s, o);
    return s;
}
void Write(TXQObjBase* Obj, uint16_t Id, double V, const QString& S = {}) { Obj->SetValue(Id, V, S, nullptr); }

// Tests add packed records to a holder in a playing scene and then run steps, because the built
// exercises enter and leave the scene at those steps. The holder keeps an item for each exercise,
// and the item gives access to the scene object. Single mode is the default and keeps one
// exercise; writing 1 to property 311 switches to multiple mode.
class HolderScene : public ChoiceScene {
protected:
    TXQObjExerHolder* AddHolder(int W = 400, int H = 300)
    {
        auto* h = Add<TXQObjExerHolder>(20, 30, W, H);
        h->SetObjName("Holder");
        Play(); // exercises are inserted at the logic steps of a playing scene
        return h;
    }
    TXQExerciseItem* AddRecord(TXQObjExerHolder* H, const QByteArray& Packed, const QString& Help = {})
    {
        // AddExerciseEx takes its block by reference and empties it, so a copy goes in and callers
        // can use the same record again. The parameter hides the function Packed inside this
        // method.
        QByteArray block = Packed;
        TXQExerciseItem* item = H->AddExerciseEx(block, Help);
        EXPECT_TRUE(block.isEmpty()) << "the holder takes the block";
        return item;
    }
    // The list's IndexOf takes a non-const pointer; the cast only satisfies its signature.
    int IndexOf(const TXQObjBase* Obj) const { return Scene.ObjectList()->IndexOf(const_cast<TXQObjBase*>(Obj)); }
};

// ---- records and builders -----------------------------------------------------------------

TEST_F(HolderScene, EveryBuiltKindBecomesItsObjectRightAboveTheHolder)
{
    const struct {
        uint8_t Kind;
        QByteArray Record;
        uint8_t Type;
        float Mark; // of the untouched exercise, unshuffled
        QSize Size = QSize(400, 300); // the holder's, or the tracker's picture
    } cases[] = {
        {1, TextRecord(1, FillText), 48, 0},
        {2, TextRecord(2, QAText), TXQObjExerQA::ExerQAStyle, 0},
        {3, TextRecord(3, CheckText), TXQObjChecker::CheckerStyle, 1.0f / 3}, // the false statement left unchecked
        {4, TextRecord(4, OrderText), 49, 1},                                  // already in order
        {5, TextRecord(5, MatchText), TXQObjConnector::ConnectorStyle, 0},
        {6, TextRecord(6, TableText), 52, 0},
        {7, Packed(MakeExerRecord(7, 0, PageBuffer())), TXQObjComplex::ComplexStyle, 0},
        {8, Packed(MakeExerRecord(8, 0, TrackerBuffer())), TXQObjTracker::TrackerStyle, 0, QSize(120, 300)},
        {9, Packed(MakeExerRecord(9, 0, QuestionBuffer())), 55, 0},
        {10, Packed(MakeExerRecord(10, 0, PicMatchBuffer())), 54, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // A new scene for each kind keeps the indexes and counts below free of what the former
        // kind left behind.
        Reset();
        // The neighbours added before and after the holder show that the exercise is inserted just
        // above it. Without "Above", an exercise put at the end of the list would pass too.
        Add<TXQObjExercise>(0, 0, 10, 10)->SetObjName("Below");
        TXQObjExerHolder* h = AddHolder();
        // An arranger or connector that shuffles would make the expected marks a matter of chance.
        // This has to be set before the record is added.
        h->SetAutoShuffle(false);
        Add<TXQObjExercise>(0, 0, 10, 10)->SetObjName("Above");
        TXQExerciseItem* item = AddRecord(h, c.Record, QStringLiteral("Giúp bé"));
        ASSERT_NE(item, nullptr);
        Step();
        TXQObjExercise* ex = item->Exercise();
        // Two numbers are in play: the item keeps the kind from the record, 1 to 10, while the
        // object has its own scene type, such as 48 for kind 1.
        EXPECT_EQ(item->Style, c.Kind);
        EXPECT_EQ(ex->Style(), c.Type);
        EXPECT_EQ(IndexOf(ex), IndexOf(h) + 1);
        EXPECT_EQ(ex->ParentObjName(), u"Holder");
        EXPECT_EQ(ex->XPos(), 20);
        EXPECT_EQ(ex->YPos(), 30);
        EXPECT_EQ(ex->Width(), c.Size.width());
        EXPECT_EQ(ex->Height(), c.Size.height());
        EXPECT_TRUE(ex->Visible());
        EXPECT_TRUE(ex->EnableUpdate());
        EXPECT_EQ(Text(h, 320), u"Giúp bé");
        EXPECT_EQ(Num(h, 169), 1);
        // Property 313 is the index of the shown exercise and 169 the number of exercises, so one
        // exercise gives 0 and 1.
        EXPECT_EQ(Num(h, 313), 0);

        // The command is written in lower case with spaces around it, to show that neither case
        // nor outer spaces matter.
        Write(h, 312, 0, QStringLiteral(" done "));
        // The done state is checked for the kinds 2 to 6 only; the marks below are checked for all
        // ten.
        if (c.Kind >= 2 && c.Kind <= 6) {
            EXPECT_EQ(ex->Status(), TExerciseState::esDone);
        }
        EXPECT_FLOAT_EQ(h->ResultMark(), c.Mark);
        EXPECT_FLOAT_EQ(h->Mark(), c.Mark);
        EXPECT_FALSE(h->CanAnswer()) << "marks are fractions of 1, the threshold is 4";
    }
}

TEST_F(HolderScene, AnArrangerFromARecordReadsItsMarkup)
{
    TXQObjExerHolder* h = AddHolder();
    // The middle line carries the markup "~b". The holder has to switch the arranger to formatted
    // text, or those two characters would become part of the item.
    auto* arr = static_cast<TXQObjArranger*>(AddRecord(h, TextRecord(4, QStringLiteral("Một\r\n~bHai\r\nBa")))->Exercise());
    EXPECT_EQ(Num(arr, 293), 1);
    EXPECT_TRUE(arr->GetPropText().contains(QStringLiteral("UseFmtText:1\r")));
    EXPECT_GE(arr->ArrangerModel()->SeekNear(QStringLiteral("Hai")), 0) << "the markup is no part of the item's text";
}

// Outside play a point hits the holder where its exercises will stand: its box turned by its angle
// and sheared by its skew, as an exercise object of the same geometry takes it. While the scene
// plays the holder takes no point.
TEST_F(HolderScene, OutsidePlayPointsHitTheTurnedAndShearedBox)
{
    // AddHolder is not used here because it starts play, and a playing holder takes no points. The
    // checker in the same place serves as the measure for each geometry.
    auto* h = Add<TXQObjExerHolder>(100, 100, 100, 100);
    auto* ex = Add<TXQObjChecker>(100, 100, 100, 100);
    const struct {
        float Angle;
        bool Skew;
        uint8_t Orient;
        float Distance;
    } cases[] = {{0, false, 0, 0}, {45, false, 0, 0}, {0, true, 0, 30}, {0, true, 1, -25}, {30, true, 1, 20}, {0, false, 0, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Angle << " " << c.Skew << " " << int(c.Orient) << " " << c.Distance);
        h->SetAngle(c.Angle);
        h->SetSkew(c.Skew);
        h->SetSkewOrientation(c.Orient);
        h->SetSkewDistance(c.Distance);
        ex->SetAngle(c.Angle);
        ex->SetSkew(c.Skew);
        ex->SetSkewOrientation(c.Orient);
        ex->SetSkewDistance(c.Distance);
        int hits = 0, offBox = 0;
        // The grid runs from 50 to 246 in steps of 7, which is 29 by 29 points, and reaches 50
        // beyond the box on each side so that turned and sheared edges stay inside it.
        for (int y = 50; y < 250; y += 7)
            for (int x = 50; x < 250; x += 7) {
                const bool want = ex->PtInObject(float(x), float(y));
                ASSERT_EQ(h->PtInObject(float(x), float(y)), want) << x << "," << y;
                // PtInObject takes a scene point and IsSolidAt one relative to the holder's corner
                // at (100, 100), hence the subtraction.
                ASSERT_EQ(h->IsSolidAt(float(x - 100), float(y - 100)), want) << x << "," << y;
                hits += want;
                // Counts the points where the answer differs from that of the plain upright box.
                offBox += want != QRectF(100, 100, 100, 100).contains(x, y);
            }
        // The upright box covers about 200 grid points. The lower limit keeps the comparison from
        // passing with two objects that are never hit.
        EXPECT_GT(hits, 100);
        // In the last case the skew is off but has a distance of 40. The distance must then have
        // no effect, so no point may differ from the plain box.
        EXPECT_EQ(offBox > 0, c.Angle != 0 || (c.Skew && c.Distance != 0)) << "the geometry moves the edges";
    }
    // Turned by 45 degrees: the centre hits, the box's corner misses, a point above the top edge
    // within the turned square hits.
    h->SetAngle(45);
    h->SetSkew(false);
    EXPECT_TRUE(h->PtInObject(150, 150));
    // The turned square reaches about 70.7 from the centre along each axis. The point (103, 103)
    // is 47 + 47 = 94 away by that measure and misses, while (150, 88) is 62 away and hits.
    EXPECT_FALSE(h->PtInObject(103, 103));
    EXPECT_TRUE(h->PtInObject(150, 88));
    EXPECT_TRUE(h->IsSolidAt(50, -12));

    Play();
    EXPECT_FALSE(h->PtInObject(150, 150));
    EXPECT_FALSE(h->IsSolidAt(50, 50));
}

TEST_F(HolderScene, TextsEndAtTheirFirstNul)
{
    TXQObjExerHolder* h = AddHolder();
    // The six bytes are a two-byte NUL followed by "x" and "y" as two-byte characters; the
    // literal's own end supplies the last zero. The text must stop at the NUL and ignore the two
    // letters.
    QByteArray data = ExerRecordText(CheckText) + QByteArray("\0\0x\0y", 6);
    TXQExerciseItem* item = AddRecord(h, Packed(MakeExerRecord(3, 0, data)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<TXQObjChecker*>(item->Exercise())->DataText(), CheckText);
    // An odd last byte is no character.
    item = AddRecord(h, Packed(MakeExerRecord(3, 0, ExerRecordText(CheckText) + QByteArray("A", 1))));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<TXQObjChecker*>(item->Exercise())->DataText(), CheckText);
}

TEST_F(HolderScene, OptionWordsAndHolderSettingsReachTheObjects)
{
    TXQObjExerHolder* h = AddHolder();
    // The holder hands its settings to an exercise while building it, so they are set before any
    // record is added.
    h->SetLineColor(0x123456);
    h->SetHighlightColor(0x654321);

    // For a checker the option word is the status number, here 2.
    auto* checker = static_cast<TXQObjChecker*>(AddRecord(h, TextRecord(3, CheckText, 2))->Exercise());
    EXPECT_EQ(checker->CheckerModel()->StatusNumber(), 2);
    EXPECT_EQ(checker->CheckerModel()->LineColor(), 0x123456u);
    EXPECT_EQ(checker->CheckerModel()->HighlightColor(), 0x654321u);

    // Only option 0 gives check mode 1; the other values tried, 1 and 7, both give 0.
    for (const auto& [option, mode] : {std::pair{0u, 1}, {1u, 0}, {7u, 0}}) {
        auto* mc = static_cast<TXQObjMultiChecker*>(AddRecord(h, TextRecord(6, TableText, option))->Exercise());
        EXPECT_EQ(mc->CheckMode(), mode) << option;
    }

    // At a width of 400 the connector gets the spacing of 80 that the holder has by default; at
    // 360 it gets only 45, leaving more room for the two columns.
    for (const auto& [width, space] : {std::pair{360, 45}, {400, 80}}) {
        h->SetSize(width, 300);
        auto* con = static_cast<TXQObjConnector*>(AddRecord(h, TextRecord(5, MatchText))->Exercise());
        EXPECT_EQ(con->MatcherModel()->BetweenSpace(), space) << width;
        EXPECT_EQ(con->MatcherModel()->LineColor(), 0x123456u);
    }
    // The later exercises should not be built at a width left over from the loop.
    h->SetSize(400, 300);

    h->SetAutoShuffle(false);
    auto* arr = static_cast<TXQObjArranger*>(AddRecord(h, TextRecord(4, OrderText))->Exercise());
    EXPECT_FALSE(arr->AutoShuffle());
    Write(h, 312, 0, QStringLiteral("Done"));
    EXPECT_FLOAT_EQ(h->ResultMark(), 1.0f) << "an unshuffled arranger is in order";

    // The label colour is given as property text and still reaches the filling object, as does the
    // option word, which becomes its exercise style.
    h->SetPropText(QStringLiteral("LabelColor"), QStringLiteral("$00112233"));
    auto* fill = static_cast<TXQObjFilling*>(AddRecord(h, TextRecord(1, FillText, 1))->Exercise());
    EXPECT_EQ(fill->ExerciseStyle(), 1);
    EXPECT_EQ(fill->LabelColor(), 0x112233u);
    EXPECT_TRUE(fill->GetPropText().contains(FillText)) << "the text reached the object";

    const QByteArray page = PageBuffer();
    // The two high bits bring bold text and option 2. The low part of the word is zero, so no
    // colour is given there and the line colour comes from the holder.
    auto* bold = static_cast<TXQObjComplex*>(
        AddRecord(h, Packed(MakeExerRecord(7, (1u << 25) | (1u << 28), page)))->Exercise());
    EXPECT_TRUE(bold->FontBold());
    EXPECT_TRUE(bold->ComplexModel()->Options & 2);
    EXPECT_EQ(bold->ComplexModel()->ConnectLineColor, 0x123456u);
    // Here the low part holds 255, which is red, and it overrides the holder's colours for both
    // highlight and lines.
    auto* red = static_cast<TXQObjComplex*>(AddRecord(h, Packed(MakeExerRecord(7, 255, page)))->Exercise());
    EXPECT_FALSE(red->FontBold());
    EXPECT_EQ(red->ComplexModel()->HighlightColor, 0x0000FFu);
    EXPECT_EQ(red->ComplexModel()->ConnectLineColor, 0x0000FFu);
    // A newly made page supplies the default options, so the check does not depend on their actual
    // value.
    EXPECT_EQ(red->ComplexModel()->Options, TXQObjComplex().ComplexModel()->Options) << "no option bits";
}

TEST_F(HolderScene, EmptyDataGivesAnObjectWithoutData)
{
    TXQObjExerHolder* h = AddHolder();
    // A record without data is still a valid record: its kind is known, so an object is built and
    // simply holds no text.
    TXQExerciseItem* item = AddRecord(h, Packed(MakeExerRecord(2, 0, QByteArray())));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(static_cast<TXQObjExerQA*>(item->Exercise())->DataText().isEmpty());
}

// Little-endian 32-bit value at At.
void Put(QByteArray& B, int At, uint32_t V)
{
    // The lowest byte goes first, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) B[At + i] = char((V >> (8 * i)) & 0xFF);
}

TEST_F(HolderScene, CutAndLyingRecordsAddNothingAndChangeNothing)
{
    const QByteArray good = MakeExerRecord(3, 0, ExerRecordText(CheckText), QByteArray(8, 'r'));
    QByteArray dataPast = good, requestPast = good, wraps = good;
    // The data length lies at offset 26. The size of the whole record is more than what can follow
    // the header.
    Put(dataPast, 26, uint32_t(good.size()));
    // The request length lies at offset 30. The request has 8 bytes, so 9 reaches just one byte
    // past the end.
    Put(requestPast, 30, 9);
    // Added in 32 bits, 0xFFFFFFFF and 2 give 1, which would look like a small record that fits.
    // The lengths must be checked so that their sum cannot wrap.
    Put(wraps, 26, 0xFFFFFFFFu);
    Put(wraps, 30, 2);
    const struct {
        const char* Name;
        QByteArray Block;
    } cases[] = {
        {"empty", QByteArray()},
        {"not zlib", QByteArray("plain bytes, no stream")},
        {"short header", Packed(good.left(35))},
        {"cut inside the request", Packed(good.left(good.size() - 1))},
        {"data length past the end", Packed(dataPast)},
        {"request length past the end", Packed(requestPast)},
        {"lengths that wrap round", Packed(wraps)},
    };
    TXQObjExerHolder* h = AddHolder();
    // With an exercise already shown, a refused record that cleared or hid something would be
    // noticed.
    TXQExerciseItem* first = AddRecord(h, TextRecord(2, QAText));
    ASSERT_NE(first, nullptr);
    Step();
    for (const auto& c : cases) {
        QByteArray block = c.Block;
        EXPECT_EQ(h->AddExerciseEx(block, QStringLiteral("x")), nullptr) << c.Name;
        // The block is emptied even when the record is refused, so a caller cannot try the same
        // array again.
        EXPECT_TRUE(block.isEmpty()) << c.Name;
        EXPECT_EQ(h->Count(), 1) << c.Name;
        EXPECT_EQ(h->CurrentExer(), first) << c.Name;
    }
    Step();
    EXPECT_TRUE(Scene.ObjectAlive(first->Exercise()));
    // The undamaged record builds, which shows that the cases above fail through their changes and
    // not through the record they start from.
    EXPECT_NE(AddRecord(h, Packed(good)), nullptr) << "the same record, whole";
}

// A packed record inflates no further than its header's lengths (and MaxPackedRecordSize): 64 MB
// of zeros behind a checker record, or a record whose own data length claims 96 MB, is refused
// with the holder as it was; a little padding still builds.
TEST_F(HolderScene, PackedRecordInflatesOnlyWhatItsHeaderNeeds)
{
    const QByteArray good = MakeExerRecord(3, 0, ExerRecordText(CheckText), QByteArray(8, 'r'));
    // Zeros compress very well, so 64 MB of them fit in less than 1 MB. The size of the packed
    // block therefore says little about what it inflates to.
    const QByteArray behind = Packed(good + QByteArray(64 << 20, '\0'));
    // Here the header is honest about its length, so only the upper bound on a record's size can
    // refuse it.
    const QByteArray claims = Packed(MakeExerRecord(2, 0, QByteArray(96 << 20, '\0')));
    ASSERT_LT(behind.size(), 1 << 20);
    ASSERT_LT(claims.size(), 1 << 20);
    TXQObjExerHolder* h = AddHolder();
    TXQExerciseItem* first = AddRecord(h, TextRecord(2, QAText));
    ASSERT_NE(first, nullptr);
    // The order matters: the third step replaces the shown exercise, and the fourth checks that a
    // refusal leaves that new one alone too.
    const struct {
        const char* Name;
        QByteArray Block;
        bool Builds;
    } steps[] = {
        {"zeros behind the record", behind, false},
        {"a data length past the bound", claims, false},
        {"padding within the slack", Packed(good + QByteArray(100, '\0')), true},
        {"zeros behind the record, again", behind, false},
    };
    // These two follow whatever should be on show, so each refusal is compared with the last
    // record that was built.
    const TXQExerciseItem* shown = first;
    const TXQObjBase* shownObj = first->Exercise();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        TXQExerciseItem* item = AddRecord(h, s.Block);
        // Replaced objects leave the scene at a step, so the checks on living objects come after
        // it.
        Step();
        ASSERT_EQ(item != nullptr, s.Builds);
        if (item) {
            // One exercise at a time: the new one replaces the one shown.
            EXPECT_FALSE(Scene.ObjectAlive(shownObj));
            EXPECT_EQ(item->Style, 3);
            shown = item;
            shownObj = item->Exercise();
        }
        EXPECT_EQ(h->Count(), 1);
        EXPECT_EQ(h->CurrentExer(), shown);
        EXPECT_TRUE(Scene.ObjectAlive(shownObj));
    }
}

// An exercise a script deletes while its holder keeps the item: the item and the holder's hiding
// and showing never reach it afterwards.
TEST_F(HolderScene, AnExerciseDeletedByAScriptIsNeverReached)
{
    TXQObjExerHolder* h = AddHolder();
    TXQExerciseItem* item = AddRecord(h, TextRecord(2, QAText));
    ASSERT_NE(item, nullptr);
    Step();
    TXQObjExercise* ex = item->Exercise();
    ASSERT_NE(ex, nullptr);
    // The object goes behind the holder's back; the holder still has its item, whose pointer must
    // become null.
    Scene.DeleteThis(ex);
    Step(2);
    EXPECT_EQ(item->Exercise(), nullptr);
    EXPECT_FALSE(item->Visible());
    // Each of these calls would touch the deleted object if the item or the holder still kept its
    // address.
    item->SetVisible(true);
    h->SetVisible(false);
    h->SetVisible(true);
    Step();
    // The count also shows that making the empty item visible did not bring the exercise back.
    EXPECT_EQ(Scene.ObjectCount(), 1) << "only the holder is left";
}

TEST_F(HolderScene, KindsWithoutABuilderStillClearOrHide)
{
    TXQObjExerHolder* h = AddHolder();
    TXQExerciseItem* first = AddRecord(h, TextRecord(2, QAText));
    // The object is fetched first, because the item is gone once the holder has cleared itself.
    TXQObjExercise* ex = first->Exercise();
    // The builders cover the kinds 1 to 10, so these values lie below and above that range.
    for (uint8_t kind : {uint8_t(0), uint8_t(11), uint8_t(200)}) {
        EXPECT_EQ(AddRecord(h, TextRecord(kind, QAText)), nullptr) << int(kind);
    }
    // Making room for the new exercise comes before looking for its builder, so an unknown kind
    // still costs the holder the exercise it had.
    EXPECT_TRUE(h->IsEmpty()) << "single mode removes every exercise";
    Step();
    EXPECT_FALSE(Scene.ObjectAlive(ex));

    Write(h, 311, 1);
    TXQExerciseItem* shown = AddRecord(h, TextRecord(3, CheckText));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->Visible());
    // Multiple mode makes room by hiding and not by removing: the count stays 1, but nothing is on
    // show any more.
    EXPECT_EQ(AddRecord(h, TextRecord(11, QAText)), nullptr);
    EXPECT_EQ(h->Count(), 1);
    EXPECT_FALSE(shown->Visible()) << "multiple mode hides the shown one";
}

TEST_F(HolderScene, RequestsAreKeptOrMergedIntoAPicture)
{
    // The width of 80 is below the 100 needed for a request picture, which matters in the second
    // half of the test.
    TXQObjExerHolder* h = AddHolder(80, 300);
    const QByteArray request("a request document", 18);
    TXQExerciseItem* kept = AddRecord(h, Packed(MakeExerRecord(3, 0, ExerRecordText(CheckText), request, 2, true)));
    ASSERT_NE(kept, nullptr);
    // Without merging, the request's size, bytes, type and template flag are kept with the item
    // just as they stood in the record.
    EXPECT_EQ(kept->Request.riRequestSize, uint32_t(request.size()));
    EXPECT_EQ(kept->Request.riData, request);
    EXPECT_EQ(kept->Request.riRequestType, 2);
    EXPECT_TRUE(kept->Request.riRequestTemplate);

    // Merged requests become the exercise's picture; a holder under 100 wide makes none.
    Write(h, 405, 1);
    // With merging on, the request is not stored, even though the narrow holder makes no picture
    // from it.
    TXQExerciseItem* merged = AddRecord(h, Packed(MakeExerRecord(3, 0, ExerRecordText(CheckText), request)));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Request.riRequestSize, 0u) << "a merged request is not kept";
    EXPECT_EQ(static_cast<TXQObjChecker*>(merged->Exercise())->CheckerModel()->RequestBitmap(), nullptr);
    EXPECT_EQ(h->RenderView(), nullptr) << "no render view for a holder that makes no picture";
    // The holder is widened so that the next two results come from the request's kind and its
    // emptiness, not from the width.
    h->SetSize(400, 300);
    EXPECT_EQ(h->RenderRequest(request, 1, false), nullptr) << "only request kind 0 is shown";
    EXPECT_EQ(h->RenderRequest(QByteArray(), 0, false), nullptr);
}

// Without merging, the shown exercise's request goes into the linked document object; with
// AutoArrange the document takes its text's height within the limits and the holder the room
// below it, its bottom kept.
TEST_F(HolderScene, RequestsShowInTheLinkedDocumentObject)
{
    auto* doc = Add<TXQObjDocument>(20, 30, 400, 200);
    doc->SetObjName("Req");
    TXQObjExerHolder* h = AddHolder();
    h->SetPropText(QStringLiteral("Document"), QStringLiteral("Req"));
    h->SetPropText(QStringLiteral("AutoArrange"), QStringLiteral("1"));
    h->SetPropText(QStringLiteral("MinHeight"), QStringLiteral("40"));
    h->SetPropText(QStringLiteral("MaxHeight"), QStringLiteral("120"));
    // The document is linked by name, and the name was set after AddHolder had started play. Play
    // is started again so that BeforePlay runs with the name in place.
    Scene.SetPlaying(false);
    Scene.BeforePlay();
    Scene.SetPlaying(true);
    // Taken before the holder moves, as its bottom edge has to stay where it is.
    const float bottom = h->YPos() + float(h->Height());

    TEditorInfo request(nullptr, QRectF(0, 0, 400, 200));
    SetFormatText(*request.eiBuffers, QStringLiteral("<f0>Con gì kêu meo?<p0:0>"));
    ASSERT_NE(AddRecord(h, Packed(MakeExerRecord(3, 0, ExerRecordText(CheckText), GetData(request)))), nullptr);
    ASSERT_NE(doc->Document(), nullptr);
    EXPECT_TRUE(doc->Visible());
    EXPECT_TRUE(QString(reinterpret_cast<const QChar*>(doc->Document()->TextBuffer()), doc->Document()->TextLength())
                    .startsWith(u"Con gì kêu meo?"));
    // The text height is held between 40 and 120 and 10 is added. With a height of 40 the document
    // is 50 high, the holder starts at 30 + 50 = 80 and, with its bottom kept at 330, is 250 high.
    const int textHeight = std::clamp(int(doc->Document()->DocumentHeight()), 40, 120);
    EXPECT_EQ(doc->Height(), textHeight + 10);
    EXPECT_FLOAT_EQ(h->YPos(), doc->YPos() + float(textHeight + 10));
    EXPECT_NEAR(h->YPos() + float(h->Height()), bottom, 0.5f);
    TXQObjExercise* shown = h->Item(0) ? h->Item(0)->Exercise() : nullptr;
    ASSERT_NE(shown, nullptr);
    EXPECT_FLOAT_EQ(shown->YPos(), h->YPos()) << "the exercise follows the holder down";
    EXPECT_EQ(shown->Height(), h->Height());

    // An exercise without a request hides the document.
    ASSERT_NE(AddRecord(h, TextRecord(3, CheckText)), nullptr);
    EXPECT_FALSE(doc->Visible());
}

// ---- showing and stepping -----------------------------------------------------------------

TEST_F(HolderScene, SingleModeReplacesTheExercise)
{
    TXQObjExerHolder* h = AddHolder();
    TXQExerciseItem* a = AddRecord(h, TextRecord(2, QAText));
    TXQObjExercise* first = a->Exercise();
    // The step puts the first exercise into the scene, so that its later removal can be seen
    // there.
    Step();
    TXQExerciseItem* b = AddRecord(h, TextRecord(3, CheckText));
    // The index is still 0 and the count still 1: the second exercise has taken the place of the
    // first.
    EXPECT_EQ(Num(h, 313), 0);
    EXPECT_EQ(Num(h, 169), 1);
    EXPECT_EQ(h->CurrentExer(), b);
    Step();
    // The replaced object is removed at the step and not inside the call that replaced it.
    EXPECT_FALSE(Scene.ObjectAlive(first));
    EXPECT_TRUE(Scene.ObjectAlive(b->Exercise()));
    // An index outside the list is ignored and the current one stays.
    Write(h, 313, 5);
    EXPECT_EQ(Num(h, 313), 0) << "single mode knows index 0 only";
}

TEST_F(HolderScene, MultipleModeStepsThroughItsExercises)
{
    TXQObjExerHolder* h = AddHolder();
    Write(h, 311, 1);
    // A braced list is evaluated from left to right, so the exercises are added in the order of
    // their indexes.
    TXQExerciseItem* items[3] = {AddRecord(h, TextRecord(2, QAText)), AddRecord(h, TextRecord(3, CheckText)),
                                 AddRecord(h, TextRecord(5, MatchText))};
    Step();
    auto shown = [&] {
        QString s;
        // One digit per exercise, 1 for visible, so "010" means that only the second one is shown.
        for (TXQExerciseItem* i : items) s += i->Visible() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(Num(h, 169), 3);
    EXPECT_EQ(Num(h, 313), 2);
    EXPECT_EQ(shown(), u"001") << "the last added is shown";
    const struct {
        int Write;
        const char* Shown;
        // The values 7 and -1 lie outside 0 to 2. They change neither the index nor what is shown,
        // and writing the current index again is harmless.
        int Index;
    } steps[] = {{0, "100", 0}, {7, "100", 0}, {1, "010", 1}, {-1, "010", 1}, {1, "010", 1}, {2, "001", 2}};
    for (const auto& s : steps) {
        Write(h, 313, s.Write);
        EXPECT_EQ(Num(h, 313), s.Index) << s.Write;
        EXPECT_EQ(shown(), QString::fromLatin1(s.Shown)) << s.Write;
    }
    // The holder's visibility goes to the shown exercise only.
    h->SetVisible(false);
    EXPECT_EQ(shown(), u"000");
    h->SetVisible(true);
    EXPECT_EQ(shown(), u"001");
    h->SetSize(200, 150);
    EXPECT_EQ(items[2]->Exercise()->Width(), 200);
    EXPECT_EQ(items[0]->Exercise()->Width(), 400) << "hidden exercises keep their size";

    // The objects are noted before Clear, since the items they are reached through do not outlive
    // it.
    TXQObjExercise* objects[3] = {items[0]->Exercise(), items[1]->Exercise(), items[2]->Exercise()};
    static_cast<IXQHolderKind*>(h)->Clear();
    EXPECT_TRUE(h->IsEmpty());
    // An empty holder has the index -1, and property 330 reads 1.
    EXPECT_EQ(Num(h, 313), -1);
    EXPECT_EQ(Num(h, 330), 1);
    Step();
    for (TXQObjExercise* o : objects) EXPECT_FALSE(Scene.ObjectAlive(o));
}

TEST_F(HolderScene, AllCommandsReachEveryExercise)
{
    TXQObjExerHolder* h = AddHolder();
    Write(h, 311, 1);
    // Switched off before the arranger is added, so that its items are in order and it earns the
    // full mark untouched.
    h->SetAutoShuffle(false);
    TXQObjExercise* order = AddRecord(h, TextRecord(4, OrderText))->Exercise();
    TXQObjExercise* match = AddRecord(h, TextRecord(5, MatchText))->Exercise();
    Step();
    Write(h, 312, 0, QStringLiteral("DoneAll"));
    // The result is the average over the exercises: (1 + 0) / 2 = 0.5.
    EXPECT_FLOAT_EQ(h->ResultMark(), 0.5f) << "1 for the arranger in order, 0 for the untouched connector";
    EXPECT_EQ(order->Status(), TExerciseState::esDone);
    EXPECT_EQ(match->Status(), TExerciseState::esDone);
    // The three commands are written in different cases on purpose; all of them are understood.
    Write(h, 312, 0, QStringLiteral("REDOALL"));
    EXPECT_EQ(order->Status(), TExerciseState::esDoing);
    EXPECT_EQ(match->Status(), TExerciseState::esDoing);
    Write(h, 312, 0, QStringLiteral("answerall"));
    EXPECT_EQ(order->Status(), TExerciseState::esAnswered);
    EXPECT_EQ(match->Status(), TExerciseState::esAnswered);
    // Without "All" the command goes to the shown exercise, the connector added last. The arranger
    // keeps its answered state.
    Write(h, 312, 0, QStringLiteral("Redo"));
    EXPECT_EQ(match->Status(), TExerciseState::esDoing) << "the shown one";
    EXPECT_EQ(order->Status(), TExerciseState::esAnswered);
    Write(h, 312, 0, QStringLiteral("Done"));
    EXPECT_FLOAT_EQ(h->Mark(), 0.0f);
    // Property 312 takes commands but gives no text back on the holder.
    EXPECT_EQ(Text(h, 312), QString());

    // Nothing shown: the queries say no, the commands do nothing.
    h->Clear();
    // With no exercises the average would be a division by zero; the result has to be plain 0.
    Write(h, 312, 0, QStringLiteral("DoneAll"));
    EXPECT_FLOAT_EQ(h->ResultMark(), 0.0f);
    for (uint16_t id : {315, 316, 317, 318, 319}) EXPECT_EQ(Num(h, id), 0) << id;
    // The same empty holder answers -1 here, not the 0 of the queries above.
    EXPECT_EQ(Num(h, 165), -1);
    EXPECT_EQ(Text(h, 326), QString());
}

// ---- property text, copies and script properties --------------------------------------------

TEST_F(HolderScene, RecordsRoundTripByteForByte)
{
    TXQObjExerHolder* h = AddHolder();
    // The first round trip covers a holder with its default settings, the second one settings that
    // differ from them.
    RoundTrip(*h);
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{
             {"Multiple", "1"}, {"Document", "Đề"}, {"Template", "mau.odt"}, {"MinHeight", "55"},
             {"MaxHeight", "250"}, {"Scrollbar", "Bar"}, {"Fontname", "DejaVu Sans"}, {"Size", "18"},
             {"Angle", "12.5"}, {"Orient", "1"}, {"SkewDis", "-20"}, {"LineColor", "$00123456"},
             {"Spacing", "60"}, {"HFontsize", "9.5"}, {"HFontBold", "0"}, {"ODF", "Db"}, {"ODFField", "Bai"},
             {"RecNo", "3"}, {"HelpText", "Goi"}, {"MergeReq", "1"}, {"AutoShuffle", "0"}})
        h->SetPropText(key, value);
    std::unique_ptr<TXQObjBase> back = RoundTrip(*h);
    auto* b = dynamic_cast<TXQObjExerHolder*>(back.get());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->Multiple());
    EXPECT_EQ(b->Recno(), 3);
    EXPECT_EQ(b->Spacing(), 60);
    EXPECT_FLOAT_EQ(b->SkewDistance(), -20);

    // Bad numbers read as their defaults.
    const struct {
        const char* Key;
        uint16_t Id;
        double Expected;
    } bad[] = {{"MinHeight", 323, 40}, {"MaxHeight", 324, 300}, {"Size", 96, 10}, {"Angle", 125, 0},
               {"Orient", 213, 0},     {"SkewDis", 272, 0},     {"Spacing", 297, 80}, {"HFontsize", 300, 12},
               {"RecNo", 150, 0}};
    for (const auto& c : bad) {
        // Most of these keys were given other values above, such as 55 for MinHeight, so reading
        // 40 shows that the bad text brought the default back and did not just leave the old
        // value.
        h->SetPropText(QString::fromLatin1(c.Key), QStringLiteral("abc"));
        EXPECT_EQ(Num(h, c.Id), c.Expected) << c.Key;
    }
}

TEST_F(HolderScene, CopiesKeepSettingsButNoExercises)
{
    TXQObjExerHolder* h = AddHolder();
    Write(h, 311, 1);
    Write(h, 297, 33);
    Write(h, 274, 0, QStringLiteral("Bai"));
    // The exercise is there to show that it is not taken along: the copy is empty with index -1,
    // and the original still has its one.
    AddRecord(h, TextRecord(2, QAText));
    Step();
    TXQObjBase* copy = Scene.NewFrom(h);
    auto* c = dynamic_cast<TXQObjExerHolder*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 56);
    EXPECT_TRUE(c->Multiple());
    EXPECT_EQ(c->Spacing(), 33);
    EXPECT_EQ(c->Fieldname(), u"Bai");
    // The mark needed to unlock the answers is 4 in a new holder, and the copy has it as well.
    EXPECT_FLOAT_EQ(c->MaxMark(), 4.0f);
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_EQ(c->CurrentExerIndex(), -1);
    EXPECT_EQ(h->Count(), 1);
}

TEST_F(HolderScene, ScriptPropertiesWriteAndRead)
{
    TXQObjExerHolder* h = AddHolder();
    const struct {
        uint16_t Id;
        // The rows run in order and some lean on earlier ones: the maximum height 324 is set to
        // 200 first, so a minimum 323 of 500 is cut to 200. Negative heights become 0, a skew
        // distance stays within -89 and 89, whole-number properties round 15.6 to 16 and 66.4 to
        // 66, and property 406 is at least 1.
        double Write, Read;
    } numbers[] = {
        {93, 1, 1},       {94, 2, 1},       {96, 15.6, 16},    {98, 1, 1},      {125, 30.5, 30.5},
        {137, 255, 255},  {211, 0, 0},      {213, 1, 1},       {242, 77, 77},   {263, 88, 88},
        {269, 1, 1},      {271, 1, 1},      {272, 120, 89},    {272, -95, -89}, {280, 1, 1},
        {281, 2, 2},      {282, 3, 3},      {285, 4, 4},       {287, 0, 0},     {289, 5, 5},
        {290, 6, 6},      {291, 7, 7},      {297, 66.4, 66},   {300, 9.5, 9.5}, {301, 0, 0},
        {302, 8, 8},      {303, 9, 9},      {311, 1, 1},       {322, 1, 1},     {324, 200, 200},
        {323, 500, 200},  {323, -5, 0},     {324, -3, 0},      {405, 1, 1},     {406, 0.5, 1},
        {406, 2.5, 2.5},
    };
    for (const auto& c : numbers) {
        Write(h, c.Id, c.Write);
        // Starting from -1 makes an id that leaves the value alone stand out, since no row expects
        // -1.
        double v = -1;
        EXPECT_EQ(ReadNum(h, c.Id, v), TXQObjBase::vkNumber) << c.Id;
        EXPECT_DOUBLE_EQ(v, c.Read) << c.Id;
    }
    const struct {
        uint16_t Id;
        const char* Value;
    } texts[] = {{92, "DejaVu Serif"}, {240, "Thanh"}, {270, "mau.odt"}, {273, "Db"}, {274, "Bai"},
                 {299, "Sans"},        {310, "Đề"},    {328, "Goi"}};
    for (const auto& c : texts) {
        Write(h, c.Id, 0, QString::fromUtf8(c.Value));
        EXPECT_EQ(Text(h, c.Id), QString::fromUtf8(c.Value)) << c.Id;
    }
    // Read-only ids are not written.
    Write(h, 314, 9);
    Write(h, 169, 9);
    EXPECT_EQ(Num(h, 314), 0);
    EXPECT_EQ(Num(h, 169), 0);
}

TEST_F(HolderScene, RecordNumberClearsOnlyOnChange)
{
    TXQObjExerHolder* h = AddHolder();
    AddRecord(h, TextRecord(2, QAText));
    // The number is 0 already, so this is no change and the exercise stays.
    Write(h, 150, 0);
    EXPECT_EQ(h->Count(), 1) << "the current number reloads nothing";
    // A new number means another record, so the exercises of the old one are dropped at once.
    Write(h, 150, 4);
    EXPECT_TRUE(h->IsEmpty());
    EXPECT_EQ(Num(h, 150), 4);
}

TEST_F(HolderScene, CustomMacrosByIndex)
{
    TXQObjExerHolder* h = AddHolder();
    EXPECT_EQ(h->GetCustomMacroCount(), 5);
    const char* names[] = {"OnChanged", "OnButonClicked", "OnButtonAttached", "OnQuestion", "OnCreateFont"};
    // Macro indexes start at 1, so 0 is refused below and 6, one past the last, has an empty name.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(h->GetCustomMacroName(i), QString::fromLatin1(names[i - 1])) << i;
    EXPECT_EQ(h->GetCustomMacroPrototype(2), u"OnButtonClicked ($Text)");
    EXPECT_EQ(h->GetCustomMacroPrototype(5), u"OnCreateFont($Name, $Size, $Color)");
    EXPECT_TRUE(h->GetCustomMacroName(6).isEmpty());
    std::unique_ptr<TMacroList> none;
    EXPECT_FALSE(h->SetCustomMacro(0, none));

    // An exercise that changes runs OnChanged.
    std::unique_ptr<TMacroList> changed;
    // Hiding the holder is an effect the test can see, which tells that the macro ran.
    Macro(changed, "Hide Holder");
    AnalyzeMacroList(&Scene, h, changed.get());
    ASSERT_TRUE(h->SetCustomMacro(1, changed));
    TXQObjExercise* ex = AddRecord(h, TextRecord(2, QAText))->Exercise();
    ASSERT_TRUE(ex->OnChanged);
    // The holder has put its own handler on the exercise it built; calling it directly stands for
    // a change made by the child.
    ex->OnChanged(ex);
    EXPECT_FALSE(h->Visible());
}

// Picture matchers and question sets built by the holder report their buttons and questions
// through its custom macros 2 to 4, with their variables.
TEST_F(HolderScene, ButtonAndQuestionEventsRunTheirMacros)
{
    TXQObjExerHolder* h = AddHolder();
    std::unique_ptr<TMacroList> click, attached, question;
    // The condition makes the macro act on one word only, which shows that $Text carries the word
    // that was clicked.
    Macro(click, "If $Text = \"mèo\"\nHide Holder\nEndIf");
    Macro(attached, "Hide Holder");
    // Both conditions must hold before the holder hides, so the index and the current answer have
    // to arrive together.
    Macro(question, "If $Index = 3\nIf $CurAnswer = \"cat\"\nHide Holder\nEndIf\nEndIf");
    ASSERT_TRUE(h->SetCustomMacro(2, click));
    ASSERT_TRUE(h->SetCustomMacro(3, attached));
    ASSERT_TRUE(h->SetCustomMacro(4, question));
    // Play binds the macros with their prototypes' variables.
    Scene.SetPlaying(false);
    Scene.BeforePlay();
    Scene.SetPlaying(true);

    auto* matcher = dynamic_cast<TXQObjPicMatcher*>(AddRecord(h, Packed(MakeExerRecord(10, 0, PicMatchBuffer())))->Exercise());
    ASSERT_NE(matcher, nullptr);
    EXPECT_FALSE(matcher->ShowText());
    ASSERT_TRUE(h->Visible());
    // The wrong word runs the macro too, but leaves the holder visible; the right one then hides
    // it.
    matcher->OnButtonClick(matcher, QStringLiteral("chó"));
    EXPECT_TRUE(h->Visible());
    matcher->OnButtonClick(matcher, QStringLiteral("mèo"));
    EXPECT_FALSE(h->Visible());
    h->SetVisible(true);
    matcher->OnAttached(matcher);
    EXPECT_FALSE(h->Visible());

    // Shown again before each part, or a holder still hidden from the last macro would make the
    // next check pass by itself.
    h->SetVisible(true);
    auto* questions = dynamic_cast<TXQObjQuestioner*>(AddRecord(h, Packed(MakeExerRecord(9, 0, QuestionBuffer())))->Exercise());
    ASSERT_NE(questions, nullptr);
    TExerQuestionItem q;
    q.ItemIndex = 3;
    // With index 3 and "dog" only the outer condition holds. Changing nothing but the answer to
    // "cat" then hides the holder.
    q.CurrentAnswer = QStringLiteral("dog");
    questions->OnQuestionClick()(questions, &q);
    EXPECT_TRUE(h->Visible());
    q.CurrentAnswer = QStringLiteral("cat");
    questions->OnQuestionClick()(questions, &q);
    EXPECT_FALSE(h->Visible());
}

TEST_F(HolderScene, AddExerciseFromAScript)
{
    TXQObjExerHolder* h = AddHolder();
    // The object manager takes the record and gives back a number, which is how a script can name
    // a block of bytes.
    const int data = Scene.ObjectManager()->Add(std::make_unique<TXQData>(TextRecord(3, CheckText)));
    const QByteArray run = QStringLiteral("AppVar $r Number\n$r := ADDEXERCISE(Holder, %1, 'Giúp')").arg(data).toUtf8();
    RunSceneMacro(Scene, run.constData());
    ASSERT_EQ(h->Count(), 1);
    EXPECT_EQ(h->CurrentExer()->Style, 3);
    EXPECT_EQ(Text(h, 320), u"Giúp");
    EXPECT_EQ(Scene.ObjectManager()->GetData(data), nullptr) << "the formula frees the handle";
    // The handle was freed by the script, so using it again finds no record, and a negative number
    // never was a handle. Both add nothing.
    EXPECT_EQ(h->AddExerciseFromID(data, QString()), nullptr);
    EXPECT_EQ(h->AddExerciseFromID(-3, QString()), nullptr);
}

// The exercises share the holder's scroll bar, which each one shows and hides with itself. A bar
// whose OnHide macro loads another record empties the holder while it steps to another exercise:
// the step ends there, and the holder fills and steps again afterwards.
TEST_F(HolderScene, ABarMacroThatLoadsAnotherRecordWhileTheHolderSteps)
{
    auto* bar = Add<TXQObjScrollbar>(430, 30, 16, 300);
    bar->SetObjName("Bar");
    TXQObjExerHolder* h = AddHolder();
    Write(h, 311, 1);
    h->SetScrollbarName(QStringLiteral("Bar"));
    AddRecord(h, TextRecord(2, QAText));
    AddRecord(h, TextRecord(3, CheckText));
    AddRecord(h, TextRecord(5, MatchText));
    Step();
    ASSERT_EQ(Num(h, 169), 3);
    ASSERT_EQ(Num(h, 313), 2);
    // Changing the record number empties the holder, so this macro pulls the list away while the
    // holder is still working on it.
    bar->macroOnHide = ParseMacroText(QStringLiteral("Holder.Recno := Holder.Recno + 1"));
    ASSERT_TRUE(bar->macroOnHide);
    AnalyzeMacroList(&Scene, bar, bar->macroOnHide.get());

    // The bar must be visible first: OnHide runs when it goes from shown to hidden.
    bar->SetVisible(true);
    // Stepping to index 0 hides the shown exercise, which hides the bar, which runs the macro and
    // clears the list. The holder must notice that and not go on to show an exercise that no
    // longer exists.
    Write(h, 313, 0);
    EXPECT_TRUE(h->IsEmpty());
    EXPECT_EQ(Num(h, 313), -1);
    EXPECT_EQ(h->CurrentExer(), nullptr);
    Step(2);

    // Filled again (the bar's macro put aside meanwhile, as adding hides the shown exercise),
    // then hidden with the macro back.
    std::unique_ptr<TMacroList> macro = std::move(bar->macroOnHide);
    AddRecord(h, TextRecord(2, QAText));
    AddRecord(h, TextRecord(3, CheckText));
    Step();
    ASSERT_EQ(Num(h, 169), 2);
    bar->macroOnHide = std::move(macro);
    bar->SetVisible(true);
    // The same thing happens when the holder itself is hidden. Showing it again must then cope
    // with having no exercise.
    h->SetVisible(false);
    EXPECT_TRUE(h->IsEmpty());
    h->SetVisible(true);
    Step();
    EXPECT_EQ(Scene.ObjectCount(), 2) << "the bar and the holder are left";
}

// Answering or redoing every exercise lays each one out, which shows or hides the shared scroll
// bar; a bar macro that adds an exercise makes the list grow while the command walks it: the
// command goes on over the list as it is now, the added exercise included.
TEST_F(HolderScene, ABarMacroThatAddsAnExerciseWhileEveryExerciseIsAnswered)
{
    auto* bar = Add<TXQObjScrollbar>(430, 30, 16, 300);
    bar->SetObjName("Bar");
    TXQObjExerHolder* h = AddHolder();
    Write(h, 311, 1);
    h->SetScrollbarName(QStringLiteral("Bar"));
    for (int i = 0; i < 4; ++i) AddRecord(h, TextRecord(4, OrderText));
    Step();
    ASSERT_EQ(Num(h, 169), 4);
    for (const char* command : {"AnswerAll", "RedoAll", "AnswerAll"}) {
        SCOPED_TRACE(command);
        // Each command adds one exercise, so the expected count is taken anew every time.
        const int before = int(Num(h, 169));
        // Running the formula frees its handle, so each command needs a new one and a macro that
        // names it.
        const int data = Scene.ObjectManager()->Add(std::make_unique<TXQData>(TextRecord(4, OrderText)));
        bar->macroOnHide =
            ParseMacroText(QStringLiteral("AppVar $r Number\n$r := ADDEXERCISE(Holder, %1, 'x')").arg(data));
        ASSERT_TRUE(bar->macroOnHide);
        AnalyzeMacroList(&Scene, bar, bar->macroOnHide.get());
        bar->SetVisible(true);
        // The exercises are laid out one after the other. The first that hides the bar sets off
        // the macro, and the list grows in the middle of the walk, so neither its length nor a
        // place in it may be kept from before.
        Write(h, 312, 0, QString::fromLatin1(command));
        Step();
        EXPECT_EQ(Num(h, 169), before + 1) << "the bar hid once, and its macro added one exercise";
        EXPECT_EQ(Scene.ObjectManager()->GetData(data), nullptr);
    }
    // Four exercises at the start and one from each of the three commands make 7.
    ASSERT_EQ(Num(h, 169), 7);
    for (int i = 0; i < 7; ++i) {
        TXQObjExercise* ex = h->Item(i) ? h->Item(i)->Exercise() : nullptr;
        ASSERT_NE(ex, nullptr) << i;
        // The last one joined during the final AnswerAll, so it reads as answered only if that
        // command went on to the new end of the list.
        EXPECT_EQ(Text(ex, 312), QStringLiteral("Answered")) << i << ": the one the last command added too";
    }
}

} // namespace
} // namespace pimoli::test
