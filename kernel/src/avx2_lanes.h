// The AVX2 lanes: registers of four doubles. AVX2 for the 64-bit integer
// lanes of the logarithm's reduction; no FMA.
// No include guard: included inside the path's namespace (avx2_path.cpp),
// after <immintrin.h>, before lane_pairs.h.

using Native = __m256d;
using NativeMask = __m256d;  // all ones in a lane that holds
constexpr uint64_t nativeLanes = 4;
constexpr bool selectIsBlend = true;

VELQUIN_LANES Native nativeSplat(double c) { return _mm256_set1_pd(c); }
VELQUIN_LANES Native nativeSplatBits(uint64_t u) {
  return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(u)));
}
VELQUIN_LANES Native nativeAdd(Native a, Native b) { return _mm256_add_pd(a, b); }
VELQUIN_LANES Native nativeSub(Native a, Native b) { return _mm256_sub_pd(a, b); }
VELQUIN_LANES Native nativeMul(Native a, Native b) { return _mm256_mul_pd(a, b); }
VELQUIN_LANES Native nativeDiv(Native a, Native b) { return _mm256_div_pd(a, b); }
VELQUIN_LANES Native nativeSqrt(Native a) { return _mm256_sqrt_pd(a); }
VELQUIN_LANES Native nativeNeg(Native a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
VELQUIN_LANES Native nativeAbs(Native a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
VELQUIN_LANES Native nativeAnd(Native a, Native b) { return _mm256_and_pd(a, b); }
VELQUIN_LANES Native nativeXor(Native a, Native b) { return _mm256_xor_pd(a, b); }
VELQUIN_LANES Native nativeOr(Native a, Native b) { return _mm256_or_pd(a, b); }
VELQUIN_LANES Native nativeAddBits(Native a, Native b) {
  return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
}
VELQUIN_LANES Native nativeShiftRight52(Native a) {
  return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), 52));
}
VELQUIN_LANES Native nativeShiftLeft52(Native a) {
  return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), 52));
}
VELQUIN_LANES NativeMask nativeLess(Native a, Native b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
VELQUIN_LANES NativeMask nativeLessEqual(Native a, Native b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
VELQUIN_LANES NativeMask nativeEqual(Native a, Native b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
VELQUIN_LANES NativeMask nativeUnordered(Native a) { return _mm256_cmp_pd(a, a, _CMP_UNORD_Q); }
VELQUIN_LANES NativeMask nativeMaskOr(NativeMask a, NativeMask b) { return _mm256_or_pd(a, b); }
VELQUIN_LANES Native nativeSelect(NativeMask m, Native ifTrue, Native ifFalse) {
  return _mm256_blendv_pd(ifFalse, ifTrue, m);
}
VELQUIN_LANES Native nativeZeroUnless(NativeMask m, Native x) { return _mm256_and_pd(m, x); }
VELQUIN_LANES NativeMask nativeMaskAnd(NativeMask a, NativeMask b) { return _mm256_and_pd(a, b); }
VELQUIN_LANES bool nativeAll(NativeMask m) { return _mm256_movemask_pd(m) == 0xF; }
VELQUIN_LANES bool nativeAny(NativeMask m) { return _mm256_movemask_pd(m) != 0; }
VELQUIN_LANES uint64_t nativeBits(NativeMask m) {
  return static_cast<uint64_t>(_mm256_movemask_pd(m));
}

VELQUIN_LANES Native nativeLoad(const double* x) { return _mm256_loadu_pd(x); }
VELQUIN_LANES void nativeStore(double* y, Native v) { _mm256_storeu_pd(y, v); }

// Four blocks, one per register, transposed to one element per register.
VELQUIN_LANES void nativeLoadBlocks(const double* blocks, Native& a, Native& m21, Native& b,
                             Native& d) {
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

VELQUIN_LANES void nativeStoreBlocks(double* blocks, Native l11, Native l12, Native l22) {
  const __m256d first02 = _mm256_unpacklo_pd(l11, l12);   // l11 l12 of blocks 0, 2
  const __m256d first13 = _mm256_unpackhi_pd(l11, l12);   // of blocks 1, 3
  const __m256d second02 = _mm256_unpacklo_pd(l12, l22);  // l12 l22 of blocks 0, 2
  const __m256d second13 = _mm256_unpackhi_pd(l12, l22);
  _mm256_storeu_pd(blocks, _mm256_permute2f128_pd(first02, second02, 0x20));
  _mm256_storeu_pd(blocks + 4, _mm256_permute2f128_pd(first13, second13, 0x20));
  _mm256_storeu_pd(blocks + 8, _mm256_permute2f128_pd(first02, second02, 0x31));
  _mm256_storeu_pd(blocks + 12, _mm256_permute2f128_pd(first13, second13, 0x31));
}
