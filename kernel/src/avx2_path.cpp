// The AVX2 path: four blocks per instruction. Needs AVX2 for the 64-bit
// integer lanes of the logarithm's reduction; uses no FMA.
#include "kernel_internal.h"

#if VELQUIN_X86

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velquin {
namespace avx2 {

struct Vec {
  __m256d v;
  Vec() = default;
  Vec(__m256d x) : v(x) {}
  Vec(double c) : v(_mm256_set1_pd(c)) {}
};
struct Mask {
  __m256d v;  // all ones in a lane that holds
};
constexpr uint64_t laneCount = 4;

inline Vec operator+(Vec a, Vec b) { return _mm256_add_pd(a.v, b.v); }
inline Vec operator-(Vec a, Vec b) { return _mm256_sub_pd(a.v, b.v); }
inline Vec operator*(Vec a, Vec b) { return _mm256_mul_pd(a.v, b.v); }
inline Vec operator/(Vec a, Vec b) { return _mm256_div_pd(a.v, b.v); }
inline Vec operator-(Vec a) { return _mm256_xor_pd(a.v, _mm256_set1_pd(-0.0)); }
inline Mask operator<(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
inline Mask operator<=(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
inline Mask operator>(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
inline Mask operator>=(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
inline Mask operator==(Vec a, Vec b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
inline Mask isNaN(Vec x) { return {_mm256_cmp_pd(x.v, x.v, _CMP_UNORD_Q)}; }
inline Mask either(Mask a, Mask b) { return {_mm256_or_pd(a.v, b.v)}; }
inline Vec select(Mask m, Vec ifTrue, Vec ifFalse) {
  return _mm256_blendv_pd(ifFalse.v, ifTrue.v, m.v);
}
inline Vec sqrtLanes(Vec x) { return _mm256_sqrt_pd(x.v); }
inline Vec splatBits(uint64_t u) {
  return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(u)));
}
inline Vec absLanes(Vec x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x.v); }
inline Vec andBits(Vec a, Vec b) { return _mm256_and_pd(a.v, b.v); }
inline Vec orBits(Vec a, Vec b) { return _mm256_or_pd(a.v, b.v); }
inline Vec addBits(Vec a, Vec b) {
  return _mm256_castsi256_pd(
      _mm256_add_epi64(_mm256_castpd_si256(a.v), _mm256_castpd_si256(b.v)));
}
inline Vec shiftRight52(Vec a) {
  return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a.v), 52));
}
inline bool anyLane(Mask m) { return _mm256_movemask_pd(m.v) != 0; }

// Four blocks, one per register, transposed to one element per register.
inline void loadBlocks(const double* blocks, Vec& a, Vec& m21, Vec& b, Vec& d) {
  const __m256d block0 = _mm256_loadu_pd(blocks), block1 = _mm256_loadu_pd(blocks + 4);
  const __m256d block2 = _mm256_loadu_pd(blocks + 8), block3 = _mm256_loadu_pd(blocks + 12);
  const __m256d ab01 = _mm256_unpacklo_pd(block0, block1);  // a0 a1 b0 b1
  const __m256d md01 = _mm256_unpackhi_pd(block0, block1);  // m0 m1 d0 d1
  const __m256d ab23 = _mm256_unpacklo_pd(block2, block3);
  const __m256d md23 = _mm256_unpackhi_pd(block2, block3);
  a = _mm256_permute2f128_pd(ab01, ab23, 0x20);
  b = _mm256_permute2f128_pd(ab01, ab23, 0x31);
  m21 = _mm256_permute2f128_pd(md01, md23, 0x20);
  d = _mm256_permute2f128_pd(md01, md23, 0x31);
}

inline void storeBlocks(double* blocks, Vec l11, Vec l12, Vec l22) {
  const __m256d first02 = _mm256_unpacklo_pd(l11.v, l12.v);   // l11 l12 of 0, 2
  const __m256d first13 = _mm256_unpackhi_pd(l11.v, l12.v);   // of 1, 3
  const __m256d second02 = _mm256_unpacklo_pd(l12.v, l22.v);  // l12 l22 of 0, 2
  const __m256d second13 = _mm256_unpackhi_pd(l12.v, l22.v);
  _mm256_storeu_pd(blocks, _mm256_permute2f128_pd(first02, second02, 0x20));
  _mm256_storeu_pd(blocks + 4, _mm256_permute2f128_pd(first13, second13, 0x20));
  _mm256_storeu_pd(blocks + 8, _mm256_permute2f128_pd(first02, second02, 0x31));
  _mm256_storeu_pd(blocks + 12, _mm256_permute2f128_pd(first13, second13, 0x31));
}

#include "lane_math.h"

bool stack(const double* input, double* output, uint64_t blockCount) {
  return stackLanes(input, output, blockCount);
}

}  // namespace avx2
}  // namespace velquin

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif  // VELQUIN_X86
