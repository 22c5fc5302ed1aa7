// The documents' shared pictures: one module, a two-frame speaker that reads closed and sounding.
#include "document/model/FEResources.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Frame Index of the speaker drawn into a 56 x 56 picture, as the sound object draws it at scale 2.
QImage DrawSpeakerFrame(int Index)
{
    QImage out(56, 56, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter p(&out);
    FEPublicResources()->dexSpeaker->DrawInRect(p, QRectF(0, 0, 56, 56), 100, Index, 1, 1);
    return out;
}

bool Reddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 120; }
bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 150 && qBlue(c) > qRed(c) + 60; }

} // namespace

TEST(DocumentResourcesTest, OneSharedModuleWithATwoFrameSpeaker)
{
    TFEPublicResources* r = FEPublicResources();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(FEPublicResources(), r);
    EXPECT_EQ(r->parent(), QCoreApplication::instance());
    ASSERT_FALSE(r->dexSpeaker->IsEmpty());
    EXPECT_EQ(r->dexSpeaker->Count(), 2);
    EXPECT_EQ(r->dexSpeaker->Width(), 28); // 56 pixels a frame at scale 2
    EXPECT_EQ(r->dexSpeaker->Height(), 28);
    const struct {
        TDEXImage* image;
        int count;
    } lists[] = {{r->dexTools, 46}, {r->dexIDs, 2}, {r->dexIndents, 3}, {r->dexTabs, 5}, {r->dexSwitch, 2}};
    for (const auto& l : lists) EXPECT_EQ(l.image->Count(), l.count);

    // Closed: a red cross right of the cone; sounding: blue waves there instead, no cross.
    const QImage closed = DrawSpeakerFrame(0), open = DrawSpeakerFrame(1);
    EXPECT_TRUE(Reddish(closed.pixel(42, 28)));
    EXPECT_FALSE(Reddish(open.pixel(42, 28)));
    EXPECT_TRUE(Bluish(open.pixel(50, 28)));
    EXPECT_EQ(closed.pixel(50, 28), qRgb(255, 255, 255));
    EXPECT_TRUE(Bluish(closed.pixel(20, 28))); // the cone in both
    EXPECT_TRUE(Bluish(open.pixel(20, 28)));

    delete r; // the module forgets itself, and the next call makes a new one
    EXPECT_FALSE(FEPublicResources()->dexSpeaker->IsEmpty());
}
