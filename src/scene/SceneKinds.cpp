// The scene's object factory table; the list that fills it is kinds/KindList.cpp.
#include "scene/SceneKinds.h"

#include <array>

namespace pimoli {

namespace {

std::array<TSceneObjectKind, 256>& KindTable()
{
    static std::array<TSceneObjectKind, 256> table;
    return table;
}

} // namespace

void RegisterSceneObjectKind(uint8_t AStyle, const TSceneObjectKind& AKind) { KindTable()[AStyle] = AKind; }

void UnregisterSceneObjectKind(uint8_t AStyle) { KindTable()[AStyle] = TSceneObjectKind{}; }

const TSceneObjectKind* FindSceneObjectKind(uint8_t AStyle)
{
    const TSceneObjectKind& kind = KindTable()[AStyle];
    return kind.Read ? &kind : nullptr;
}

} // namespace pimoli
