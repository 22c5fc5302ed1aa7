// The fill-in-the-blanks page: the menu's sheet opens it, the sentence's blanks open text fields,
// and the star scores what was typed: a wrong answer is said and cleared, the right ones praised.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/FillingObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Drives the page with taps and key strokes through one headless run that the helpers and the test
// body share. Page and Fill start null and are set by the test once the page is open; the helpers
// use them unchecked, so nothing may be typed or read before that. Two rounds follow, one with a
// wrong word and one with the right words, each typed blank by blank and then scored.
class DemoFilling : public test::DemoData {
protected:
    // Opens the blank by a tap and types into whatever field has the focus afterwards. A failed
    // ASSERT here leaves only this helper, so the test body still goes on.
    void Type(int Blank, const QString& Text)
    {
        // The blank's region counts from the filling object's corner, so the object's position is
        // added to get a point on the page.
        const QPointF at = Fill->GetItem(Blank)->frRegion.ToRectF().center() + QPointF(Fill->XPos(), Fill->YPos());
        Run.Press(at);
        Run.RunFrames(1);
        Run.Release(at);
        Run.RunFrames(2);
        auto* field = dynamic_cast<TXQObjTextfield*>(Page->FocusedObj());
        ASSERT_TRUE(field) << Blank;
        for (QChar c : Text) {
            // The key code stays 0 and the character alone carries the letter, which lets accented
            // letters such as "è" go in as one stroke.
            Run.KeyDown(0, c);
            Run.KeyUp(0, c);
            Run.RunFrames(1);
        }
        EXPECT_EQ(field->Text(), Text);
    }
    // A missing label gives an empty string, so it shows up as a text mismatch and not as a crash.
    QString Note() const
    {
        auto* note = dynamic_cast<TXQObjLabel*>(Page->GetObjectName(QStringLiteral("FillNote")));
        return note ? note->ShownText() : QString();
    }

    THeadlessRun Run;
    TXQScene* Page = nullptr;
    TXQObjFilling* Fill = nullptr;
};

} // namespace

TEST_F(DemoFilling, BlanksTakeTypedAnimalsAndTheStarScoresThem)
{
    Page = test::OpenFromMenu(Run, Data, Dir.filePath(QStringLiteral("User")), QStringLiteral("FillingCard"));
    ASSERT_TRUE(Page);
    EXPECT_EQ(QFileInfo(Page->SceneFilename).fileName(), QStringLiteral("Filling.gmf"));
    Fill = dynamic_cast<TXQObjFilling*>(Page->GetObjectName(QStringLiteral("DienTu")));
    TXQObjBase* star = Page->GetObjectName(QStringLiteral("CheckFill"));
    ASSERT_TRUE(Fill);
    ASSERT_TRUE(star);
    Run.RunFrames(2);
    EXPECT_EQ(Fill->FillingModel()->Text(), FillingSentence()) << "the text came with the page file";
    ASSERT_EQ(Fill->ItemCount(), 2);
    EXPECT_GT(Fill->ExerciseHeight(), 0);

    Type(0, QStringLiteral("mèo"));
    Type(1, QStringLiteral("gà"));
    test::TapInPlayer(Run, star);
    Run.RunFrames(2);
    EXPECT_EQ(Note(), QStringLiteral("Chưa đúng rồi, bé thử lại nhé!"));
    EXPECT_EQ(Fill->Status(), TExerciseState::esDoing) << "a wrong answer starts again";

    // "mèo" is typed again although it was right before: had the first round's word stayed with
    // the new letters added to it, the text check in Type would fail.
    Type(0, QStringLiteral("mèo"));
    Type(1, QStringLiteral("cún"));
    test::TapInPlayer(Run, star);
    Run.RunFrames(2);
    EXPECT_EQ(Note(), QStringLiteral("Giỏi quá! Bé điền đúng cả hai chỗ trống!"));
    EXPECT_FLOAT_EQ(Fill->ResultMark(), 1.0f);
}
