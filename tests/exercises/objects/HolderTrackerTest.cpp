// The exercise holder with picture-tracker records.
#include "ExerciseScene.h"
#include "../../objects/motion/MotionTestUtil.h"
#include "core/GeneralTypes.h"
#include "exercises/models/Tracker.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/TrackerObj.h"

#include <gtest/gtest.h>
#include <limits>

namespace pimoli::test {
namespace {

// Packs a one-item picture tracker into a compressed exercise record and checks what an exercise
// holder makes of it. Each test hands such a block to AddExerciseEx and casts the resulting item's
// exercise to TXQObjTracker, whose model is then inspected. One test varies the option word of the
// record; the other shows the exercise and drives the holder with sound positions, reading the
// selected sentence back from the tracker.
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
    // The top bit turns the frame off, the next one turns hot regions on, and the low 24 bits give
    // the hot colour, with 0 leaving 0x0000FF. So 0xC0123456 has both bits set and the colour
    // 0x123456.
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

// The holder follows a narration through the shown tracker's sentences; positions past the
// 32-bit range, infinite or no number select nothing, and the narration goes on after them.
TEST_F(HolderTrackerScene, SoundPosBeyondTheTimeRange)
{
    constexpr uint16_t pnSoundPos = 321, pnSelData = 202;
    auto* h = Add<TXQObjExerHolder>(0, 0, 300, 200);
    TTrackerModel m(QRectF(0, 0, 10, 10));
    m.SetImage(DibOf(StripImage(2, 60, 120)).get());
    m.AddItem({5, 5, 40, 40}, QStringLiteral("1:100-900"));
    m.AddItem({5, 60, 40, 90}, QStringLiteral("2:1000-2000"));
    QByteArray block;
    const QByteArray record = MakeExerRecord(8, 0x40000000u, m.GetDataBuffer(nullptr, 100));
    ZCompressBuffer(record.constData(), record.size(), block);
    TXQExerciseItem* item = h->AddExerciseEx(block, QString());
    ASSERT_NE(item, nullptr);
    h->ShowExerise(0);
    auto* t = dynamic_cast<TXQObjTracker*>(item->Exercise());
    ASSERT_NE(t, nullptr);
    // The expected text comes from the model, so the test does not depend on how the model keeps
    // the "1:100-900" form.
    const QString first = t->TrackerModel()->GetItem(0)->Text();
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // 4294967296.0 is 2^32, one past the largest unsigned 32-bit value, and 9.3e18 lies just past
    // the signed 64-bit maximum of about 9.22e18.
    for (const double pos : {nan, inf, 1e33, 4294967296.0, 9.3e18}) {
        SCOPED_TRACE(pos);
        // 150 lies in 100-900. From the second round on the selection starts out empty, so this
        // also shows that the narration picks up again.
        h->SetValue(pnSoundPos, 150, QString(), nullptr);
        ASSERT_EQ(ReadText(t, pnSelData), first);
        h->SetValue(pnSoundPos, pos, QString(), nullptr);
        EXPECT_EQ(ReadText(t, pnSelData), first) << "no sentence there: the last one stays";
        h->SetValue(pnSoundPos, 1500, QString(), nullptr);
        EXPECT_EQ(ReadText(t, pnSelData), t->TrackerModel()->GetItem(1)->Text());
        // Unlike the positions in the loop's list, minus infinity clears the selection.
        h->SetValue(pnSoundPos, -inf, QString(), nullptr);
        EXPECT_EQ(ReadText(t, pnSelData), QString());
    }
}

} // namespace
} // namespace pimoli::test
