// Scene files: the header, the picture and sound tables, the macro block and every object kind's
// record, read as the player reads them and as the designer does (which loads every entry).
#include "FuzzCommon.h"

#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "kinds/KindList.h"

using namespace pimoli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::EnsureApplication();
    static const bool registered = [] {
        RegisterSceneObjectKinds();
        return true;
    }();
    (void)registered;
    for (bool designing : {false, true}) {
        fuzz::TInputDevice in(Data, Size);
        TXQScene scene;
        scene.Designing = designing;
        scene.LoadFromStream(in.Device());
    }
    return 0;
}
