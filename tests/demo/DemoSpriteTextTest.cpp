// The lettering on the counting buttons and digit cards, as the runner shows them: white letters
// with a thin grey edge that is lighter than the strokes, and tone marks that keep apart.
#include "DemoDataFixture.h"
#include "DemoRun.h"

#include "scene/HeadlessRun.h"
#include "scene/Player.h"
#include "scene/Scene.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

using namespace pimoli;

namespace {

using DemoSpriteText = test::DemoDataTest;

bool Light(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }

bool Edge(QRgb c)
{
    const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
    return hi - lo < 25 && hi > 70 && hi < 170;
}

struct TLettering {
    int LightPixels = 0, EdgePixels = 0;
    int Parts = 0; // light pieces of 4 pixels or more, as eight-connected regions
};

TLettering Measure(const QImage& Picture, const QRect& Box)
{
    TLettering m;
    const QRect r = Box.intersected(Picture.rect());
    std::vector<char> seen(size_t(r.width()) * size_t(r.height()), 0);
    auto at = [&](int x, int y) -> char& { return seen[size_t(y - r.top()) * size_t(r.width()) + size_t(x - r.left())]; };
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = Picture.pixel(x, y);
            m.EdgePixels += Edge(c);
            if (!Light(c)) continue;
            ++m.LightPixels;
            if (at(x, y)) continue;
            int size = 0;
            std::vector<QPoint> stack{{x, y}};
            at(x, y) = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(p.x() + dx, p.y() + dy);
                        if (!r.contains(q) || at(q.x(), q.y()) || !Light(Picture.pixel(q))) continue;
                        at(q.x(), q.y()) = 1;
                        stack.push_back(q);
                    }
            }
            m.Parts += size >= 4;
        }
    return m;
}

} // namespace

TEST_F(DemoSpriteText, LettersOutweighTheirEdgesAndMarksKeepApart)
{
    const struct {
        const char* Scene;
        const char* Object;
        double Width, Height; // of the middle of the face that holds the text, clear of the rim
        int Parts;            // letters, their separate pieces and marks
    } cases[] = {
        {"User.gmf", "CountingButton", 0.7, 0.4, 5}, // Đ, e, m, circumflex, acute
        {"Counting.gmf", "Tap", 0.8, 0.5, 7},        // C, h, a, m, !, its dot, the dot below
        {"Counting.gmf", "Counter", 0.7, 0.8, 1},    // the digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Object);
        THeadlessRun run;
        ASSERT_TRUE(run.Open(QString::fromLatin1(c.Scene), Data, User)) << run.LastError().toStdString();
        run.RunFrames(2);
        TXQObjBase* obj = run.Player()->MainScene()->GetObjectName(QString::fromLatin1(c.Object));
        ASSERT_NE(obj, nullptr);
        const QRectF face = obj->ObjRect();
        QRectF text(0, 0, face.width() * c.Width, face.height() * c.Height);
        text.moveCenter(face.center());
        const TLettering m = Measure(run.Picture(), text.toRect());
        EXPECT_GT(m.LightPixels, 300);
        EXPECT_LT(m.EdgePixels * 2, m.LightPixels) << m.EdgePixels << " edge, " << m.LightPixels << " light";
        EXPECT_EQ(m.Parts, c.Parts);
    }
}
