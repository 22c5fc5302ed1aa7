// The exercise holder with picture-tracker records.
#include "ExerciseScene.h"
#include "core/GeneralTypes.h"
#include "exercises/models/Tracker.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/TrackerObj.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

QByteArray TrackerRecord(uint32_t Option)
{
    TTrackerModel m(QRectF(0, 0, 10, 10));
    m.SetImage(DibOf(StripImage(2, 60, 120)).get());
    m.AddItem({5, 5, 40, 40}, QStringLiteral("Mèo"));
    QByteArray packed;
    const QByteArray record = MakeExerRecord(8, Option, m.GetDataBuffer(nullptr, 100));
    ZCompressBuffer(record.constData(), record.size(), packed);
    return packed;
}

class HolderTrackerScene : public ChoiceScene {};

TEST_F(HolderTrackerScene, OptionBitsSetTheTrackerAndItIsNeverScored)
{
    auto* h = Add<TXQObjExerHolder>(0, 0, 300, 200);
    const struct {
        uint32_t Option;
        bool Frame, ShowHot;
        TColor Hot;
    } cases[] = {
        {0x00000000u, true, false, 0x0000FFu},
        {0x80000000u, false, false, 0x0000FFu},
        {0x40000000u, true, true, 0x0000FFu},
        {0xC0123456u, false, true, 0x123456u},
    };
    for (const auto& c : cases) {
        QByteArray block = TrackerRecord(c.Option);
        TXQExerciseItem* item = h->AddExerciseEx(block, QString());
        ASSERT_NE(item, nullptr) << c.Option;
        auto* t = dynamic_cast<TXQObjTracker*>(item->Exercise());
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->AutoReleaseImage);
        EXPECT_EQ(t->UseFrameRegion(), c.Frame) << c.Option;
        EXPECT_EQ(t->TrackerModel()->ShowHotRegion(), c.ShowHot) << c.Option;
        EXPECT_EQ(t->TrackerModel()->HotColor(), c.Hot) << c.Option;
        EXPECT_EQ(t->TrackerModel()->ItemCount(), 1);
        EXPECT_FALSE(h->CanDone());
        EXPECT_FALSE(h->ButtonsNeeded());
    }
}

} // namespace
} // namespace pimoli::test
