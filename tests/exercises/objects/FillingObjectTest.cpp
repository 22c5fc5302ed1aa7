// The filling object (type 48): its record and property text, copies, script properties, and the
// text fields its cells ask for.
#include "../../objects/ObjectRecords.h"
#include "../../objects/motion/MotionTestUtil.h"
#include "../../objects/motion/SpriteFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "exercises/models/ExerTypes.h"
#include "exercises/objects/FillingObj.h"
#include "exercises/objects/Textfield.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

// This character separates the lines of a filling text in property text and records. A stored "a",
// Esc, "#b#" becomes "a\r\n#b#" in the model, and GetPropText writes it out with Esc again.
const QChar Esc(0x1B);

// Each test starts in a ready, playing scene. A filling object does not edit text itself: a tap on
// a blank makes it ask for a text field, which is a scene object of its own. So the tests tap, run
// a step, and then look through the scene for fields.
class FillingScene : public SpriteScene {
protected:
    void SetUp() override
    {
        SpriteScene::SetUp();
        Scene.SetSceneReady(true);
        Scene.SetPlaying(true);
    }
    TXQObjFilling* Add(float X, float Y, int W, int H, const QString& Text = QString())
    {
        // AddObject hands the raw pointer to the scene, so no test deletes the object itself; the
        // one early removal goes through Scene.DeleteThis.
        auto* e = new TXQObjFilling;
        e->SetObjName("DienTu");
        e->SetParent(&Scene);
        Scene.AddObject(e);
        Step();
        e->SetPosition(X, Y);
        e->SetSize(W, H);
        e->SetFontName(QStringLiteral("DejaVu Sans"));
        e->SetFontSize(14);
        // SetPropText only stores the text as pending and BeforePlay passes it to the model, so it
        // must be written before that call. With an empty text the object stays without cells
        // until the test gives it one.
        if (!Text.isEmpty()) e->SetPropText(QStringLiteral("Text"), Text);
        e->BeforePlay();
        return e;
    }
    void Step() { Scene.DoAction(&Context); }
    void Tap(float X, float Y)
    {
        // No gesture recogniser runs here, so the tap flag is set by hand and goes in with the
        // mouse release. X and Y are scene coordinates, while cell regions are relative to the
        // object: callers add the object's position.
        TMouseGestureInfo info;
        info.JustTapped = true;
        Scene.MouseDown(X, Y);
        Scene.MouseUp(X, Y, &info);
    }
    std::vector<TXQObjTextfield*> Fields() const
    {
        // Fields are found by type, in scene order. A step may remove a field, so the list has to
        // be collected again after each one and old pointers dropped.
        std::vector<TXQObjTextfield*> out;
        for (int i = 0; i < Scene.ObjectCount(); ++i)
            if (auto* f = dynamic_cast<TXQObjTextfield*>(Scene.GetObject(i))) out.push_back(f);
        return out;
    }
    TXQDibContext Context{8, 8};
};

TEST_F(FillingScene, RecordKeepsTextStyleAndColours)
{
    // Two lines with one blank each; the marked word between # signs is the answer of its blank.
    const QString stored = QStringLiteral("Con #mèo# kêu") + Esc + QStringLiteral("Con #chó# sủa");
    TXQObjFilling* e = Add(10, 10, 300, 200, stored);
    EXPECT_EQ(e->Style(), 48);
    EXPECT_EQ(e->FillingModel()->Text(), QStringLiteral("Con #mèo# kêu\r\nCon #chó# sủa"));
    EXPECT_EQ(e->ItemCount(), 2);
    EXPECT_TRUE(e->PendingText().isEmpty());
    e->SetExerciseStyle(1);
    e->SetMinimumLineHeight(30);
    e->SetLabelColor(0x00112233);
    e->SetTitleColor(0x00445566);
    e->SetBoldColor(0x00778899);
    // The filling object's own keys close the property text, in this order, after those of its
    // base. Text appears in its stored form with Esc, not as the model holds it, and the bold
    // colour goes under the key ExplainColor.
    const QString tail = QStringLiteral("ExerStyle:1\rText:") + stored
                       + QStringLiteral("\rMinHeight:30\rLabelColor:$00112233\rTitleColor:$00445566\r"
                                        "ExplainColor:$00778899\r");
    const QString text = e->GetPropText();
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DrawDots:1\r"))) << "the page draws dots";

    // The record is written, read into a second object and written again. Comparing the bytes at
    // the end also covers the fields that have no check of their own here.
    const QByteArray record = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    auto* r = dynamic_cast<TXQObjFilling*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 48);
    EXPECT_EQ(r->FillingModel()->Text(), e->FillingModel()->Text()) << "given to the model at the end of reading";
    EXPECT_EQ(r->ItemCount(), 2);
    EXPECT_EQ(r->ExerciseStyle(), 1);
    EXPECT_EQ(r->MinimumLineHeight(), 30);
    EXPECT_EQ(r->BoldColor(), 0x00778899u);
    EXPECT_EQ(RecordOf(*back), record);
}

TEST_F(FillingScene, PropertyTextReadsBadNumbersAsZero)
{
    TXQObjFilling* e = Add(0, 0, 200, 100);
    // Text that is not a number reads as 0 and does not keep the earlier value or fail.
    e->SetPropText(QStringLiteral("ExerStyle"), QStringLiteral("abc"));
    e->SetPropText(QStringLiteral("MinHeight"), QStringLiteral("x"));
    EXPECT_EQ(e->ExerciseStyle(), 0);
    EXPECT_EQ(e->MinimumLineHeight(), 0);
    // Style 4 selects the option style and also sets the option bit in the model's check options,
    // so one key changes two things.
    e->SetPropText(QStringLiteral("ExerStyle"), QStringLiteral("4"));
    EXPECT_EQ(e->FillingModel()->FillingStyle(), TExerciseFillingType::efsOption);
    EXPECT_TRUE(e->FillingModel()->Options & dmOptionCheck);
    e->SetPropText(QStringLiteral("NormalColor"), QStringLiteral("$00010203"));
    EXPECT_EQ(e->FillingModel()->NormalColor, 0x00010203u) << "other keys go to the family base";
}

TEST_F(FillingScene, TextNotYetGivenIsStillSaved)
{
    // Built by hand because Add calls BeforePlay, which would pass the text on and leave nothing
    // pending.
    auto* e = new TXQObjFilling;
    e->SetParent(&Scene);
    Scene.AddObject(e);
    e->SetPropText(QStringLiteral("Text"), QStringLiteral("a") + Esc + QStringLiteral("#b#"));
    // At this point the text exists only as pending text. Saving has to take it from there, or an
    // object saved before play would lose its text.
    ASSERT_TRUE(e->FillingModel()->Text().isEmpty());
    EXPECT_TRUE(e->GetPropText().contains(QStringLiteral("Text:a") + Esc + QStringLiteral("#b#\r")));
    e->BeforePlay();
    EXPECT_EQ(e->FillingModel()->Text(), QStringLiteral("a\r\n#b#"));
    EXPECT_TRUE(e->PendingText().isEmpty());
}

TEST_F(FillingScene, CloneCopiesSettingsButNotTheText)
{
    TXQObjFilling* e = Add(10, 10, 300, 200, QStringLiteral("#mèo#"));
    e->SetExerciseStyle(3);
    e->SetMinimumLineHeight(24);
    e->SetTitleColor(0x00ABCDEF);
    // The third colour is the one for wrong answers, checked on the copy below as 0x00030303.
    e->FillingModel()->SetTextColors(0x00010101, 0x00020202, 0x00030303);
    e->FillingModel()->DotColor = 0x00040404;
    // Dots are on by default, so switching them off shows that the copy takes the value from its
    // source.
    e->FillingModel()->DrawDots = false;
    auto* c = dynamic_cast<TXQObjFilling*>(Scene.NewFrom(e));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 48);
    EXPECT_EQ(c->ExerciseStyle(), 3);
    EXPECT_EQ(c->MinimumLineHeight(), 24);
    EXPECT_EQ(c->TitleColor(), 0x00ABCDEFu);
    EXPECT_EQ(c->FillingModel()->WrongColor, 0x00030303u);
    EXPECT_EQ(c->FillingModel()->DotColor, 0x00040404u);
    EXPECT_FALSE(c->FillingModel()->DrawDots);
    // The source has one blank, but the copy gets neither text nor cells.
    EXPECT_TRUE(c->FillingModel()->Text().isEmpty());
    EXPECT_EQ(c->ItemCount(), 0);

    // Without a text the object shows its design placeholder: a dark caption box at the top left.
    c->RefreshContent();
    ASSERT_NE(c->ContentDib(), nullptr);
    ASSERT_NE(c->ContentDib()->Image(), nullptr);
    const QImage& img = *c->ContentDib()->Image();
    // Pixel (2, 16) lies in the caption box and is mostly opaque; the centre of the picture lies
    // outside the box and stays mostly transparent.
    EXPECT_GT(qAlpha(img.pixel(2, 16)), 150);
    EXPECT_LT(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 100);
}

TEST_F(FillingScene, ScriptProperties)
{
    TXQObjFilling* e = Add(0, 0, 300, 200);
    struct Case {
        uint16_t Id;
        double Write, Read;
    };
    // Numbers from a script are rounded, not cut: 22.6 becomes 23, 2.4 becomes 2 and 7.5 becomes
    // 8. Colours and the 0 for property 284 come back unchanged.
    for (const Case& c : {Case{258, 22.6, 23}, Case{288, 2.4, 2}, Case{289, 0x123456, 0x123456},
                          Case{290, 0x00FF00, 0x00FF00}, Case{291, 7.5, 8}, Case{284, 0, 0}}) {
        e->SetValue(c.Id, c.Write, QString(), nullptr);
        EXPECT_EQ(ReadNumber(e, c.Id), c.Read) << c.Id;
    }
    EXPECT_EQ(e->FillingModel()->Options, dmNormalCheck | dmHighlight) << "the numeric style keeps the check options";

    // The loop left style 2, in which one mark makes a box and a correction cell. Back in style 0
    // each mark gives one cell, so the two marks below count as 2.
    e->SetValue(288, 0, QString(), nullptr);
    e->SetValue(267, 0, QStringLiteral("Con #mèo# và con #chó#"), nullptr);
    EXPECT_EQ(e->ItemCount(), 2) << "the cells are rebuilt at once";
    EXPECT_EQ(ReadText(e, 267), QStringLiteral("Con #mèo# và con #chó#"));
    // Property 169 reads the number of cells.
    EXPECT_EQ(ReadNumber(e, 169), 2);
}

TEST_F(FillingScene, ListedPropertiesFollowTheFamily)
{
    // The expected list starts from what the base class lists, so the test still holds when the
    // family's list changes; only the six ids added here belong to the filling object.
    TXQObjCustomComplex base;
    TPropertyList expected;
    base.GetPropsToList(expected);
    for (uint16_t id : {267, 258, 288, 289, 290, 291}) AddPropertyToList(expected, id);
    TXQObjFilling obj;
    TPropertyList got;
    obj.GetPropsToList(got);
    EXPECT_EQ(got, expected);
}

TEST_F(FillingScene, StatusCommandsScoreTheBlanks)
{
    TXQObjFilling* e = Add(0, 0, 400, 200, QStringLiteral("Con #mèo# kêu, con #chó# sủa."));
    // The contents are given one per blank, separated by line breaks. "mèo" is right and "gà" is
    // wrong for "chó", so Done scores 1 of 2, which is 0.5.
    e->FillingModel()->SetEditContents(QStringLiteral("mèo\r\ngà"));
    e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Done"), nullptr);
    EXPECT_FLOAT_EQ(e->ResultMark(), 0.5f);
    EXPECT_EQ(ReadText(e, exerprop::pnStatus), QStringLiteral("Done"));
    // Redo takes the exercise out of its scored state before Answer fills it in. The command
    // "Answer" reads back as the state "Answered", and the wrong "gà" has given way to "chó".
    e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Redo"), nullptr);
    e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Answer"), nullptr);
    EXPECT_EQ(ReadText(e, exerprop::pnStatus), QStringLiteral("Answered"));
    EXPECT_EQ(e->GetItem(1)->frEditor->Text(), QStringLiteral("chó"));
}

TEST_F(FillingScene, BlanksAskForFieldsAndDropThem)
{
    TXQObjFilling* e = Add(40, 30, 400, 300, QStringLiteral("Con #mèo# kêu") + Esc + QStringLiteral("Con #chó# sủa"));
    Step();
    ASSERT_EQ(e->ItemCount(), 2);
    // The regions are read after a step, once the text has been laid out, and are kept as copies
    // for the taps below.
    const TComplexRect r0 = e->GetItem(0)->frRegion, r1 = e->GetItem(1)->frRegion;
    ASSERT_GT(r0.Width(), 0);
    ASSERT_GT(r1.Top, r0.Top) << "the second blank is on the second line";

    // The object stands at (40, 30) and the region is relative to it, so both offsets are added to
    // aim at the centre of the first blank.
    Tap(40 + float(r0.Left + r0.Width() / 2), 30 + float(r0.Top + r0.Height() / 2));
    Step();
    std::vector<TXQObjTextfield*> fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    // A field's tag is the index of the cell it edits. This is how the test tells which blank is
    // open.
    EXPECT_EQ(fields[0]->Tag(), 0);
    EXPECT_EQ(Scene.FocusedObj(), fields[0]);
    // The field is as wide as its blank with the fraction cut off, and takes its font from the
    // page.
    EXPECT_EQ(fields[0]->Width(), int(r0.Width()));
    EXPECT_EQ(fields[0]->FontName(), QStringLiteral("DejaVu Sans"));
    fields[0]->KeyPress(u'm');
    // Enter closes the first field and opens one on the next blank. There is still just one field
    // afterwards, now with tag 1, and the typed "m" has been stored in the first cell.
    fields[0]->KeyPress(u'\r'); // on to the second blank
    Step();
    fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->Tag(), 1);
    EXPECT_EQ(e->GetItem(0)->frEditor->Text(), QStringLiteral("m"));

    Tap(40 + 390, 30 + 290); // off every blank: the field goes
    Step();
    EXPECT_TRUE(Fields().empty());
    // The cell must let go of its field when the field is removed, or it would keep a pointer to a
    // deleted object.
    EXPECT_EQ(e->GetItem(0)->frEditor->Control(), nullptr);
}

TEST_F(FillingScene, NewTextWhileABlankIsOpenLaysOutItsBlanks)
{
    const QPointF at(40, 30);
    TXQObjFilling* e = Add(float(at.x()), float(at.y()), 400, 300, QStringLiteral("Con #mèo# kêu"));
    Step();
    // A copy is needed, because writing a new text later replaces the cells.
    const TComplexRect old = e->GetItem(0)->frRegion;
    Tap(float(at.x() + old.Left + old.Width() / 2), float(at.y() + old.Top + old.Height() / 2));
    Step();
    ASSERT_EQ(Fields().size(), 1u);
    Fields()[0]->KeyPress(u'm');

    // A script writes a new text while the child is typing in the blank.
    const QString next = QStringLiteral("Con #chó# sủa\rCon #gà# gáy");
    // The text is written straight to the model while a field is still open on a cell that is
    // about to go. A lone "\r" separates the lines here, unlike the Esc of stored text.
    e->SetValue(267, 0, next, nullptr);
    Step();
    EXPECT_TRUE(Fields().empty()) << "the old blank's field goes with it";
    ASSERT_EQ(e->ItemCount(), 2);

    // The new blanks lie where a page given the same text at once puts them.
    TXQObjFilling* fresh = Add(0, 0, 400, 300, next);
    Step();
    for (int i = 0; i < 2; ++i) {
        // Regions are relative to their own object, so the pages at (40, 30) and (0, 0) can be
        // compared side by side without any offset.
        const TComplexRect r = e->GetItem(i)->frRegion, want = fresh->GetItem(i)->frRegion;
        EXPECT_GT(r.Width(), 0) << i;
        EXPECT_EQ(r.Left, want.Left) << i;
        EXPECT_EQ(r.Top, want.Top) << i;
        EXPECT_EQ(r.Right, want.Right) << i;
        EXPECT_EQ(r.Bottom, want.Bottom) << i;
    }
    ASSERT_GT(e->GetItem(1)->frRegion.Top, e->GetItem(0)->frRegion.Top);
    // While it is there, the second page would take the taps meant for the first one; the step
    // lets the removal take effect.
    Scene.DeleteThis(fresh); // it lies over the page
    Step();

    // A tap on the second drawn blank opens its field; what is typed there scores.
    const TComplexRect r1 = e->GetItem(1)->frRegion;
    Tap(float(at.x() + r1.Left + r1.Width() / 2), float(at.y() + r1.Top + r1.Height() / 2));
    Step();
    std::vector<TXQObjTextfield*> fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->Tag(), 1);
    EXPECT_EQ(fields[0]->Width(), int(r1.Width()));
    // The two keys type "gà", the second answer. The first blank stays empty, so Done gives 1 of
    // 2, which is 0.5.
    fields[0]->KeyPress(u'g');
    fields[0]->KeyPress(QChar(0x00E0));
    Tap(float(at.x() + 390), float(at.y() + 290));
    Step();
    EXPECT_TRUE(Fields().empty());
    EXPECT_EQ(e->GetItem(1)->frEditor->Text(), QStringLiteral("gà"));
    e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Done"), nullptr);
    EXPECT_FLOAT_EQ(e->ResultMark(), 0.5f);
}

TEST_F(FillingScene, RevealedAnswerStaysWholeInANarrowBlank)
{
    const QString answer = QStringLiteral("elephants and giraffes");
    // The page is only 100 wide, so its single blank cannot be as wide as the answer. That makes
    // the field and the cell differ in what they can show.
    TXQObjFilling* e = Add(0, 0, 100, 120, QStringLiteral("#") + answer + QStringLiteral("#"));
    Step();
    ASSERT_EQ(e->ItemCount(), 1);
    const TComplexRect r = e->GetItem(0)->frRegion;
    ASSERT_GT(r.Width(), 0);
    ASSERT_LT(r.Width(), 80) << "the blank is narrower than its answer";
    // The page stands at (0, 0), so the centre of the region can be used as a scene point as it
    // is.
    const float cx = float(r.Left + r.Width() / 2), cy = float(r.Top + r.Height() / 2);
    // The text does not change in this test, so the cell lives on and the pointer stays good
    // through all the taps.
    TExerciseCommonEdit* cell = e->GetItem(0)->frEditor;

    // The child opens the blank, types, then asks for a hint: the answer goes into the open field.
    Tap(cx, cy);
    Step();
    ASSERT_EQ(Fields().size(), 1u);
    Fields()[0]->KeyPress(u'x');
    // Hint replaces the typed "x" with the whole answer, closes the field and makes the cell
    // read-only.
    e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Hint"), nullptr);
    Step();
    EXPECT_TRUE(Fields().empty());
    EXPECT_EQ(cell->Text(), answer);
    EXPECT_TRUE(cell->ReadOnly());

    // Too wide for its blank, the revealed answer still takes a tap and gets a field to show it;
    // the field goes and the answer is whole, tap after tap.
    for (int round = 0; round < 2; ++round) {
        Tap(cx, cy);
        Step();
        EXPECT_EQ(Fields().size(), 1u) << round;
        // This point lies near the bottom of the 120 high page, off the blank. Closing the field
        // must not write a shortened answer back to the cell, and the second round shows that
        // nothing is lost by repeating it.
        Tap(50, 115);
        Step();
        EXPECT_TRUE(Fields().empty()) << round;
        EXPECT_EQ(cell->Text(), answer) << round;
    }
    EXPECT_EQ(cell->Status(), TExerciseStatus::exAnswered);
}

TEST_F(FillingScene, ThreeStateStyleFromASceneFileAndFromAScript)
{
    // Tapping a three-state box cycles empty, tick, cross and back to empty: three taps on the
    // second box leave it empty, which is its answer; a tick/cross box would hold the tick.
    const auto playBoxes = [this](TXQScene& S, TXQObjFilling* e, const char* Route) {
        // A failed assertion returns from the lambda only, so the other route is still played;
        // Route in the message tells which one failed.
        ASSERT_EQ(e->ItemCount(), 2) << Route;
        const auto tap = [&](int I, int Times) {
            const TComplexRect b = e->GetItem(I)->frRegion;
            const float x = e->XPos() + float(b.Left + b.Width() / 2), y = e->YPos() + float(b.Top + b.Height() / 2);
            for (int k = 0; k < Times; ++k) {
                TMouseGestureInfo info;
                info.JustTapped = true;
                S.MouseDown(x, y);
                S.MouseUp(x, y, &info);
                S.DoAction(&Context);
            }
        };
        // One tap ticks the first box, which is what #X# asks for, and three taps bring the second
        // back to empty.
        tap(0, 1);
        tap(1, 3);
        auto* box1 = dynamic_cast<TExerciseCheck*>(e->GetItem(1)->frEditor);
        ASSERT_NE(box1, nullptr) << Route;
        EXPECT_EQ(box1->Mode(), TExerciseCheckMode::cmThreeState) << Route;
        EXPECT_EQ(box1->CheckValue(), 0) << Route;
        e->SetValue(exerprop::pnStatus, 0, QStringLiteral("Done"), nullptr);
        EXPECT_FLOAT_EQ(e->ResultMark(), 1.0f) << Route;
    };
    const QString text = QStringLiteral("Mèo #X# bay #no#");

    // From a scene file: the record's "ExerStyle" line, read by the scene's loader.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("filling.gmf"));
    {
        // The scene that writes the file is gone before the file is loaded, so the loaded object
        // can have its style from the file alone.
        TXQScene maker;
        maker.SetDibAttr(400, 300);
        auto* e = new TXQObjFilling;
        maker.AddObject(e);
        e->SetParent(&maker);
        e->SetObjName("DienTu");
        e->SetSize(300, 120);
        // The style is saved with the object and must come back as 5, still of the three-state
        // kind, when the loader reads the line.
        e->SetPropText(QStringLiteral("ExerStyle"), QStringLiteral("5"));
        e->SetPropText(QStringLiteral("Text"), text);
        ASSERT_TRUE(maker.SaveToFile(file));
    }
    TXQScene loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    auto* fromFile = dynamic_cast<TXQObjFilling*>(loaded.GetObjectName("DienTu"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->ExerciseStyle(), 5);
    EXPECT_TRUE(fromFile->GetPropText().contains(QStringLiteral("\rExerStyle:5\r")));
    loaded.SetViewTo(400, 300);
    // Play is started by hand because this scene is not the fixture's: ready, then BeforePlay,
    // then playing, then one step before the boxes are tapped.
    loaded.SetSceneReady(true);
    loaded.BeforePlay();
    loaded.SetPlaying(true);
    loaded.DoAction(&Context);
    playBoxes(loaded, fromFile, "scene file");

    // From a script: style 288 first, then the text.
    TXQObjFilling* e = Add(0, 0, 300, 120);
    e->SetValue(288, 5, QString(), nullptr);
    e->SetValue(267, 0, text, nullptr);
    Step();
    playBoxes(Scene, e, "script");
}

TEST_F(FillingScene, RepairBoxesOpenTheirCorrectionWhenCrossed)
{
    TXQObjFilling* e = Add(0, 0, 400, 200);
    // The style is set first because SetDataText builds the cells at once, in the style that holds
    // at that moment.
    e->SetExerciseStyle(2);
    // The one mark gives two cells: a box at index 0 for the faulty "go" and a hidden cell at
    // index 1 for its correction "goes".
    e->SetDataText(QStringLiteral("She go#goes# to school."));
    Step();
    ASSERT_EQ(e->ItemCount(), 2);
    auto* box = dynamic_cast<TExerciseCheck*>(e->GetItem(0)->frEditor);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(e->GetItem(1)->frEditor->Visible());
    const TComplexRect b = e->GetItem(0)->frRegion;
    // Tapping cycles the box: ticked, then crossed, which shows the correction cell.
    for (int i = 0; i < 2; ++i) {
        Tap(float(b.Left + b.Width() / 2), float(b.Top + b.Height() / 2));
        Step();
    }
    // The value 2 means crossed. The correction cell is visible only as a result of that second
    // tap.
    EXPECT_EQ(box->CheckValue(), 2);
    EXPECT_TRUE(e->GetItem(1)->frEditor->Visible());
}

} // namespace
} // namespace pimoli::test
