// The Math page's equation card: a picture drawn from an equation, shown under the number words,
// its letters in violet and its Greek symbol in orange at the right end.
#include "DemoRun.h"
#include "DemoScenes.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

class DemoEquation : public test::DemoData {};

} // namespace

TEST_F(DemoEquation, TheCardShowsTheEquationBesideTheNumbers)
{
    THeadlessRun run;
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(run.Open(QStringLiteral("Math/Start.gmf"), Data, user)) << run.LastError().toStdString();
    TXQScene* page = run.Player()->MainScene();
    TXQObjBase* card = page->GetObjectName(QStringLiteral("PhuongTrinh"));
    ASSERT_NE(card, nullptr);
    const QRect r = card->ObjRect().toRect();
    EXPECT_EQ(r, QRect(1096, 315, 190, 110));
    // Clear of the number-words card above it and of the last ball on its left.
    EXPECT_GE(r.top(), page->GetObjectName(QString::fromLatin1(NumberWordsCard))->ObjRect().bottom());
    EXPECT_GE(r.left(), page->GetObjectName(QStringLiteral("Ball3_3"))->ObjRect().right());

    run.RunFrames(2);
    const QImage frame = run.Picture().scaled(SceneWidth, SceneHeight);
    auto violet = [](QRgb c) { return qBlue(c) > 120 && qRed(c) < 110 && qGreen(c) < 110; };
    auto orange = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 70 && qGreen(c) < 170 && qBlue(c) < 90; };
    int letters = 0, symbolLeft = 0, symbolRight = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
        for (int x = r.left(); x < r.right(); ++x) {
            const QRgb c = frame.pixel(x, y);
            letters += violet(c);
            (x < r.left() + r.width() * 2 / 3 ? symbolLeft : symbolRight) += orange(c);
        }
    EXPECT_GT(letters, 150);
    EXPECT_GT(symbolRight, 20);
    EXPECT_EQ(symbolLeft, 0);
}
