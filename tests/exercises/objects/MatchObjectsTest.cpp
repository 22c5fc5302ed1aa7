// The multi-checker (type 52) and connector (type 53) scene objects: records, copies, property
// text and script properties, marking and connecting through the scene's pointer input, wheel.
#include "../../objects/motion/MotionTestUtil.h"
#include "ExerciseScene.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/MultiCheckerObj.h"

#include <gtest/gtest.h>
#include <limits>

namespace pimoli::test {
namespace {

// The first line holds the column titles, parted by tabs. Each later line has one digit per answer
// column before the backslash and then the statement, so "10" puts its 1 under the first answer
// column and "01" under the second. The tests count two rows from it.
const QString TableText = "Câu\tĐúng\tSai\r\n10\\Trời màu xanh.\r\n01\\Cá biết bay.";
// The lines up to the backslash are left rows and the lines after it are right rows. The numbers
// behind the backslash give each left row its partner, counted from one: "2,1" pairs the first
// left row with the second right row, which the model reports as index 1.
const QString MatchText = "Con mèo\r\nCon chó\\2,1\r\nkêu gâu gâu\r\nkêu meo meo";

// Returns the last Count ids of the object's own property list in list order, so a test can check
// both which properties a class adds at the end and their sequence.
template <class T> std::vector<int> PropTail(T& Obj, size_t Count)
{
    std::vector<int> ids;
    for (const auto& item : OwnProps(Obj)) ids.push_back(item.Id);
    EXPECT_GE(ids.size(), Count);
    // EXPECT_GE lets the function go on after a failure, so the min keeps the start iterator
    // inside a list shorter than Count.
    return std::vector<int>(ids.end() - ptrdiff_t(std::min(Count, ids.size())), ids.end());
}

// ---- multi-checker ------------------------------------------------------------------------------

// Header font sizes that a script gives past every font (an infinite single among them): the
// table is laid out and drawn, and the ordinary size afterwards draws the same picture as before.
TEST_F(ChoiceScene, MultiCheckerHeaderFontSizesPastTheRange)
{
    constexpr uint16_t pnHeaderFontSize = 300;
    auto* e = Add<TXQObjMultiChecker>(10, 10, 400, 200);
    e->SetDataText(TableText);
    // The size is set through the same script property that restores it later, so both pictures
    // come from the same path.
    e->SetValue(pnHeaderFontSize, 13.5, QString(), nullptr);
    Play();
    Step();
    const QImage plain = Render();
    // As a float, 1e300 has no finite value and 2147483647.0 rounds up to 2147483648, while 3e9 is
    // beyond a signed 32-bit int. The values therefore reach different limits of the conversions a
    // font size may go through.
    for (const double size : {1e300, std::numeric_limits<double>::infinity(), 2147483647.0, 3e9}) {
        SCOPED_TRACE(size);
        e->SetValue(pnHeaderFontSize, size, QString(), nullptr);
        Step();
        // The picture itself is not compared here; layout and drawing only have to finish with the
        // extreme size in place.
        Render();
        e->SetValue(pnHeaderFontSize, 13.5, QString(), nullptr);
        Step();
        EXPECT_EQ(Render(), plain);
    }
}

// Sets values that differ from each other, writes the object to a record and reads it back. The
// colours use a different number in each byte, so a swapped field or byte order would show.
TEST_F(ChoiceScene, MultiCheckerRecordKeepsTextModeAndHeader)
{
    auto* e = Add<TXQObjMultiChecker>(10, 10, 400, 200);
    TExerMultiCheckModel* m = e->MultiCheckModel();
    // The mode goes in before the text because rows take their style when the text is read. The
    // reading side needs the same order, which the row style check below covers.
    e->SetCheckMode(0);
    m->SetItemDistance(6);
    m->SetDisplayLine(false);
    m->SetLineColor(0x00010203);
    m->SetNumberColor(0x00040506);
    m->SetHighlightColor(0x00070809);
    m->SetHeaderColor(0x000A0B0C);
    m->SetHeaderTextColor(0x000D0E0F);
    e->SetHeaderFontName("Liberation Serif");
    e->SetHeaderFontSize(13.5f);
    e->SetHeaderFontBold(false);
    e->SetDataText(TableText);
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjMultiChecker*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 52);
    EXPECT_EQ(r->DataText(), TableText);
    const TExerMultiCheckModel* rm = r->MultiCheckModel();
    ASSERT_EQ(rm->Count(), 2);
    EXPECT_EQ(r->CheckMode(), 0);
    EXPECT_EQ(rm->GetItem(0)->Style, TExerciseMultiCheckStyle::mcChecks) << "rows read with the saved mode";
    EXPECT_EQ(rm->ItemDistance(), 6);
    EXPECT_FALSE(rm->DisplayLine());
    EXPECT_EQ(rm->LineColor(), 0x00010203u);
    EXPECT_EQ(rm->NumberColor(), 0x00040506u);
    EXPECT_EQ(rm->HighlightColor(), 0x00070809u);
    EXPECT_EQ(rm->HeaderColor(), 0x000A0B0Cu);
    EXPECT_EQ(rm->HeaderTextColor(), 0x000D0E0Fu);
    EXPECT_EQ(r->HeaderFontName(), "Liberation Serif");
    EXPECT_FLOAT_EQ(r->HeaderFontSize(), 13.5f);
    EXPECT_FALSE(r->HeaderFontBold());
    EXPECT_EQ(RecordOf(*e).count('\x1b'), 2) << "each line break one escape character";

    // Saving, loading and saving again must give identical bytes, which also covers fields that
    // have no getter check above.
    const QByteArray bytes = SceneBytes(Scene);
    TXQScene other;
    ASSERT_TRUE(LoadScene(other, bytes));
    EXPECT_EQ(SceneBytes(other), bytes);

    // The default mode reads back with one chosen column per statement.
    TXQObjMultiChecker plain;
    plain.SetDataText(TableText);
    std::unique_ptr<TXQObjBase> back2 = ReadRecord(Scene, RecordOf(plain));
    auto* p = dynamic_cast<TXQObjMultiChecker*>(back2.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->CheckMode(), 1);
    EXPECT_EQ(p->MultiCheckModel()->GetItem(1)->Style, TExerciseMultiCheckStyle::mcOptions);
}

TEST_F(ChoiceScene, MultiCheckerCopyTakesSettingsButNoRows)
{
    auto* e = Add<TXQObjMultiChecker>(0, 0, 400, 200);
    e->SetCheckMode(2);
    e->MultiCheckModel()->SetItemDistance(9);
    e->MultiCheckModel()->SetHeaderColor(0x00112233);
    e->SetHeaderFontSize(15);
    // The source gets rows before it is copied, so the empty row list and empty text of the copy
    // show that they were left out on purpose.
    e->SetDataText(TableText);
    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(e);
    auto* c = dynamic_cast<TXQObjMultiChecker*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 52);
    EXPECT_EQ(c->MultiCheckModel()->Count(), 0);
    EXPECT_TRUE(c->DataText().isEmpty());
    EXPECT_EQ(c->CheckMode(), 2);
    EXPECT_EQ(c->MultiCheckModel()->Style(), TExerciseMultiCheckStyle::mcThreeStates);
    EXPECT_EQ(c->MultiCheckModel()->ItemDistance(), 9);
    EXPECT_EQ(c->MultiCheckModel()->HeaderColor(), 0x00112233u);
    EXPECT_FLOAT_EQ(c->HeaderFontSize(), 15);
}

TEST_F(ChoiceScene, MultiCheckerTapsMarkOnReleaseAndDragsDoNot)
{
    auto* e = Add<TXQObjMultiChecker>(20, 30, 400, 200);
    e->SetDataText(TableText);
    // The macro would raise an event if a click ran it, so the empty event list further down is
    // real evidence.
    Macro(e->macroOnClick, "RaiseEvent THIS 1, 0");
    int changes = 0;
    e->OnChanged = [&](TObject*) { ++changes; };
    Play();
    const TExerMultiCheckModel* m = e->MultiCheckModel();
    // The addresses are compared, so the model must point at the fixture's own images and not at
    // copies of them.
    EXPECT_EQ(m->BitmapQA(), &QAMark);
    EXPECT_EQ(m->BitmapCheck(), &CheckMark);
    // Gives the scene position of the middle of an answer cell: past the sentence column, then
    // whole columns plus half a column, with the object's position (20, 30) added. It reads the
    // model on each call and so follows a new layout.
    auto cell = [&](int Row, int Column) {
        return QPointF(m->SentenceWidth() + Column * m->ColumnWidth() + m->ColumnWidth() / 2.0,
                       m->GetItem(Row)->Region.center().y())
            + QPointF(20, 30);
    };
    const QPointF c = cell(0, 1);
    Scene.MouseDown(float(c.x()), float(c.y()));
    EXPECT_EQ(m->GetItem(0)->Status[1], 0) << "nothing on the press";
    // Passing gesture info with the release makes it count as the end of a drag, and this object
    // ignores such a release.
    TMouseGestureInfo drag;
    Scene.MouseUp(float(c.x()), float(c.y()), &drag);
    EXPECT_EQ(m->GetItem(0)->Status[1], 0) << "nothing on a drag";
    Tap(c);
    // A chosen cell has status 1 and the other column of its row gets 2; 0 means the row has not
    // been answered.
    EXPECT_EQ(m->GetItem(0)->Status[0], 2);
    EXPECT_EQ(m->GetItem(0)->Status[1], 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(TakeEvents().empty()) << "taps do not run OnClick";
    const QImage shot = Render();
    EXPECT_TRUE(PixelIs(shot, int(c.x()), int(c.y()), Green)) << "the chosen frame";

    // CheckMode alone redraws with the check image while taps still choose one column.
    e->SetValue(286, 0.4, QString(), nullptr);
    EXPECT_EQ(m->Style(), TExerciseMultiCheckStyle::mcChecks);
    Tap(cell(1, 0));
    EXPECT_EQ(m->GetItem(1)->Status[0], 1);
    EXPECT_EQ(m->GetItem(1)->Status[1], 2);
    const QImage ticks = Render();
    EXPECT_TRUE(PixelIs(ticks, int(cell(1, 1).x()), int(cell(1, 1).y()), Blue)) << "frame 2 of the check image";
    // CheckMode 2 and a new text: cells toggle on their own.
    e->SetValue(286, 2, QString(), nullptr);
    // Giving the text again rebuilds the rows, which is what makes them pick up mode 2 and clears
    // the earlier answers.
    e->SetValue(267, 0, TableText, nullptr);
    Step();
    Tap(cell(1, 0));
    Tap(cell(1, 1));
    EXPECT_EQ(m->GetItem(1)->Status[0], 1);
    EXPECT_EQ(m->GetItem(1)->Status[1], 1);
    // A second tap on the same cell moves it from 1 to 2, so a cell goes from 0 to 1 to 2.
    Tap(cell(1, 0));
    EXPECT_EQ(m->GetItem(1)->Status[0], 2);
}

TEST_F(ChoiceScene, MultiCheckerWheelScriptPropertiesAndKeys)
{
    // Ten rows in a height of 80 overflow the object, which gives the wheel something to scroll.
    auto* e = Add<TXQObjMultiChecker>(0, 0, 300, 80);
    QString text = "Câu\tA";
    for (int i = 0; i < 10; ++i) text += QStringLiteral("\n1\\Câu %1").arg(i);
    e->SetDataText(text);
    Play();
    // The range must exceed one wheel step of 16, or the step would be cut short and the next
    // checks would mean nothing.
    ASSERT_GT(e->MaxScrolling(), 16);
    EXPECT_TRUE(e->MouseWheel(-1, 10, 10));
    EXPECT_EQ(e->Origin().y(), 16);
    // A delta of zero counts as scrolling up, so it takes back the step just made.
    EXPECT_TRUE(e->MouseWheel(0, 10, 10));
    EXPECT_EQ(e->Origin().y(), 0);
    // The point lies below the object's height of 80, so the wheel is not taken.
    EXPECT_FALSE(e->MouseWheel(-1, 10, 500));
    e->VScroll(5);
    EXPECT_EQ(e->Origin().y(), 5);

    // make returns a plain pointer, so this vector owns the objects and keeps them alive while the
    // values are checked.
    std::vector<std::unique_ptr<TXQObjMultiChecker>> made;
    auto make = [&]() -> TXQObjBase* { return made.emplace_back(std::make_unique<TXQObjMultiChecker>()).get(); };
    // Each entry is a property id, the value set and the value read back. Fractions round (7.4 to
    // 7, 4.6 to 5), flags turn any tried non-zero value into 1, and mode 258, which is 0x102,
    // keeps only its low byte 2.
    ExpectValues(make, {{242, 99, 99}, {245, 7.4, 7}, {246, 0, 0}, {246, 3, 1}, {263, 5, 5}, {286, 2, 2},
                        {286, 258, 2}, {297, 4.6, 5}, {300, 13.5, 13.5}, {301, 0, 0}, {301, 2, 1},
                        {302, 0x123, 0x123}, {303, 0x456, 0x456}});
    TXQObjMultiChecker c;
    c.SetValue(267, 0, TableText, nullptr);
    EXPECT_EQ(ReadText(&c, 267), TableText);
    EXPECT_EQ(c.MultiCheckModel()->Count(), 2);
    c.SetValue(299, 0, "DejaVu Sans", nullptr);
    EXPECT_EQ(ReadText(&c, 299), "DejaVu Sans");
    EXPECT_EQ(PropTail(c, 12), (std::vector<int>{267, 286, 245, 263, 246, 242, 297, 299, 300, 301, 302, 303}));

    // Bold alone: italic and underline go.
    QFont f = c.MultiCheckModel()->HeaderFont();
    f.setItalic(true);
    f.setUnderline(true);
    c.MultiCheckModel()->SetHeaderFont(f);
    c.SetValue(301, 1, QString(), nullptr);
    EXPECT_TRUE(c.MultiCheckModel()->HeaderFont().bold());
    EXPECT_FALSE(c.MultiCheckModel()->HeaderFont().italic());
    EXPECT_FALSE(c.MultiCheckModel()->HeaderFont().underline());

    // Each entry is a key, its text and the line written afterwards. Unreadable numbers give 0 for
    // the mode and spacing but 12.00 for the font size. Keys are case sensitive: "checkmode" is
    // ignored and the default 1 stays.
    ExpectKeyLines<TXQObjMultiChecker>({{"CheckMode", "x", "CheckMode:0"}, {"CheckMode", "2", "CheckMode:2"},
                                        {"Spacing", "x", "Spacing:0"}, {"ShowLines", "0", "ShowLines:0"},
                                        {"HFontsize", "x", "HFontsize:12.00"}, {"HFontBold", "0", "HFontBold:0"},
                                        {"HFont", "Arial", "HFont:Arial"}, {"checkmode", "2", "CheckMode:1"}});
}

// ---- connector ----------------------------------------------------------------------------------

TEST_F(ChoiceScene, ConnectorRecordKeepsTextAndSettings)
{
    auto* e = Add<TXQObjConnector>(10, 10, 400, 200);
    TExerciseMatcherModel* m = e->MatcherModel();
    m->SetHighlightColor(0x00010203);
    m->SetLineColor(0x00040506);
    m->SetAutoShuffle(true);
    m->SetBetweenSpace(60);
    e->SetFixedLeftWidth(150);
    e->SetFixedRightWidth(120);
    e->SetDataText(MatchText);
    // The literal is split after each \x1b because the C of "Con" is a hex digit and would
    // otherwise be read as part of the escape.
    EXPECT_TRUE(e->GetPropText().contains(QStringLiteral("\rText:Con mèo\x1b" "Con chó\\2,1\x1b" "kêu gâu gâu\x1b")))
        << "one escape character for each CR LF";
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjConnector*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 53);
    EXPECT_EQ(r->DataText(), MatchText);
    const TExerciseMatcherModel* rm = r->MatcherModel();
    ASSERT_EQ(rm->LeftCount(), 2);
    EXPECT_EQ(rm->LeftItem(0)->Sentence, "Con mèo");
    EXPECT_EQ(rm->LeftItem(0)->Correct(), 1);
    EXPECT_EQ(rm->RightCount(), 2);
    EXPECT_EQ(rm->HighlightColor(), 0x00010203u);
    EXPECT_EQ(rm->LineColor(), 0x00040506u);
    EXPECT_TRUE(rm->AutoShuffle());
    EXPECT_EQ(rm->BetweenSpace(), 60);
    EXPECT_EQ(rm->FixLeftWidth(), 150);
    EXPECT_EQ(rm->FixRightWidth(), 120);

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene other;
    ASSERT_TRUE(LoadScene(other, bytes));
    EXPECT_EQ(SceneBytes(other), bytes);

    // Unlike the multi-checker, this copy does not take over the spacing: the source has 60 and
    // the copy shows the default 80.
    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(e);
    auto* c = dynamic_cast<TXQObjConnector*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 53);
    EXPECT_EQ(c->MatcherModel()->LeftCount(), 0) << "a copy has an empty matcher";
    EXPECT_EQ(c->MatcherModel()->BetweenSpace(), 80);
}

TEST_F(ChoiceScene, ConnectorDragsConnectThroughTheScene)
{
    auto* e = Add<TXQObjConnector>(20, 30, 400, 200);
    e->SetDataText(MatchText);
    int changes = 0;
    e->OnChanged = [&](TObject*) { ++changes; };
    Play();
    Step();
    const TExerciseMatcherModel* m = e->MatcherModel();
    ASSERT_EQ(m->ButtonBitmap(), &ConnectMark);
    // Button regions are relative to the object while pointer input uses scene coordinates, so the
    // object's position is added here and taken off again when DragEnd is checked.
    const QPointF at(20, 30);
    const QPointF from = m->LeftItem(0)->ButtonRgn.center() + at;
    const QPointF to = m->RightItem(1)->ButtonRgn.center() + at;
    EXPECT_TRUE(e->MouseMove(float(from.x()), float(from.y()))) << "over a left button";
    // This point is only 5 from the object's left edge, at the same height but off the button.
    EXPECT_FALSE(e->MouseMove(25, float(from.y())));
    Scene.MouseDown(float(from.x()), float(from.y()));
    EXPECT_TRUE(m->Dragging());
    Scene.MouseMove(float(to.x()), float(to.y()));
    EXPECT_EQ(m->DragEnd(), to - at);
    // The release carries gesture info as in the multi-checker test, but here a drag is exactly
    // what makes the connection.
    TMouseGestureInfo info;
    Scene.MouseUp(float(to.x()), float(to.y()), &info);
    EXPECT_FALSE(m->Dragging());
    EXPECT_EQ(m->LeftItem(0)->CurrentConnect, 1);
    EXPECT_EQ(changes, 1);
    // The content picture shows the connected button (frame 1, green).
    EXPECT_TRUE(PixelIs(Render(), int(from.x()), int(from.y()), Green));

    // The command is accepted in lower case with a trailing space and reads back as "Done". One of
    // the two left rows is connected, and correctly, so the mark is 0.5.
    e->SetValue(312, 0, "done ", nullptr);
    EXPECT_FLOAT_EQ(e->ResultMark(), 0.5f);
    EXPECT_EQ(ReadText(e, 312), "Done");
    // "Redo" drops the connections, and -1 stands for a row without one.
    e->SetValue(312, 0, "Redo", nullptr);
    EXPECT_EQ(m->LeftItem(0)->CurrentConnect, -1);
}

TEST_F(ChoiceScene, ConnectorWheelScriptPropertiesAndKeys)
{
    auto* e = Add<TXQObjConnector>(0, 0, 400, 80);
    QString text;
    for (int i = 0; i < 10; ++i) text += QStringLiteral("Hàng %1\n").arg(i);
    e->SetDataText(text + "\\1\nx");
    Play();
    // One wheel step is 8 here, so the range has to be larger for the step to be seen in full.
    ASSERT_GT(e->MaxScrolling(), 8);
    EXPECT_TRUE(e->MouseWheel(-120, 10, 10));
    EXPECT_EQ(e->Origin().y(), 8);
    EXPECT_TRUE(e->MouseWheel(0, 10, 10));
    EXPECT_EQ(e->Origin().y(), 0);
    EXPECT_FALSE(e->MouseWheel(-120, 10, 500));
    e->VScroll(12);
    EXPECT_EQ(e->Origin().y(), 12);

    e->AddLeftItem("thêm", 0);
    EXPECT_EQ(ReadText(e, 267), text + "\\1\nx") << "rows added by hand leave the authoring text";
    // Without a backslash there is no split into left and right, so no left rows come out, yet the
    // text is kept as it was given.
    e->SetValue(267, 0, "không có gạch", nullptr);
    EXPECT_EQ(e->MatcherModel()->LeftCount(), 0);
    EXPECT_EQ(ReadText(e, 267), "không có gạch");

    std::vector<std::unique_ptr<TXQObjConnector>> made;
    auto make = [&]() -> TXQObjBase* { return made.emplace_back(std::make_unique<TXQObjConnector>()).get(); };
    // Fixed widths have a floor: 50 is raised to 80, a negative value becomes 0, and 120 passes
    // unchanged.
    ExpectValues(make, {{242, 99.6, 100}, {263, 5, 5}, {287, 3, 1}, {287, 0, 0}, {297, 40, 40}, {308, 50, 80},
                        {308, -3, 0}, {309, 120, 120}});
    TXQObjConnector c;
    EXPECT_EQ(PropTail(c, 7), (std::vector<int>{267, 242, 263, 287, 297, 308, 309}));
    // Unreadable text is handled per key: Spacing falls back to 80, FixLeft becomes 0 and
    // AutoShuffle becomes 1. The lower-case "spacing" is ignored, so the default stays.
    ExpectKeyLines<TXQObjConnector>({{"Spacing", "abc", "Spacing:80"}, {"Spacing", "30", "Spacing:30"},
                                     {"FixLeft", "50", "FixLeft:80"}, {"FixLeft", "x", "FixLeft:0"},
                                     {"FixRight", "200", "FixRight:200"}, {"AutoShuffle", "0", "AutoShuffle:0"},
                                     {"AutoShuffle", "x", "AutoShuffle:1"}, {"spacing", "9", "Spacing:80"}});
}

// ---- both -----------------------------------------------------------------------------------------

TEST_F(ChoiceScene, OwnerMeasuringAndDrawingSeeTheObject)
{
    auto* table = Add<TXQObjMultiChecker>(0, 0, 400, 200);
    auto* connector = Add<TXQObjConnector>(0, 250, 400, 200);
    std::vector<TObject*> measured, drawn;
    // Notes who asked and forces a text height of 50, more than the model's own measuring gives
    // for these short texts.
    auto measure = [&](TObject* Sender, QRectF&, const QString&, float& AHeight) {
        measured.push_back(Sender);
        AHeight = 50;
    };
    auto draw = [&](TObject* Sender, TDibCanvas&, QRectF&, const QString&, float&) { drawn.push_back(Sender); };
    // The handlers have to be in place before the text is set, because rows are measured while the
    // text is read; the heights are checked before Play.
    table->SetOnMeasureItem(measure);
    table->SetOnDrawItem(draw);
    connector->SetOnMeasureItem(measure);
    connector->SetOnDrawItem(draw);
    table->SetDataText(TableText);
    connector->SetDataText(MatchText);
    EXPECT_EQ(table->MultiCheckModel()->GetItem(0)->TextHeight, 50);
    EXPECT_EQ(connector->MatcherModel()->LeftItem(0)->TextHeight, 50);
    // The row is 4 higher than its text: 50 + 4 = 54.
    EXPECT_EQ(connector->MatcherModel()->LeftItem(0)->Height, 54);
    ASSERT_FALSE(measured.empty());
    // The sender has to be the scene object that owns the model, so a handler shared by several
    // objects can tell them apart.
    for (TObject* s : measured) EXPECT_TRUE(s == table || s == connector);
    Play();
    ASSERT_FALSE(drawn.empty());
    for (TObject* s : drawn) EXPECT_TRUE(s == table || s == connector);
    // The loop above would pass if only one object had drawn, so each is looked up by itself.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), table), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), connector), drawn.end());

    // An empty handler hands measuring back to the model. The same text is then set again because
    // the stored heights change only when the rows are rebuilt.
    table->SetOnMeasureItem({});
    connector->SetOnMeasureItem({});
    table->SetDataText(TableText);
    connector->SetDataText(MatchText);
    EXPECT_LT(table->MultiCheckModel()->GetItem(0)->TextHeight, 50) << "measured by the model again";
    EXPECT_LT(connector->MatcherModel()->LeftItem(0)->TextHeight, 50);
}

} // namespace
} // namespace pimoli::test
