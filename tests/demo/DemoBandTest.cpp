// Every page keeps what a child taps, drags, reads or answers inside the part of the scene that
// every window shows, as the main window's layout places the viewer.
#include "DemoRun.h"
#include "DemoScenes.h"

#include "app/AppLayout.h"
#include "objects/motion/ScaledObject.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/DrawObj.h"

#include <QTransform>

#include <QPainter>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Pictures a child reads though they take no taps.
const QStringList ReadPictures = {QStringLiteral("Meo"),   QStringLiteral("Cho"),        QStringLiteral("KindNumber"),
                                  QStringLiteral("KindSign"), QStringLiteral("WellDone"), QStringLiteral("Tile1"),
                                  QStringLiteral("Tile2"), QStringLiteral("Tile3"),      QStringLiteral("Tile4"),
                                  QStringLiteral("Tile5")};

// What the child uses: taps (a click macro or clicks taken), text, and the pictures above. A
// backdrop as wide as the band is seen wherever the window cuts it.
bool ForTheChild(TXQObjBase* Obj)
{
    const QRectF r = Obj->ObjRect();
    if (r.width() <= 0 || r.height() <= 0) return false;
    if (r.left() <= BandLeft && r.right() >= BandRight) return false;
    return Obj->macroOnClick || !Obj->IgnoreClick() || dynamic_cast<TXQObjLabel*>(Obj) ||
           ReadPictures.contains(Obj->ObjName());
}

// The scene's x range a window of that client size shows, by the window's own layout.
std::pair<double, double> ShownRange(float ClientWidth, float ClientHeight)
{
    TAppLayoutInput in;
    in.ClientWidth = ClientWidth;
    in.ClientHeight = ClientHeight;
    const TAppLayout l = ComputeAppLayout(in);
    const double perPixel = SceneWidth / l.Viewer.width();
    return {-l.Viewer.left() * perPixel, (ClientWidth - l.Viewer.left()) * perPixel};
}

// Where the object shows: its rectangle, turned and sized about its middle as drawn.
QRectF ShownRect(TXQObjBase* Obj)
{
    const QRectF r = Obj->ObjRect();
    const auto* scaled = dynamic_cast<TXQScaledObject*>(Obj);
    if (!scaled) return r;
    const QPointF mid(r.left() + r.width() * scaled->CenterPos().x(), r.top() + r.height() * scaled->CenterPos().y());
    QTransform t;
    t.translate(mid.x(), mid.y());
    t.rotate(scaled->Angle());
    t.scale(scaled->ScaleX(), scaled->ScaleY());
    t.translate(-mid.x(), -mid.y());
    return t.mapRect(r);
}

class DemoBand : public test::DemoData {};

} // namespace

TEST(DemoBandRule, EveryWindowShowsTheBand)
{
    EXPECT_EQ(BandLeft, 145);
    EXPECT_EQ(BandRight, 1155);
    const QSize windows[] = {{1024, 768}, {800, 600}, {1280, 720}, {1280, 800}, {1366, 768}, {1920, 1080},
                             {2560, 1080}, {1600, 1200}};
    double narrowest = SceneWidth;
    for (const QSize& w : windows) {
        SCOPED_TRACE(std::to_string(w.width()) + "x" + std::to_string(w.height()));
        const auto [left, right] = ShownRange(float(w.width()), float(w.height()));
        EXPECT_LE(left, BandLeft);
        EXPECT_GE(right, BandRight);
        narrowest = std::min(narrowest, right - left);
    }
    EXPECT_LT(narrowest, BandRight - BandLeft + 2) << "the band is no narrower than it must be";
}

TEST_F(DemoBand, WhatAChildUsesLiesInsideTheBand)
{
    for (const TDemoFile& f : DemoFiles) {
        SCOPED_TRACE(std::string(f.Folder) + "/" + f.FileName);
        std::unique_ptr<TXQScene> s = BuildDemoScene(f.Part, QByteArray());
        int checked = 0;
        QStringList names;
        for (TXQObjBase* obj : *s->ObjectList()) {
            if (!ForTheChild(obj)) continue;
            ++checked;
            const QRectF r = obj->ObjRect();
            EXPECT_TRUE(r.left() >= BandLeft && r.right() <= BandRight && r.top() >= 0 && r.bottom() <= SceneHeight)
                << obj->ObjName().toStdString() << " at x " << r.left() << ".." << r.right() << ", y " << r.top()
                << ".." << r.bottom();
            EXPECT_FALSE(names.contains(obj->ObjName())) << "two objects named " << obj->ObjName().toStdString();
            names << obj->ObjName();
        }
        EXPECT_GE(checked, 2) << "at least a title or a tap and the way back";

        // A row of tiles: every tile starts inside the scene.
        if (auto* row = dynamic_cast<TXQObjDraw*>(s->GetObjectName(QStringLiteral("Row")))) {
            const int step = row->DibObject()->Width() + row->Spacing();
            EXPECT_GE(row->XPos(), 0);
            EXPECT_LT(row->XPos() + (row->RepeatTime() - 1) * step, SceneWidth - row->DibObject()->Width() / 2);
        }
    }
}

// While a page plays, what moves, turns or grows stays in the band as well: every object a child
// uses, checked every few frames for some seconds of play.
TEST_F(DemoBand, WhatAChildUsesStaysInsideTheBandWhileThePagePlays)
{
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    for (const TDemoFile& f : DemoFiles) {
        SCOPED_TRACE(std::string(f.Folder) + "/" + f.FileName);
        const QString file = QString::fromLatin1(f.Folder).isEmpty()
                                 ? QString::fromLatin1(f.FileName)
                                 : QString::fromLatin1(f.Folder) + u'/' + QString::fromLatin1(f.FileName);
        THeadlessRun run;
        ASSERT_TRUE(run.Open(file, Data, user)) << run.LastError().toStdString();
        QStringList outside;
        for (int frame = 0; frame < 240; frame += 4) {
            run.RunFrames(4);
            for (TXQObjBase* obj : *run.Player()->MainScene()->ObjectList()) {
                if (!obj->Visible() || !ForTheChild(obj)) continue;
                const QRectF r = ShownRect(obj);
                const bool inside = r.left() >= BandLeft && r.right() <= BandRight && r.top() >= 0 && r.bottom() <= SceneHeight;
                if (!inside && !outside.contains(obj->ObjName())) {
                    outside << obj->ObjName();
                    ADD_FAILURE() << obj->ObjName().toStdString() << " at frame " << frame + 4 << ": x " << r.left()
                                  << ".." << r.right() << ", y " << r.top() << ".." << r.bottom();
                }
            }
        }
    }
}

// Nothing a child uses lies on another: an instruction over a slider or a picture over the way
// back hides what it covers. What shows later (hidden now) shows over things on purpose; the
// title's box is wider than its words.
TEST_F(DemoBand, WhatAChildUsesDoesNotOverlap)
{
    for (const TDemoFile& f : DemoFiles) {
        SCOPED_TRACE(std::string(f.Folder) + "/" + f.FileName);
        std::unique_ptr<TXQScene> s = BuildDemoScene(f.Part, QByteArray());
        std::vector<TXQObjBase*> used;
        for (TXQObjBase* obj : *s->ObjectList())
            if (ForTheChild(obj) && obj->Visible() && obj->ObjName() != u"Title") used.push_back(obj);
        for (size_t i = 0; i < used.size(); ++i)
            for (size_t j = i + 1; j < used.size(); ++j) {
                const QRectF a = used[i]->ObjRect(), b = used[j]->ObjRect();
                EXPECT_FALSE(a.intersects(b)) << used[i]->ObjName().toStdString() << " and "
                                              << used[j]->ObjName().toStdString();
            }
    }
}

// At 1024 x 768 the window shows the page through its layout: the way back is on screen on every
// page, and a tap where the window shows it goes back.
TEST_F(DemoBand, At1024x768EveryWayBackShowsAndWorks)
{
    TAppLayoutInput in;
    in.ClientWidth = 1024;
    in.ClientHeight = 768;
    const TAppLayout layout = ComputeAppLayout(in);
    const QString user = Dir.filePath(QStringLiteral("User"));
    ASSERT_TRUE(QDir().mkpath(user));
    for (const TDemoFile& f : DemoFiles) {
        if (f.Part == TDemoPart::User) continue;
        SCOPED_TRACE(std::string(f.Folder) + "/" + f.FileName);
        const QString file = QString::fromLatin1(f.Folder).isEmpty()
                                 ? QString::fromLatin1(f.FileName)
                                 : QString::fromLatin1(f.Folder) + u'/' + QString::fromLatin1(f.FileName);
        THeadlessRun run;
        ASSERT_TRUE(run.Open(file, Data, user)) << run.LastError().toStdString();
        run.RunFrames(2);
        QImage window(1024, 768, QImage::Format_ARGB32);
        window.fill(Qt::black);
        {
            QPainter p(&window);
            p.drawImage(layout.Viewer, run.Picture());
        }
        TXQObjBase* back = run.Player()->MainScene()->GetObjectName(QStringLiteral("Back"));
        ASSERT_TRUE(back);
        // The middle (a tap there goes back) and a point of the green disc above the arrow.
        const QPointF mid = back->ObjRect().center();
        const QPointF disc = mid - QPointF(0, back->Height() * 0.3);
        const double scale = layout.Viewer.width() / SceneWidth;
        const QPoint shown(int(layout.Viewer.left() + mid.x() * scale), int(layout.Viewer.top() + mid.y() * scale));
        ASSERT_TRUE(window.rect().contains(shown)) << "the middle of the way back is at " << shown.x();
        const QColor c(window.pixel(int(layout.Viewer.left() + disc.x() * scale), int(layout.Viewer.top() + disc.y() * scale)));
        EXPECT_GT(c.green(), c.red() + 40) << "the green button is what shows there";

        std::vector<std::pair<int, int>> events;
        run.Player()->OnUserEvent = [&events](TObject*, TXQObjBase*, int A, int B) {
            events.emplace_back(A, B);
        };
        const QPointF tap((shown.x() - layout.Viewer.left()) / scale, (shown.y() - layout.Viewer.top()) / scale);
        run.Press(tap);
        run.RunFrames(1);
        run.Release(tap);
        run.RunFrames(1);
        EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{BackEvent, 0}}));
    }
}
