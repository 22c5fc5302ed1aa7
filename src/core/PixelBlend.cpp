// The AVX2 form of the row blend, chosen at run time: the build targets every x86-64 processor.
#include "core/PixelBlend.h"

#if defined(PIMOLI_BLEND_AVX2)
#include <immintrin.h>

namespace pimoli {

namespace {

[[gnu::target("avx2")]] int BlendRowAvx2Body(uint32_t* D, const uint32_t* S, int N)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    const __m256i colorMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i half = _mm256_set1_epi16(0x80);
    int x = 0;
    for (; x + 8 <= N; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + x));
        if (_mm256_testz_si256(s, s))
            continue; // all eight transparent
        __m256i* at = reinterpret_cast<__m256i*>(D + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
            _mm256_storeu_si256(at, s); // all eight opaque
            continue;
        }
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
    return x;
}

// Asked once; the processor's feature table is filled first, whatever runs before it.
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

int BlendRowAvx2(uint32_t* D, const uint32_t* S, int N) { return HasAvx2 ? BlendRowAvx2Body(D, S, N) : 0; }

} // namespace pimoli

#endif
