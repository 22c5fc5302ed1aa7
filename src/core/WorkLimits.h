// Bounds on the work and memory that a number from a file or a script can ask for, beside the
// picture limit.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace pimoli {

// Bytes an old packed picture's bitmap may inflate to beyond what its own header needs.
inline constexpr int64_t DibInflateSlack = 4096;
// The largest info header an old packed picture's bitmap may have (the largest known is 124).
inline constexpr uint32_t DibMaxInfoHeader = 1024;
// The pixels all tiles of a tiled large image may hold together (8192 x 4096, 128 MB).
inline constexpr int64_t MaxLargeImagePixels = int64_t(1) << 25;
// Items of one motion path; a longer line is sampled with a larger step, so it still ends where
// it was aimed and is walked in at most this many frames.
inline constexpr int64_t MaxPathItems = int64_t(1) << 16;
// Leader dots one tab gap draws, over the visible span or, on a canvas of no known size, from
// the gap's start.
inline constexpr int64_t MaxLeaderDots = int64_t(1) << 16;
// Pixels a drop test looks at in the overlap of two objects; a larger overlap is sampled.
inline constexpr int64_t MaxDropScanPixels = int64_t(1) << 20;
// Bytes a packed memo document or exercise record may inflate to (64 MB): a document's parts
// carry no total of their own; an exercise record is held to its header's lengths besides.
inline constexpr int64_t MaxPackedRecordSize = int64_t(1) << 26;
// Bytes an exercise record may inflate to beyond the lengths its header gives.
inline constexpr int64_t ExerRecordSlack = 4096;

// Inflates Size bytes at Buffer as one zlib stream of at most Limit bytes (and at most
// MaxInflatedSize); empty when it fails or would inflate past Limit.
QByteArray ZDecompressWithin(const void* Buffer, qsizetype Size, qsizetype Limit);

// The first bytes (at most Count) that the zlib stream at Buffer inflates to; fewer when the stream
// is shorter, empty when it is damaged before them.
QByteArray ZInflatePrefix(const void* Buffer, qsizetype Size, qsizetype Count);

} // namespace pimoli
