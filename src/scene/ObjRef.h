// A reference to a scene object kept across frames or calls: a checked reference (address and
// serial) together with the scene's object generation at which the object was last found in the
// scene. TXQScene::Resolve turns it into a pointer for one call.
#pragma once

#include "core/CheckedRef.h"

#include <cstdint>

namespace pimoli {

class TXQScene;

template <class T>
class TXQObjRef {
public:
    TXQObjRef() = default;
    TXQObjRef(T* Obj) { Reset(Obj); }
    TXQObjRef& operator=(T* Obj)
    {
        Reset(Obj);
        return *this;
    }

    void Reset()
    {
        FRef.Reset();
        FFoundBy = nullptr;
    }
    void Reset(T* Obj)
    {
        FRef.Reset(Obj);
        FFoundBy = nullptr;
    }
    bool IsSet() const { return FRef.IsSet(); }
    // Whether this names Obj (the same address and serial); Obj itself must be alive.
    bool Names(const T* Obj) const { return FRef.Names(Obj); }
    // For comparing addresses only: never to be dereferenced.
    const void* Address() const { return FRef.Address(); }

private:
    friend class TXQScene;
    // Resolving is a cache update: a const holder may resolve its references.
    mutable TCheckedRef<T> FRef;
    mutable const TXQScene* FFoundBy = nullptr; // the scene that last found it, at FGeneration
    mutable uint32_t FGeneration = 0;
};

} // namespace pimoli
