// The rule that sizes the scene viewer in the main window, and what it means for a scene: the
// viewer is as high as the work area and scene height x 13/6 wide, centred; where the work area is
// narrower than 32:19 its height becomes client width x 380/640. A narrow window therefore shows
// at least the central scene height x 640/380 units of a scene that fills the viewer.
#pragma once

namespace pimoli {

inline constexpr int ViewerAspectWidth = 13, ViewerAspectHeight = 6;     // viewer width per height
inline constexpr int NarrowAspectWidth = 32, NarrowAspectHeight = 19;    // below this the height shrinks
inline constexpr int NarrowHeightNumerator = 380, NarrowHeightDenominator = 640; // height per client width

// The width of a viewer-filling scene that every non-phone window shows, for a scene SceneHeight
// units high: the client is at least 32:19 of the viewer's height (640/380 is the same ratio).
constexpr double AlwaysShownSceneWidth(double SceneHeight)
{
    return SceneHeight * NarrowHeightDenominator / NarrowHeightNumerator;
}

} // namespace pimoli
