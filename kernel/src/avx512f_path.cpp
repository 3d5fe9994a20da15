// The AVX-512F path: eight blocks per instruction, AVX-512 Foundation
// instructions only (the bit operations go through the integer forms, as
// the double forms need AVX-512DQ); uses no FMA.
#include "kernel_internal.h"

#if VELQUIN_X86

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's own intrinsics start some registers from an undefined value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velquin {
namespace avx512f {

struct Vec {
  __m512d v;
  Vec() = default;
  Vec(__m512d x) : v(x) {}
  Vec(double c) : v(_mm512_set1_pd(c)) {}
};
struct Mask {
  __mmask8 m;  // one bit per lane
};
constexpr uint64_t laneCount = 8;

inline __m512i asInt(Vec a) { return _mm512_castpd_si512(a.v); }
inline Vec asVec(__m512i a) { return _mm512_castsi512_pd(a); }

inline Vec operator+(Vec a, Vec b) { return _mm512_add_pd(a.v, b.v); }
inline Vec operator-(Vec a, Vec b) { return _mm512_sub_pd(a.v, b.v); }
inline Vec operator*(Vec a, Vec b) { return _mm512_mul_pd(a.v, b.v); }
inline Vec operator/(Vec a, Vec b) { return _mm512_div_pd(a.v, b.v); }
inline Vec operator-(Vec a) { return asVec(_mm512_xor_si512(asInt(a), asInt(Vec(-0.0)))); }
inline Mask operator<(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask operator<=(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask operator>(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask operator>=(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask operator==(Vec a, Vec b) { return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)}; }
inline Mask isNaN(Vec x) { return {_mm512_cmp_pd_mask(x.v, x.v, _CMP_UNORD_Q)}; }
inline Mask either(Mask a, Mask b) { return {static_cast<__mmask8>(a.m | b.m)}; }
inline Vec select(Mask m, Vec ifTrue, Vec ifFalse) {
  return _mm512_mask_blend_pd(m.m, ifFalse.v, ifTrue.v);
}
inline Vec sqrtLanes(Vec x) { return _mm512_sqrt_pd(x.v); }
inline Vec splatBits(uint64_t u) { return asVec(_mm512_set1_epi64(static_cast<long long>(u))); }
inline Vec absLanes(Vec x) { return asVec(_mm512_andnot_si512(asInt(Vec(-0.0)), asInt(x))); }
inline Vec andBits(Vec a, Vec b) { return asVec(_mm512_and_si512(asInt(a), asInt(b))); }
inline Vec orBits(Vec a, Vec b) { return asVec(_mm512_or_si512(asInt(a), asInt(b))); }
inline Vec addBits(Vec a, Vec b) { return asVec(_mm512_add_epi64(asInt(a), asInt(b))); }
inline Vec shiftRight52(Vec a) { return asVec(_mm512_srli_epi64(asInt(a), 52)); }
inline bool anyLane(Mask m) { return m.m != 0; }

// Element indices of two registers, 0-7 the first and 8-15 the second.
inline __m512i indices(int i0, int i1, int i2, int i3, int i4, int i5, int i6, int i7) {
  return _mm512_set_epi64(i7, i6, i5, i4, i3, i2, i1, i0);
}

// Eight blocks, two per register, transposed to one element per register:
// first four blocks to (a0-3, b0-3) and (m0-3, d0-3) per pair of
// registers, then the halves of both pairs joined.
inline void loadBlocks(const double* blocks, Vec& a, Vec& m21, Vec& b, Vec& d) {
  const __m512d z0 = _mm512_loadu_pd(blocks), z1 = _mm512_loadu_pd(blocks + 8);
  const __m512d z2 = _mm512_loadu_pd(blocks + 16), z3 = _mm512_loadu_pd(blocks + 24);
  const __m512i evens = indices(0, 4, 8, 12, 2, 6, 10, 14);
  const __m512i odds = indices(1, 5, 9, 13, 3, 7, 11, 15);
  const __m512d ab0 = _mm512_permutex2var_pd(z0, evens, z1);
  const __m512d md0 = _mm512_permutex2var_pd(z0, odds, z1);
  const __m512d ab1 = _mm512_permutex2var_pd(z2, evens, z3);
  const __m512d md1 = _mm512_permutex2var_pd(z2, odds, z3);
  a = _mm512_shuffle_f64x2(ab0, ab1, 0x44);
  b = _mm512_shuffle_f64x2(ab0, ab1, 0xEE);
  m21 = _mm512_shuffle_f64x2(md0, md1, 0x44);
  d = _mm512_shuffle_f64x2(md0, md1, 0xEE);
}

inline void storeBlocks(double* blocks, Vec l11, Vec l12, Vec l22) {
  const __m512i lowPairs = indices(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i highPairs = indices(4, 12, 5, 13, 6, 14, 7, 15);
  const __m512i firstTwo = indices(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i lastTwo = indices(4, 5, 12, 13, 6, 7, 14, 15);
  const __m512d upper0 = _mm512_permutex2var_pd(l11.v, lowPairs, l12.v);
  const __m512d lower0 = _mm512_permutex2var_pd(l12.v, lowPairs, l22.v);
  const __m512d upper1 = _mm512_permutex2var_pd(l11.v, highPairs, l12.v);
  const __m512d lower1 = _mm512_permutex2var_pd(l12.v, highPairs, l22.v);
  _mm512_storeu_pd(blocks, _mm512_permutex2var_pd(upper0, firstTwo, lower0));
  _mm512_storeu_pd(blocks + 8, _mm512_permutex2var_pd(upper0, lastTwo, lower0));
  _mm512_storeu_pd(blocks + 16, _mm512_permutex2var_pd(upper1, firstTwo, lower1));
  _mm512_storeu_pd(blocks + 24, _mm512_permutex2var_pd(upper1, lastTwo, lower1));
}

#include "lane_math.h"

bool stack(const double* input, double* output, uint64_t blockCount) {
  return stackLanes(input, output, blockCount);
}

}  // namespace avx512f
}  // namespace velquin

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif  // VELQUIN_X86
