// Scripts run from inside a routine: what the routine may keep across the call.
//
// The rule: a routine that runs a script (an event macro, a status command, a font or page macro,
// ProcessLoop, anything that can reach the macro interpreter) holds nothing across the call that
// the script can free, resize, reload or reorder. After the call it takes again what it needs: a
// checked reference resolved anew, an index or count checked against the list as it now is, a
// loop restarted or ended, a drawing surface asked for again. Where taking it again does not fit
// (a loop that must finish what it began, a player whose Step is on the stack), the routine pins
// what it holds for the call: a TPinnedRelease parks whatever its owner is asked to free while a
// TScriptPin on it lives, and frees it when the last pin ends. A pinned thing may be replaced in
// its owner's field meanwhile: the routine must still read the owner's field again after the call
// and use what is there now, the parked thing only to finish its own step.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace pimoli {

// Frees T, or parks it while pinned. Owners keep one beside the thing they own and call Release
// in place of reset(); the routine that runs a script takes a TScriptPin for the call.
template <class T>
class TPinnedRelease {
public:
    TPinnedRelease() = default;
    TPinnedRelease(const TPinnedRelease&) = delete;
    TPinnedRelease& operator=(const TPinnedRelease&) = delete;
    ~TPinnedRelease() { FParked.clear(); }

    void Release(std::unique_ptr<T> Thing)
    {
        if (!Thing) return;
        if (FPins > 0) FParked.push_back(std::move(Thing));
        // else Thing is freed here
    }
    bool Pinned() const { return FPins > 0; }

    class TScriptPin {
    public:
        explicit TScriptPin(TPinnedRelease& Owner) : FOwner(&Owner) { ++FOwner->FPins; }
        TScriptPin(const TScriptPin&) = delete;
        TScriptPin& operator=(const TScriptPin&) = delete;
        ~TScriptPin()
        {
            if (--FOwner->FPins == 0) {
                // Freeing may run destructors that pin again: take the list out first.
                std::vector<std::unique_ptr<T>> parked;
                parked.swap(FOwner->FParked);
            }
        }

    private:
        TPinnedRelease* FOwner;
    };

private:
    int FPins = 0;
    std::vector<std::unique_ptr<T>> FParked;
};

template <class T>
using TScriptPin = typename TPinnedRelease<T>::TScriptPin;

} // namespace pimoli
