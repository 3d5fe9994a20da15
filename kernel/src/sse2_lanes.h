// The SSE2 lanes: registers of two doubles, the x86-64 baseline.
// No include guard: included inside the path's namespace (sse2_path.cpp),
// after <emmintrin.h>, before lane_pairs.h.

using Native = __m128d;
using NativeMask = __m128d;  // all ones in a lane that holds
constexpr uint64_t nativeLanes = 2;
constexpr bool selectIsBlend = false;  // and/andnot/or: blendv came with SSE4.1

VELQUIN_LANES Native nativeSplat(double c) { return _mm_set1_pd(c); }
VELQUIN_LANES Native nativeSplatBits(uint64_t u) {
  return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<long long>(u)));
}
VELQUIN_LANES Native nativeAdd(Native a, Native b) { return _mm_add_pd(a, b); }
VELQUIN_LANES Native nativeSub(Native a, Native b) { return _mm_sub_pd(a, b); }
VELQUIN_LANES Native nativeMul(Native a, Native b) { return _mm_mul_pd(a, b); }
VELQUIN_LANES Native nativeDiv(Native a, Native b) { return _mm_div_pd(a, b); }
VELQUIN_LANES Native nativeSqrt(Native a) { return _mm_sqrt_pd(a); }
VELQUIN_LANES Native nativeNeg(Native a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
VELQUIN_LANES Native nativeAbs(Native a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
VELQUIN_LANES Native nativeAnd(Native a, Native b) { return _mm_and_pd(a, b); }
VELQUIN_LANES Native nativeXor(Native a, Native b) { return _mm_xor_pd(a, b); }
VELQUIN_LANES Native nativeOr(Native a, Native b) { return _mm_or_pd(a, b); }
VELQUIN_LANES Native nativeAddBits(Native a, Native b) {
  return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(a), _mm_castpd_si128(b)));
}
VELQUIN_LANES Native nativeShiftRight52(Native a) {
  return _mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(a), 52));
}
VELQUIN_LANES Native nativeShiftLeft52(Native a) {
  return _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(a), 52));
}
VELQUIN_LANES NativeMask nativeLess(Native a, Native b) { return _mm_cmplt_pd(a, b); }
VELQUIN_LANES NativeMask nativeLessEqual(Native a, Native b) { return _mm_cmple_pd(a, b); }
VELQUIN_LANES NativeMask nativeEqual(Native a, Native b) { return _mm_cmpeq_pd(a, b); }
VELQUIN_LANES NativeMask nativeUnordered(Native a) { return _mm_cmpunord_pd(a, a); }
VELQUIN_LANES NativeMask nativeMaskOr(NativeMask a, NativeMask b) { return _mm_or_pd(a, b); }
VELQUIN_LANES Native nativeSelect(NativeMask m, Native ifTrue, Native ifFalse) {
  return _mm_or_pd(_mm_and_pd(m, ifTrue), _mm_andnot_pd(m, ifFalse));
}
VELQUIN_LANES Native nativeZeroUnless(NativeMask m, Native x) { return _mm_and_pd(m, x); }
VELQUIN_LANES NativeMask nativeMaskAnd(NativeMask a, NativeMask b) { return _mm_and_pd(a, b); }
VELQUIN_LANES bool nativeAll(NativeMask m) { return _mm_movemask_pd(m) == 0x3; }
VELQUIN_LANES bool nativeAny(NativeMask m) { return _mm_movemask_pd(m) != 0; }
VELQUIN_LANES uint64_t nativeBits(NativeMask m) { return static_cast<uint64_t>(_mm_movemask_pd(m)); }

VELQUIN_LANES Native nativeLoad(const double* x) { return _mm_loadu_pd(x); }
VELQUIN_LANES void nativeStore(double* y, Native v) { _mm_storeu_pd(y, v); }

// Two blocks: the low halves hold (M11, M21), the high (M12, M22).
VELQUIN_LANES void nativeLoadBlocks(const double* blocks, Native& a, Native& m21, Native& b,
                             Native& d) {
  const __m128d low0 = _mm_loadu_pd(blocks), high0 = _mm_loadu_pd(blocks + 2);
  const __m128d low1 = _mm_loadu_pd(blocks + 4), high1 = _mm_loadu_pd(blocks + 6);
  a = _mm_unpacklo_pd(low0, low1);
  m21 = _mm_unpackhi_pd(low0, low1);
  b = _mm_unpacklo_pd(high0, high1);
  d = _mm_unpackhi_pd(high0, high1);
}

VELQUIN_LANES void nativeStoreBlocks(double* blocks, Native l11, Native l12, Native l22) {
  _mm_storeu_pd(blocks, _mm_unpacklo_pd(l11, l12));
  _mm_storeu_pd(blocks + 2, _mm_unpacklo_pd(l12, l22));
  _mm_storeu_pd(blocks + 4, _mm_unpackhi_pd(l11, l12));
  _mm_storeu_pd(blocks + 6, _mm_unpackhi_pd(l12, l22));
}
