// The main window's arithmetic: where the viewer and the letterbox bands go, how the bands tile.
#pragma once

#include "core/ViewerRule.h"

#include <QPointF>
#include <QRectF>
#include <vector>

namespace pimoli {

inline constexpr float CaptionBarHeight = 32;
inline constexpr float SceneAspect = float(ViewerAspectWidth) / ViewerAspectHeight; // viewer width per scene height

struct TAppLayoutInput {
    float ClientWidth = 0;
    float ClientHeight = 0;
    bool CaptionVisible = true;
    float CaptionHeight = CaptionBarHeight;
    bool PhoneDevice = false;
};

struct TAppLayout {
    float TopPos = 0;       // the caption bar's height when shown, else 0
    float WorkHeight = 0;   // client height below the caption bar
    float SceneHeight = 0;
    QRectF Viewer;          // may be wider than the client; the window crops its sides
    bool BandsVisible = false;
    float BandHeight = 0;   // each band, when shown
    QRectF TopBand;         // under the caption bar
    QRectF BottomBand;      // at the window's bottom
};

// Scene height = work height, except on non-phones whose client width / work height is below
// 32/19: there client width × 380 / 640. The viewer is scene height × 13/6 wide, centred; the
// bands fill what the viewer leaves above and below.
TAppLayout ComputeAppLayout(const TAppLayoutInput& In);

// The tiles that paint a band: column c and row r from 0 to Round(band / pattern) inclusive,
// tile (c, r) at (c × pattern width, r × pattern height). Empty for an empty pattern.
std::vector<QPointF> BandTilePositions(float BandWidth, float BandHeight, float PatternWidth, float PatternHeight);

// The splash picture's top-left corner while it grows from the panel's centre.
QPointF SplashPicturePos(float PanelWidth, float PanelHeight, float ScaleX, float ScaleY, float PictureWidth,
                         float PictureHeight);

} // namespace pimoli
