// The picture-matching page of the demo: the menu's cards open it, the page comes out of its
// database memo, words dragged under their animals score 1 and the tick reads the score.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "exercises/objects/PicMatcherObj.h"
#include "objects/widgets/LabelObj.h"

#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoPicMatch : public test::DemoData {};

void Drag(THeadlessRun& Run, QPointF From, QPointF To)
{
    Run.Press(From);
    Run.RunFrames(1);
    for (int i = 1; i <= 4; ++i) {
        Run.Move(From + (To - From) * (i / 4.0));
        Run.RunFrames(1);
    }
    Run.Release(To);
    Run.RunFrames(2);
}

// Opens the page from the menu and lets it read its buffer.
TXQObjPicMatcher* OpenPage(THeadlessRun& Run, const QString& Data, const QString& User)
{
    TXQScene* scene = test::OpenFromMenu(Run, Data, User, QStringLiteral("PicMatchCard"));
    if (!scene) return nullptr;
    EXPECT_EQ(QFileInfo(scene->SceneFilename).fileName(), QStringLiteral("PicMatch.gmf"));
    auto* page = dynamic_cast<TXQObjPicMatcher*>(scene->GetObjectName(QStringLiteral("Ghep")));
    Run.RunFrames(2);
    return page;
}

} // namespace

TEST_F(DemoPicMatch, WordsDraggedUnderTheirAnimalsScoreOne)
{
    THeadlessRun run;
    TXQObjPicMatcher* page = OpenPage(run, Data, Dir.filePath(QStringLiteral("User")));
    ASSERT_TRUE(page);
    TExerPicMatchModel* m = page->PicMatchModel();
    ASSERT_EQ(m->ItemCount(), 3);
    ASSERT_EQ(m->ButtonCount(), 3);
    EXPECT_EQ(m->GetButton(0)->Text(), QStringLiteral("gà"));
    // Every place for a word lies on the page, none cut by its edge.
    for (int i = 0; i < m->ItemCount(); ++i) {
        const QRectF r = m->GetItem(i)->frRegion.ToRectF();
        EXPECT_TRUE(QRectF(0, 0, page->Width(), page->Height()).contains(r)) << m->GetItem(i)->frText.toStdString();
    }

    const QPointF origin(page->XPos(), page->YPos());
    for (int b = 0; b < 3; ++b) {
        const TExerPicMatchButton* button = m->GetButton(b);
        const TExerComplexItem* place = nullptr;
        for (int i = 0; i < m->ItemCount(); ++i)
            if (m->GetItem(i)->frText == button->Text()) place = m->GetItem(i);
        ASSERT_TRUE(place);
        const QPointF grab = button->Region().topLeft() + QPointF(8, 8);
        Drag(run, origin + grab, origin + place->frRegion.ToRectF().topLeft() + QPointF(12, 12));
        EXPECT_EQ(button->BelongTo(), place) << button->Text().toStdString();
    }
    EXPECT_FLOAT_EQ(m->Done(), 1.0f);
}

// The tick says how it went, on the page beside it: a word under the wrong animal is not right
// (and the words go back), all three under their own animals are.
TEST_F(DemoPicMatch, TheTickShowsItsVerdict)
{
    THeadlessRun run;
    TXQObjPicMatcher* page = OpenPage(run, Data, Dir.filePath(QStringLiteral("User")));
    ASSERT_TRUE(page);
    TXQScene* scene = run.Player()->MainScene();
    auto* note = dynamic_cast<TXQObjLabel*>(scene->GetObjectName(QStringLiteral("MatchNote")));
    TXQObjBase* check = scene->GetObjectName(QStringLiteral("CheckMatch"));
    ASSERT_TRUE(note && check);
    TExerPicMatchModel* m = page->PicMatchModel();
    const QPointF origin(page->XPos(), page->YPos());
    const auto placeOf = [&](const QString& Word, bool Own) {
        for (int i = 0; i < m->ItemCount(); ++i)
            if ((m->GetItem(i)->frText == Word) == Own) return m->GetItem(i);
        return static_cast<TExerComplexItem*>(nullptr);
    };
    const auto drop = [&](int Button, bool Own) {
        const TExerPicMatchButton* b = m->GetButton(Button);
        const TExerComplexItem* place = placeOf(b->Text(), Own);
        ASSERT_TRUE(place);
        Drag(run, origin + b->Region().topLeft() + QPointF(8, 8), origin + place->frRegion.ToRectF().topLeft() + QPointF(12, 12));
    };
    const auto tick = [&] {
        test::TapInPlayer(run, check);
        run.RunFrames(2);
        return note->ShownText();
    };
    EXPECT_TRUE(note->ShownText().trimmed().isEmpty());
    drop(0, false);
    EXPECT_EQ(tick(), PicMatchWrongText());
    EXPECT_EQ(m->GetButton(0)->BelongTo(), nullptr) << "the words went back";
    for (int b = 0; b < 3; ++b) drop(b, true);
    EXPECT_EQ(tick(), PicMatchRightText());
}

// A word dropped on its place sits in the middle of it: the white letters of the played page are
// centred on the place, and no white edge or bar of the chip shows there.
TEST_F(DemoPicMatch, DroppedWordsAreCentredOnTheirPlaces)
{
    THeadlessRun run;
    TXQObjPicMatcher* page = OpenPage(run, Data, Dir.filePath(QStringLiteral("User")));
    ASSERT_TRUE(page);
    TExerPicMatchModel* m = page->PicMatchModel();
    ASSERT_EQ(m->ButtonCount(), 3);
    const QPointF origin(page->XPos(), page->YPos());
    for (int b = 0; b < 3; ++b) {
        const TExerPicMatchButton* button = m->GetButton(b);
        for (int i = 0; i < m->ItemCount(); ++i)
            if (m->GetItem(i)->frText == button->Text())
                Drag(run, origin + button->Region().topLeft() + QPointF(8, 8),
                     origin + m->GetItem(i)->frRegion.ToRectF().topLeft() + QPointF(12, 12));
    }
    run.RunFrames(2);
    const QImage shot = run.Picture();
    if (qEnvironmentVariableIsSet("PIMOLI_PICMATCH_PNG")) shot.save(qEnvironmentVariable("PIMOLI_PICMATCH_PNG"));
    for (int i = 0; i < m->ItemCount(); ++i) {
        const QRect place = m->GetItem(i)->frRegion.ToRectF().translated(origin).toRect();
        // Inside the place's dashed frame: the bounds of the pure white pixels.
        QRect ink;
        for (int y = place.top() + 4; y <= place.bottom() - 4; ++y)
            for (int x = place.left() + 4; x <= place.right() - 4; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 245 && c.green() > 245 && c.blue() > 245) ink |= QRect(x, y, 1, 1);
            }
        const std::string word = m->GetItem(i)->frText.toStdString();
        ASSERT_FALSE(ink.isEmpty()) << word;
        EXPECT_LT(ink.width(), place.width() * 3 / 4) << word;
        EXPECT_NEAR(ink.center().x(), place.center().x(), 4) << word;
        EXPECT_NEAR(ink.center().y(), place.center().y(), 4) << word;
    }
}

// Each animal above its place is drawn as its own kind: the cat's pointed ear, the dog's floppy
// ear and the chicken's beak show on the played page.
TEST_F(DemoPicMatch, EachAnimalShowsItsOwnKind)
{
    THeadlessRun run;
    TXQObjPicMatcher* page = OpenPage(run, Data, Dir.filePath(QStringLiteral("User")));
    ASSERT_TRUE(page);
    TExerPicMatchModel* m = page->PicMatchModel();
    const QImage shot = run.Picture();
    // Offsets from the face's centre, which lies 110 above the top of the animal's place; the page's
    // picture is stored lossy, so colours are near, not exact.
    const struct {
        const char* Word;
        QPoint Offset;
        QColor Colour;
    } cases[] = {
        {"mèo", QPoint(-30, -62), QColor(255, 183, 77)},
        {"chó", QPoint(-68, -10), QColor(161, 136, 127)},
        {"gà", QPoint(0, 16), QColor(255, 143, 0)},
    };
    for (const auto& c : cases) {
        const TExerComplexItem* place = nullptr;
        for (int i = 0; i < m->ItemCount(); ++i)
            if (m->GetItem(i)->frText == QString::fromUtf8(c.Word)) place = m->GetItem(i);
        ASSERT_TRUE(place) << c.Word;
        const QRectF r = place->frRegion.ToRectF();
        const QPoint at = QPointF(page->XPos() + r.center().x(), page->YPos() + r.top() - 110).toPoint() + c.Offset;
        const QColor got = shot.pixelColor(at);
        EXPECT_NEAR(got.red(), c.Colour.red(), 24) << c.Word;
        EXPECT_NEAR(got.green(), c.Colour.green(), 24) << c.Word;
        EXPECT_NEAR(got.blue(), c.Colour.blue(), 24) << c.Word;
    }
}
