// Source-over of premultiplied 32-bit pixels, rounded as the platform's raster engine rounds, for
// the drawing paths that write a surface's pixels themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pimoli {

// x * a / 255 on the four channels at once.
[[gnu::always_inline]] inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Source-over of premultiplied s at extra alpha Alpha (0..255).
[[gnu::always_inline]] inline void BlendPixel(uint32_t& d, uint32_t s, uint32_t Alpha)
{
    if (Alpha < 255)
        s = ByteMul(s, Alpha);
    const uint32_t a = s >> 24;
    if (a == 255)
        d = s;
    else if (s != 0)
        d = s + ByteMul(d, 255 - a);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define PIMOLI_BLEND_AVX2 1
// Eight pixels at a time where the processor has AVX2; returns how many pixels it did.
int BlendRowAvx2(uint32_t* D, const uint32_t* S, int N);
#endif

// Source-over onto D (DStride pixels a row) of Rows rows of Columns pixels, both multiples of 8,
// read down columns: pixel (c, r) is Cols[c][r] with its channels times Factor[c] / 256 (0 to
// 256), blended as BlendRow blends. False, drawing nothing, where the processor lacks AVX2.
bool BlendColumnBlocks(uint32_t* D, std::ptrdiff_t DStride, const uint32_t* const* Cols, const uint32_t* Factor,
                       int Columns, int Rows);

// Source-over of N premultiplied pixels of S onto D at full opacity: the same pixels as the
// painter's draw of an image at a whole-pixel offset.
inline void BlendRow(uint32_t* D, const uint32_t* S, int N)
{
    int x = 0;
#if defined(PIMOLI_BLEND_AVX2)
    x = BlendRowAvx2(D, S, N);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    const __m128i colorMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    for (; x + 4 <= N; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff)
            continue; // all four transparent
        __m128i* at = reinterpret_cast<__m128i*>(D + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xffff) {
            _mm_storeu_si128(at, s); // all four opaque
            continue;
        }
        // 255 - alpha of each pixel in both 16-bit halves of its lane.
        __m128i ia = _mm_srli_epi32(s, 24);
        ia = _mm_sub_epi16(full, _mm_or_si128(ia, _mm_slli_epi32(ia, 16)));
        const __m128i d = _mm_loadu_si128(at);
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, colorMask), ia);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), ia);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(colorMask, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        _mm_storeu_si128(at, _mm_add_epi8(s, _mm_or_si128(ag, rb)));
    }
#endif
    for (; x < N; ++x)
        BlendPixel(D[x], S[x], 255);
}

} // namespace pimoli
