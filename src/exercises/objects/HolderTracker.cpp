// The exercise holder's picture-tracker builder, in a unit of its own: the tracker's hot-track
// event type shares its name with the complex page's and the two headers cannot meet.
#include "exercises/objects/Holder.h"

#include "exercises/models/Tracker.h"
#include "exercises/objects/TrackerObj.h"

namespace pimoli {

TXQObjExercise* TXQObjExerHolder::BuildTracker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjTracker;
    obj->AutoReleaseImage = false;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    obj->OnHottrack = [this](TObject*, const TTrackerRect&, const QString& ID) { ExerciseHottrack(ID); };
    obj->SetEnableUpdate(true);
    TTrackerModel* m = obj->TrackerModel();
    m->SetShowHotRegion((AOption & (1u << 30)) != 0);
    obj->SetUseFrameRegion((AOption & (1u << 31)) == 0);
    if (const TColor c = AOption & 0xFFFFFF) m->SetHotColor(c);
    if (!AData.isEmpty()) obj->SetDataBuffer(AData);
    return obj;
}

} // namespace pimoli
