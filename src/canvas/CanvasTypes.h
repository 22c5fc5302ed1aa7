// Corners, corner shapes and sides of rounded rectangles, shared by the canvas and the controls.
#pragma once

#include <cstdint>

namespace pimoli {

enum TCorner : uint8_t { crTopLeft = 1, crTopRight = 2, crBottomLeft = 4, crBottomRight = 8 };
using TCorners = uint8_t;
inline constexpr TCorners AllCorners = 15;
// Round: elliptic quarter; Bevel: straight cut; InnerRound: quarter hollowed in around the
// corner point; InnerLine: a square notch of the radii.
enum class TCornerType : uint8_t { Round, Bevel, InnerRound, InnerLine };
enum TSide : uint8_t { sdTop = 1, sdLeft = 2, sdBottom = 4, sdRight = 8 };
using TSides = uint8_t;
inline constexpr TSides AllSides = 15;

} // namespace pimoli
