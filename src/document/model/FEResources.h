// The pictures formatted documents share (the sound object's speaker), kept as DEX data inside
// the program.
#pragma once

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/GenResources.h"
#include <QObject>

namespace pimoli {

// One instance serves the program: made on first request, owned by the application object.
// Only the speaker is drawn; the other lists are kept for the stored forms that name them and
// hold no picture.
class TFEPublicResources : public QObject {
public:
    explicit TFEPublicResources(QObject* AOwner = nullptr);
    ~TFEPublicResources() override; // forgets the shared module when it is this one

    TDEXImage* dexSpeaker;  // 2 frames of 56 x 56 pixels at image scale 2: closed, sounding
    TDEXImage* dexTools;    // 46 frames
    TDEXImage* dexIDs;      // 2 frames
    TDEXImage* dexIndents;  // 3 frames
    TDEXImage* dexTabs;     // 5 frames
    TDEXImage* dexSwitch;   // 2 frames
};

TFEPublicResources* FEPublicResources();

// The stored pictures, as the resource tool writes them (FEResourcesData.cpp).
namespace feresourcedata {
extern const TGenResourceData Speaker;
} // namespace feresourcedata

} // namespace pimoli
