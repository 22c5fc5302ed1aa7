// Checked references: how anything kept across frames or calls names a thing another owner frees.
//
// The rule, for scene objects, pictures, players, fields and file structures alike: a member that
// outlives one call never holds a bare pointer to something it does not own. It holds a
// TCheckedRef, the thing's address and its serial (unique in the process, never reused), and
// resolves it at each use through the owner, which says whether it still holds that address. An
// address the owner no longer holds, or one that now holds another thing with another serial,
// resolves to none and the reference clears itself. A raw pointer got from Get lives for one call.
#pragma once

#include <atomic>
#include <cstdint>

namespace pimoli {

// A serial no other thing of this process has had or will have; never 0.
inline uint64_t NewCheckedSerial()
{
    static std::atomic<uint64_t> next{0};
    return ++next;
}

// A base giving a thing its serial at construction. Copies get a serial of their own.
class TSerialed {
public:
    TSerialed() = default;
    TSerialed(const TSerialed&) {}
    TSerialed& operator=(const TSerialed&) { return *this; }
    uint64_t Serial() const { return FSerial; }

private:
    uint64_t FSerial = NewCheckedSerial();
};

// T has Serial(). The owner's Holds(const T*) must answer from its own lists, without touching the
// address it is asked about; the serial is read only after it says yes.
template <class T>
class TCheckedRef {
public:
    TCheckedRef() = default;
    explicit TCheckedRef(T* Thing) { Reset(Thing); }

    void Reset()
    {
        FThing = nullptr;
        FSerial = 0;
    }
    void Reset(T* Thing)
    {
        FThing = Thing;
        FSerial = Thing ? Thing->Serial() : 0;
    }
    TCheckedRef& operator=(T* Thing)
    {
        Reset(Thing);
        return *this;
    }

    // The thing while Holds(address) answers true and the address still holds the same thing;
    // otherwise none, and the reference is cleared.
    template <class THolds>
    T* Get(THolds&& Holds)
    {
        if (FThing && (!Holds(static_cast<const T*>(FThing)) || FThing->Serial() != FSerial)) Reset();
        return FThing;
    }
    template <class THolds>
    T* Peek(THolds&& Holds) const
    {
        return FThing && Holds(static_cast<const T*>(FThing)) && FThing->Serial() == FSerial ? FThing : nullptr;
    }

    bool IsSet() const { return FThing != nullptr; }
    uint64_t Serial() const { return FSerial; }
    // For comparing addresses only: never to be dereferenced.
    const void* Address() const { return FThing; }
    bool Names(const T* Thing) const { return Thing && Thing == FThing && Thing->Serial() == FSerial; }

private:
    T* FThing = nullptr;
    uint64_t FSerial = 0;
};

} // namespace pimoli
