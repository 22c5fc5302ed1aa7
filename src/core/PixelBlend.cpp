// The AVX2 forms of the blends, chosen at run time: the build targets every x86-64 processor.
#include "core/PixelBlend.h"

#if defined(PIMOLI_BLEND_AVX2)
#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace pimoli {

namespace {

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load8(const uint32_t* P)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
}

// Source-over of eight premultiplied pixels s onto the eight at At, rounded as BlendRow rounds.
[[gnu::target("avx2"), gnu::always_inline]] inline void Blend8(uint32_t* At, __m256i s)
{
    if (_mm256_testz_si256(s, s))
        return; // all eight transparent
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    auto* at = reinterpret_cast<__m256i*>(At);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
        _mm256_storeu_si256(at, s); // all eight opaque
        return;
    }
    const __m256i colorMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(0x80);
    // 255 - alpha of each pixel in both 16-bit halves of its lane.
    __m256i ia = _mm256_srli_epi32(s, 24);
    ia = _mm256_sub_epi16(full, _mm256_or_si256(ia, _mm256_slli_epi32(ia, 16)));
    const __m256i d = _mm256_loadu_si256(at);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(d, colorMask), ia);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), ia);
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
    ag = _mm256_andnot_si256(colorMask, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
    _mm256_storeu_si256(at, _mm256_add_epi8(s, _mm256_or_si256(ag, rb)));
}

[[gnu::target("avx2")]] int BlendRowAvx2Body(uint32_t* D, const uint32_t* S, int N)
{
    int x = 0;
    for (; x + 8 <= N; x += 8) Blend8(D + x, Load8(S + x));
    return x;
}

// Each channel times its lane's factor / 256 (factors 0..256 in both 16-bit halves of a lane).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Scale8(__m256i s, __m256i f)
{
    const __m256i colorMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, colorMask), f), 8);
    const __m256i ag = _mm256_andnot_si256(colorMask, _mm256_mullo_epi16(_mm256_srli_epi16(s, 8), f));
    return _mm256_or_si256(rb, ag);
}

enum : uint8_t { BlockEmpty, BlockFull, BlockScaled };

// One block of eight columns by eight rows: rows R to R + 7 of columns Col[0] to Col[7], of the
// given kind, blended onto the eight rows from Band.
[[gnu::target("avx2"), gnu::always_inline]] inline void BlendBlock(uint32_t* Band, std::ptrdiff_t DStride,
                                                                   const uint32_t* const* Col, int R, uint8_t Kind,
                                                                   const uint32_t* Factor)
{
    if (Kind == BlockEmpty) return;
    // Each column further down: more streams than a prefetcher follows.
    for (int k = 0; k < 8; ++k)
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(Col[k] + R) + 64 * sizeof(uint32_t)), _MM_HINT_T0);
    const __m256i c0 = Load8(Col[0] + R), c1 = Load8(Col[1] + R), c2 = Load8(Col[2] + R), c3 = Load8(Col[3] + R);
    const __m256i c4 = Load8(Col[4] + R), c5 = Load8(Col[5] + R), c6 = Load8(Col[6] + R), c7 = Load8(Col[7] + R);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(c0, c1), _mm256_or_si256(c2, c3)),
                                        _mm256_or_si256(_mm256_or_si256(c4, c5), _mm256_or_si256(c6, c7)));
    if (_mm256_testz_si256(any, any)) return; // a transparent block
    // Eight columns of eight pixels into eight rows.
    const __m256i t0 = _mm256_unpacklo_epi32(c0, c1), t1 = _mm256_unpackhi_epi32(c0, c1);
    const __m256i t2 = _mm256_unpacklo_epi32(c2, c3), t3 = _mm256_unpackhi_epi32(c2, c3);
    const __m256i t4 = _mm256_unpacklo_epi32(c4, c5), t5 = _mm256_unpackhi_epi32(c4, c5);
    const __m256i t6 = _mm256_unpacklo_epi32(c6, c7), t7 = _mm256_unpackhi_epi32(c6, c7);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    __m256i row[8] = {
        _mm256_permute2x128_si256(u0, u4, 0x20), _mm256_permute2x128_si256(u1, u5, 0x20),
        _mm256_permute2x128_si256(u2, u6, 0x20), _mm256_permute2x128_si256(u3, u7, 0x20),
        _mm256_permute2x128_si256(u0, u4, 0x31), _mm256_permute2x128_si256(u1, u5, 0x31),
        _mm256_permute2x128_si256(u2, u6, 0x31), _mm256_permute2x128_si256(u3, u7, 0x31),
    };
    if (Kind == BlockScaled) {
        const __m256i f = Load8(Factor);
        for (__m256i& v : row) v = Scale8(v, f);
    }
    for (int k = 0; k < 8; ++k) Blend8(Band + std::ptrdiff_t(k) * DStride, row[k]);
}

[[gnu::target("avx2")]] void BlendColumnBlocksBody(uint32_t* D, std::ptrdiff_t DStride, const uint32_t* const* Cols,
                                                  const uint32_t* Factor, int Columns, int Rows)
{
    const int groups = Columns / 8;
    std::vector<uint8_t> kind(static_cast<size_t>(groups));
    std::vector<uint32_t> factor(static_cast<size_t>(Columns)); // in both 16-bit halves of a lane
    for (int g = 0; g < groups; ++g) {
        bool empty = true, full = true;
        for (int k = 0; k < 8; ++k) {
            const uint32_t v = std::min<uint32_t>(Factor[g * 8 + k], 256);
            factor[size_t(g * 8 + k)] = v | v << 16;
            empty = empty && v == 0;
            full = full && v == 256;
        }
        kind[size_t(g)] = empty ? BlockEmpty : full ? BlockFull : BlockScaled;
    }
    // In tiles of columns from top to bottom, so that the cache lines of the columns one block
    // row reads are still in the first-level cache for the next.
    constexpr int TileGroups = 16;
    for (int g0 = 0; g0 < groups; g0 += TileGroups) {
        const int g1 = std::min(groups, g0 + TileGroups);
        for (int r = 0; r + 8 <= Rows; r += 8) {
            uint32_t* const band = D + std::ptrdiff_t(r) * DStride;
            for (int g = g0; g < g1; ++g)
                BlendBlock(band + g * 8, DStride, Cols + g * 8, r, kind[size_t(g)], factor.data() + g * 8);
        }
    }
}

// Asked once; the processor's feature table is filled first, whatever runs before it.
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

int BlendRowAvx2(uint32_t* D, const uint32_t* S, int N) { return HasAvx2 ? BlendRowAvx2Body(D, S, N) : 0; }

bool BlendColumnBlocks(uint32_t* D, std::ptrdiff_t DStride, const uint32_t* const* Cols, const uint32_t* Factor,
                       int Columns, int Rows)
{
    if (!HasAvx2) return false;
    BlendColumnBlocksBody(D, DStride, Cols, Factor, Columns, Rows);
    return true;
}

} // namespace pimoli

#else

namespace pimoli {

bool BlendColumnBlocks(uint32_t*, std::ptrdiff_t, const uint32_t* const*, const uint32_t*, int, int) { return false; }

} // namespace pimoli

#endif
