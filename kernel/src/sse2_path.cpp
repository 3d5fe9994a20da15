// The SSE2 path: two blocks per instruction, the x86-64 baseline.
#include "kernel_internal.h"

#if VELQUIN_X86

#include <emmintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace velquin {
namespace sse2 {

struct Vec {
  __m128d v;
  Vec() = default;
  Vec(__m128d x) : v(x) {}
  Vec(double c) : v(_mm_set1_pd(c)) {}
};
struct Mask {
  __m128d v;  // all ones in a lane that holds
};
constexpr uint64_t laneCount = 2;

inline Vec operator+(Vec a, Vec b) { return _mm_add_pd(a.v, b.v); }
inline Vec operator-(Vec a, Vec b) { return _mm_sub_pd(a.v, b.v); }
inline Vec operator*(Vec a, Vec b) { return _mm_mul_pd(a.v, b.v); }
inline Vec operator/(Vec a, Vec b) { return _mm_div_pd(a.v, b.v); }
inline Vec operator-(Vec a) { return _mm_xor_pd(a.v, _mm_set1_pd(-0.0)); }
inline Mask operator<(Vec a, Vec b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline Mask operator<=(Vec a, Vec b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline Mask operator>(Vec a, Vec b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline Mask operator>=(Vec a, Vec b) { return {_mm_cmpge_pd(a.v, b.v)}; }
inline Mask operator==(Vec a, Vec b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline Mask isNaN(Vec x) { return {_mm_cmpunord_pd(x.v, x.v)}; }
inline Mask either(Mask a, Mask b) { return {_mm_or_pd(a.v, b.v)}; }
inline Vec select(Mask m, Vec ifTrue, Vec ifFalse) {
  return _mm_or_pd(_mm_and_pd(m.v, ifTrue.v), _mm_andnot_pd(m.v, ifFalse.v));
}
inline Vec sqrtLanes(Vec x) { return _mm_sqrt_pd(x.v); }
inline Vec splatBits(uint64_t u) {
  return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(u)));
}
inline Vec absLanes(Vec x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x.v); }
inline Vec andBits(Vec a, Vec b) { return _mm_and_pd(a.v, b.v); }
inline Vec orBits(Vec a, Vec b) { return _mm_or_pd(a.v, b.v); }
inline Vec addBits(Vec a, Vec b) {
  return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(a.v), _mm_castpd_si128(b.v)));
}
inline Vec shiftRight52(Vec a) {
  return _mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(a.v), 52));
}
inline bool anyLane(Mask m) { return _mm_movemask_pd(m.v) != 0; }

// Two blocks: the low halves hold (M11, M21), the high (M12, M22).
inline void loadBlocks(const double* blocks, Vec& a, Vec& m21, Vec& b, Vec& d) {
  const __m128d low0 = _mm_loadu_pd(blocks), high0 = _mm_loadu_pd(blocks + 2);
  const __m128d low1 = _mm_loadu_pd(blocks + 4), high1 = _mm_loadu_pd(blocks + 6);
  a = _mm_unpacklo_pd(low0, low1);
  m21 = _mm_unpackhi_pd(low0, low1);
  b = _mm_unpacklo_pd(high0, high1);
  d = _mm_unpackhi_pd(high0, high1);
}

inline void storeBlocks(double* blocks, Vec l11, Vec l12, Vec l22) {
  _mm_storeu_pd(blocks, _mm_unpacklo_pd(l11.v, l12.v));
  _mm_storeu_pd(blocks + 2, _mm_unpacklo_pd(l12.v, l22.v));
  _mm_storeu_pd(blocks + 4, _mm_unpackhi_pd(l11.v, l12.v));
  _mm_storeu_pd(blocks + 6, _mm_unpackhi_pd(l12.v, l22.v));
}

#include "lane_math.h"

bool stack(const double* input, double* output, uint64_t blockCount) {
  return stackLanes(input, output, blockCount);
}

}  // namespace sse2
}  // namespace velquin

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif  // VELQUIN_X86
