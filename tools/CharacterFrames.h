// The demo's character "Kid", drawn here frame by frame: standing, walking right, walking left
// (the same steps turned round) and waving, written as a character file.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace pimoli::demo {

// The file's name in the Data folder, where the character page's scene finds it.
inline constexpr const char* KidFileName = "Kid.chr";
// The walking gestures' step in pixels per finished frame, at full size.
inline constexpr int KidStep = 6;

// The character file at that height in pixels (the width is two thirds of it), in version 2.0
// (a picture per frame) or 3.0 (one strip per gesture); empty when it cannot be written.
QByteArray KidCharacterBytes(int Height, uint32_t Version);

} // namespace pimoli::demo
