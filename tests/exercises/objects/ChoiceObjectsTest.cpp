// The multiple-choice (type 50) and checker (type 51) scene objects: records, copies, property
// text and script properties, picking and marking through the scene's pointer input, wheel and keys.
#include "ExerciseSceneFixture.h"
#include "../../objects/motion/MotionTestUtil.h"
#include "../../objects/motion/SpriteFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "ExerciseScene.h"
#include "scene/Viewer.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// Each question is written as text, backslash, number of the right answer, backslash, answers one
// per line, backslash. The number is kept as written, so the first question's 2 comes back as
// Correct == 2, while CurrentSelect and the Answers list count from 0.
const QString QAText = "Con gì kêu meo?\\2\\con chó\r\ncon mèo\\\r\nQuả gì màu đỏ?\\1\\quả táo\r\nquả chuối\\";
// One sentence per line, with its mark before the backslash: 1, 0, 1.
const QString CheckText = "1\\Trời màu xanh.\r\n0\\Cá biết bay.\r\n1\\Mèo kêu meo meo.";

// ---- multiple choice ----------------------------------------------------------------------------

TEST_F(ChoiceScene, QARecordKeepsTextAndSettings)
{
    // Every setting gets a value of its own, so a record that swaps two fields or drops one shows
    // up in the getters below.
    auto* e = Add<TXQObjExerQA>(10, 10, 300, 200);
    e->QAModel()->SetIndent(70);
    e->QAModel()->SetNumberWidth(30);
    e->QAModel()->SetNumberColor(0x00112233);
    e->QAModel()->SetLineColor(0x00445566);
    e->QAModel()->SetStartNumber(3);
    e->QAModel()->SetAlwaysShowNumber(true);
    e->QAModel()->SetUseFormatText(false);
    // The added last piece has only one backslash, yet it counts as a third question, and its text
    // must survive the record together with its lone CR and lone LF.
    e->SetDataText(QAText + "\r\nlẻ\rCR\nLF\\");
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjExerQA*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 50);
    EXPECT_EQ(r->DataText(), QAText + "\r\nlẻ\r\nCR\r\nLF\\") << "a lone CR or LF comes back as CR LF";
    const TQAExerciseModel* m = r->QAModel();
    EXPECT_EQ(m->Count(), 3);
    EXPECT_EQ(m->GetItem(0)->Correct, 2);
    EXPECT_EQ(m->Indent(), 70);
    EXPECT_EQ(m->NumberWidth(), 30);
    EXPECT_EQ(m->NumberColor(), 0x00112233u);
    EXPECT_EQ(m->LineColor(), 0x00445566u);
    EXPECT_EQ(m->StartNumber(), 3);
    EXPECT_TRUE(m->AlwaysShowNumber());
    EXPECT_FALSE(m->UseFormatText());
    // AutoColumns is not touched in this test, so this checks the state that the object and its
    // reader give the model.
    EXPECT_FALSE(m->AutoColumns());
    // The pattern is the line break before "lẻ" plus that word's first letter, so it would match
    // if the data text were written with raw line breaks.
    EXPECT_FALSE(RecordOf(*e).contains("\r\nl")) << "line breaks are written as escape characters";

    // The whole scene through the writer and reader.
    const QByteArray bytes = SceneBytes(Scene);
    // Writing the loaded scene again must give the same bytes. This catches a field that is
    // written but not restored, while the getters above also catch one that is never written at
    // all.
    TXQScene other;
    ASSERT_TRUE(LoadScene(other, bytes));
    EXPECT_EQ(SceneBytes(other), bytes);
}

TEST_F(ChoiceScene, QACopyHasSettingsAndQuestionsButNoChoice)
{
    auto* e = Add<TXQObjExerQA>(0, 0, 300, 200);
    e->QAModel()->SetIndent(80);
    e->QAModel()->SetStartNumber(4);
    e->SetDataText(QAText);
    Play();
    Step();
    // The mark's region is laid out by the Step before it, so it must not be read earlier. The
    // object stands at 0, 0, so the region's centre can be tapped without an offset.
    const QPointF p = e->GetItem(0)->Answers[1]->CheckRegion.center();
    Tap(p);
    // Without a real choice in the source, the -1 expected of the copy would prove nothing.
    ASSERT_EQ(e->GetItem(0)->CurrentSelect, 1);
    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(e);
    auto* c = dynamic_cast<TXQObjExerQA*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 50);
    EXPECT_EQ(c->DataText(), QAText);
    EXPECT_EQ(c->QAModel()->Count(), 2);
    EXPECT_EQ(c->QAModel()->Indent(), 80);
    EXPECT_EQ(c->QAModel()->StartNumber(), 4);
    EXPECT_EQ(c->GetItem(0)->CurrentSelect, -1);
    EXPECT_FALSE(c->QAModel()->AutoColumns());
}

TEST_F(ChoiceScene, QAPressPicksAndTheReleaseRunsOnClick)
{
    auto* e = Add<TXQObjExerQA>(20, 30, 300, 200);
    e->SetDataText(QAText);
    // The macro leaves the event 1, 0 behind, which shows whether OnClick ran and when.
    Macro(e->macroOnClick, "RaiseEvent THIS 1, 0");
    int changes = 0;
    e->OnChanged = [&](TObject*) { ++changes; };
    Play();
    Step(); // the frame clock runs the pending layout
    // Addresses are compared, so the model must use the fixture's mark itself.
    EXPECT_EQ(e->QAModel()->CheckBitmap(), &QAMark);
    const QRectF mark = e->GetItem(1)->Answers[0]->CheckRegion;
    ASSERT_EQ(mark.size(), QSizeF(20, 20));
    // Regions are relative to the object and the scene wants its own coordinates, so the object's
    // position 20, 30 is added.
    const QPointF at = mark.center() + QPointF(20, 30);
    // Press and release are sent apart here because the choice belongs to the press and the macro
    // to the release.
    Scene.MouseDown(float(at.x()), float(at.y()));
    EXPECT_EQ(e->GetItem(1)->CurrentSelect, 0);
    EXPECT_EQ(changes, 1) << "picked on the press";
    EXPECT_TRUE(TakeEvents().empty());
    TMouseGestureInfo info;
    info.JustTapped = true;
    Scene.MouseUp(float(at.x()), float(at.y()), &info);
    EXPECT_EQ(TakeEvents(), (TEvents{{1, 0}}));
    // Only the second of the two questions has an answer picked, and that is enough for Choosen.
    EXPECT_TRUE(e->QAModel()->Choosen());
    // The content picture shows the chosen frame (green) at the mark.
    const QImage shot = Render();
    EXPECT_TRUE(PixelIs(shot, int(at.x()), int(at.y()), Green));
}

TEST_F(ChoiceScene, QAWheelAndKeysScroll)
{
    auto* e = Add<TXQObjExerQA>(0, 0, 300, 100);
    QString text;
    // Ten questions of two answers each make the content taller than the object's 100 pixels, so
    // there is something to scroll.
    for (int i = 0; i < 10; ++i) text += QStringLiteral("Câu %1\\1\\a\r\nb\\").arg(i);
    e->SetDataText(text);
    Play();
    Step();
    const int range = e->MaxScrolling();
    // The steps below rely on this range: in a shorter page their positions would be cut off at
    // the end and the numbers would not hold.
    ASSERT_GT(range, 50);
    // A wheel value of 0 counts as down and moves by 12; only the positive value below moves back
    // up.
    EXPECT_TRUE(e->MouseWheel(0, 50, 50));
    EXPECT_EQ(e->Origin().y(), 12);
    EXPECT_TRUE(e->MouseWheel(120, 50, 50));
    EXPECT_EQ(e->Origin().y(), 0);
    // x = 500 lies outside the object's width of 300, so the wheel is left to others.
    EXPECT_FALSE(e->MouseWheel(0, 500, 50));
    // The rows run in order, each from where the one before stopped. Down moves 8, and with Ctrl
    // it does nothing, so y stays 8. PageDown adds the height of 100 and gives 108, Up gives 100.
    // End goes to the full range and PageUp takes 100 off it. After Home, End with Shift is
    // ignored, so y stays 0.
    const std::vector<std::tuple<uint16_t, Qt::KeyboardModifiers, double>> keys = {
        {vk::Down, {}, 8}, {vk::Down, Qt::ControlModifier, 8}, {vk::PageDown, {}, 108}, {vk::Up, {}, 100},
        {vk::End, {}, double(range)}, {vk::PageUp, {}, double(range - 100)}, {vk::Home, {}, 0},
        {vk::End, Qt::ShiftModifier, 0}};
    for (const auto& [key, mods, y] : keys) {
        e->KeyDown(key, mods);
        EXPECT_EQ(e->Origin().y(), y) << key;
    }
    e->VScroll(30);
    EXPECT_EQ(e->Origin().y(), 30);
    // The position is rounded to whole pixels: 40.4 becomes 40.
    e->SetValue(102, 40.4, QString(), nullptr);
    EXPECT_EQ(e->Origin().y(), 40);
    EXPECT_EQ(ReadNumber(e, 102), 0) << "Position reads as the base's 0";
}

TEST_F(ChoiceScene, QAScriptPropertiesAndKeys)
{
    // The vector owns the objects until the test ends, so the raw pointers handed out stay valid;
    // when it grows it moves the owners, not the objects.
    std::vector<std::unique_ptr<TXQObjExerQA>> made;
    auto make = [&]() -> TXQObjBase* { return made.emplace_back(std::make_unique<TXQObjExerQA>()).get(); };
    // Each entry is the property, the value written and the value read back. Indent 60.6 is
    // rounded to 61, and 244 is a switch, so 2 reads as 1.
    ExpectValues(make, {{243, 60.6, 61}, {244, 2, 1}, {244, 0, 0}, {245, 255, 255}, {263, 0x10, 0x10},
                        {292, 7, 7}, {293, 0, 0}, {294, 40, 40}});
    TXQObjExerQA e;
    e.SetValue(267, 0, QAText, nullptr);
    EXPECT_EQ(ReadText(&e, 267), QAText);
    EXPECT_EQ(ReadNumber(&e, 169), 2);
    EXPECT_EQ(ReadNumber(&e, 295), 0);
    std::vector<int> ids;
    for (const auto& item : OwnProps(e)) ids.push_back(item.Id);
    // Only the end of the list is compared, since inherited properties come before it. The size
    // check has to come first, or the iterator below could point before the beginning of the list.
    const std::vector<int> tail = {267, 243, 293, 294, 245, 263, 292, 244};
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector<int>(ids.end() - ptrdiff_t(tail.size()), ids.end()), tail);
    // Each entry is key, value and the line expected in the property text. A value that is no
    // number becomes 0, and keys are case-sensitive: "indent" is not recognised, so Indent keeps
    // its 50.
    ExpectKeyLines<TXQObjExerQA>({{"Indent", "x", "Indent:0"}, {"NumWidth", "12", "NumWidth:12"},
                                  {"StartNumber", "5", "StartNumber:5"}, {"ShowNumber", "1", "ShowNumber:1"},
                                  {"UseFmtText", "0", "UseFmtText:0"}, {"indent", "9", "Indent:50"}});
}

// ---- checker -----------------------------------------------------------------------------------

TEST_F(ChoiceScene, CheckerRecordAndCopy)
{
    auto* e = Add<TXQObjChecker>(10, 10, 300, 200);
    e->CheckerModel()->SetItemDistance(6);
    e->CheckerModel()->SetBoxSize(40);
    e->CheckerModel()->SetDisplayLine(false);
    e->CheckerModel()->SetLineColor(0x00010203);
    e->CheckerModel()->SetNumberColor(0x00040506);
    e->CheckerModel()->SetHighlightColor(0x00070809);
    // StatusNumber is not set directly; three states make it 3, and both the record and the copy
    // have to bring that about.
    e->SetThreeStates(true);
    e->SetDataText(CheckText);
    std::unique_ptr<TXQObjBase> back = RoundTrip(*e);
    auto* r = dynamic_cast<TXQObjChecker*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 51);
    EXPECT_EQ(r->DataText(), CheckText);
    EXPECT_EQ(r->CheckerModel()->Count(), 3);
    EXPECT_EQ(r->CheckerModel()->StatusNumber(), 3);

    std::unique_ptr<TXQObjBase> copy = TXQObjBase::CreateCopy(e);
    auto* c = dynamic_cast<TXQObjChecker*>(copy.get());
    ASSERT_NE(c, nullptr);
    // Unlike the multiple-choice object, whose copy keeps its questions, a checker's copy takes
    // over the settings alone.
    const TExerciseCheckerModel* m = c->CheckerModel();
    EXPECT_EQ(m->Count(), 0) << "a copy starts without rows";
    EXPECT_TRUE(c->DataText().isEmpty());
    EXPECT_EQ(m->ItemDistance(), 6);
    EXPECT_EQ(m->BoxSize(), 40);
    EXPECT_FALSE(m->DisplayLine());
    EXPECT_EQ(m->LineColor(), 0x00010203u);
    EXPECT_EQ(m->NumberColor(), 0x00040506u);
    EXPECT_EQ(m->HighlightColor(), 0x00070809u);
    EXPECT_TRUE(c->ThreeStates());
    EXPECT_EQ(m->StatusNumber(), 3);
}

TEST_F(ChoiceScene, CheckerNewItem)
{
    TXQObjChecker e;
    // Without a backslash the whole text is the sentence and the mark is 1. A mark that is no
    // number also gives 1. With more parts the last one is the sentence, so "2\a\b" gives "b" with
    // mark 2 and drops "a".
    const std::vector<std::tuple<QString, QString, int>> cases = {
        {"Câu không dấu", "Câu không dấu", 1}, {"0\\Câu", "Câu", 0}, {"x\\Câu", "Câu", 1},
        {"2\\a\\b", "b", 2}};
    for (const auto& [text, sentence, mark] : cases) {
        e.SetValue(164, 0, text, nullptr);
        // All cases go into the same object and each adds a row at the end, so the last row is the
        // one just written.
        const TExerCheckerItem* r = e.CheckerModel()->GetItem(e.CheckerModel()->Count() - 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Sentence, sentence) << text.toStdString();
        EXPECT_EQ(r->Answer, mark) << text.toStdString();
    }
    // Blank text adds no row, so the count stays at the four from the cases. DataText stays empty
    // although there are rows: sentences added one at a time do not enter it.
    e.SetValue(164, 0, "  \t", nullptr);
    EXPECT_EQ(e.CheckerModel()->Count(), 4);
    EXPECT_TRUE(e.DataText().isEmpty());
}

TEST_F(ChoiceScene, CheckerTapsMarkOnReleaseAndDragsDoNot)
{
    auto* e = Add<TXQObjChecker>(20, 30, 300, 200);
    e->SetDataText(CheckText);
    Macro(e->macroOnClick, "RaiseEvent THIS 1, 0");
    Play();
    EXPECT_EQ(e->CheckerModel()->CheckBitmap(), &CheckMark);
    const QPointF box = e->CheckerModel()->GetItem(0)->ButtonRng.center() + QPointF(20, 30);
    Scene.MouseDown(float(box.x()), float(box.y()));
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 0) << "nothing on the press";
    EXPECT_TRUE(e->MouseMove(float(box.x()), float(box.y()))) << "over a box";
    // This release comes at the very point of the press but without JustTapped, and that alone
    // keeps it from marking the row.
    TMouseGestureInfo drag;
    Scene.MouseUp(float(box.x()), float(box.y()), &drag);
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 0);
    Tap(box);
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 1);
    EXPECT_TRUE(TakeEvents().empty()) << "taps do not run OnClick";
    // x = 25 is only 5 pixels into the object, left of the box.
    EXPECT_FALSE(e->MouseMove(25, float(box.y())));

    // Three marks: none, first, second, none; switched off, the second goes to the first.
    e->SetThreeStates(true);
    // The row still has mark 1 from the tap above, so the first tap here gives 2 and the second 0;
    // the next pair goes 0, 1, 2.
    Tap(box);
    Tap(box);
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 0);
    Tap(box);
    Tap(box);
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 2);
    e->SetThreeStates(false);
    Tap(box);
    EXPECT_EQ(e->CheckerModel()->GetItem(0)->Status, 1);
}

TEST_F(ChoiceScene, CheckerWheelAndScriptProperties)
{
    auto* e = Add<TXQObjChecker>(0, 0, 300, 80);
    QString text;
    for (int i = 0; i < 10; ++i) text += QStringLiteral("1\\Câu %1\n").arg(i);
    e->SetDataText(text);
    Play();
    // Here -1 moves down by 16 and 0 moves up, whereas the multiple-choice object takes 0 as down.
    EXPECT_TRUE(e->MouseWheel(-1, 10, 10));
    EXPECT_EQ(e->Origin().y(), 16);
    EXPECT_TRUE(e->MouseWheel(0, 10, 10));
    EXPECT_EQ(e->Origin().y(), 0);
    EXPECT_FALSE(e->MouseWheel(-1, 10, 500));

    std::vector<std::unique_ptr<TXQObjChecker>> made;
    auto make = [&]() -> TXQObjBase* { return made.emplace_back(std::make_unique<TXQObjChecker>()).get(); };
    // 296 is rounded, 33.4 to 33, and 246 is a switch that turns 3 into 1.
    ExpectValues(make, {{242, 99, 99}, {245, 7, 7}, {246, 0, 0}, {246, 3, 1}, {263, 5, 5}, {296, 33.4, 33},
                        {297, 4, 4}, {298, 1, 1}});
    TXQObjChecker c;
    c.SetValue(267, 0, CheckText, nullptr);
    EXPECT_EQ(ReadText(&c, 267), CheckText);
    EXPECT_EQ(c.CheckerModel()->Count(), 3);
    std::vector<int> ids;
    for (const auto& item : OwnProps(c)) ids.push_back(item.Id);
    // As with the multiple-choice object, the inherited properties in front are not compared, and
    // the size check guards the iterator arithmetic.
    const std::vector<int> tail = {267, 245, 263, 246, 242, 297, 296, 298, 164};
    ASSERT_GE(ids.size(), tail.size());
    EXPECT_EQ(std::vector<int>(ids.end() - ptrdiff_t(tail.size()), ids.end()), tail);
    ExpectKeyLines<TXQObjChecker>({{"Spacing", "x", "Spacing:0"}, {"BoxSize", "12", "BoxSize:12"},
                                   {"ShowLines", "0", "ShowLines:0"}, {"ThreeStates", "1", "ThreeStates:1"}});
}

} // namespace
} // namespace pimoli::test
