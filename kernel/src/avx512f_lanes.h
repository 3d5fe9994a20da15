// The AVX-512F lanes: registers of eight doubles, AVX-512 Foundation
// instructions only (the bit operations go through the integer forms, as
// the double forms need AVX-512DQ); no FMA.
// No include guard: included inside the path's namespace (avx512f_path.cpp),
// after <immintrin.h>, before lane_pairs.h.

using Native = __m512d;
using NativeMask = __mmask8;  // one bit per lane
constexpr uint64_t nativeLanes = 8;
constexpr bool selectIsBlend = true;

VELQUIN_LANES __m512i asInt(Native a) { return _mm512_castpd_si512(a); }
VELQUIN_LANES Native asDouble(__m512i a) { return _mm512_castsi512_pd(a); }

VELQUIN_LANES Native nativeSplat(double c) { return _mm512_set1_pd(c); }
VELQUIN_LANES Native nativeSplatBits(uint64_t u) {
  return asDouble(_mm512_set1_epi64(static_cast<long long>(u)));
}
VELQUIN_LANES Native nativeAdd(Native a, Native b) { return _mm512_add_pd(a, b); }
VELQUIN_LANES Native nativeSub(Native a, Native b) { return _mm512_sub_pd(a, b); }
VELQUIN_LANES Native nativeMul(Native a, Native b) { return _mm512_mul_pd(a, b); }
VELQUIN_LANES Native nativeDiv(Native a, Native b) { return _mm512_div_pd(a, b); }
VELQUIN_LANES Native nativeSqrt(Native a) { return _mm512_sqrt_pd(a); }
VELQUIN_LANES Native nativeNeg(Native a) {
  return asDouble(_mm512_xor_si512(asInt(a), asInt(_mm512_set1_pd(-0.0))));
}
// An and with every bit but the sign: GCC 12's _mm512_andnot_si512 passes
// an undefined register it then warns of, in a function not inlined.
VELQUIN_LANES Native nativeAbs(Native a) {
  return asDouble(_mm512_and_si512(asInt(a), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFF)));
}
VELQUIN_LANES Native nativeAnd(Native a, Native b) { return asDouble(_mm512_and_si512(asInt(a), asInt(b))); }
VELQUIN_LANES Native nativeXor(Native a, Native b) { return asDouble(_mm512_xor_si512(asInt(a), asInt(b))); }
VELQUIN_LANES Native nativeOr(Native a, Native b) { return asDouble(_mm512_or_si512(asInt(a), asInt(b))); }
VELQUIN_LANES Native nativeAddBits(Native a, Native b) {
  return asDouble(_mm512_add_epi64(asInt(a), asInt(b)));
}
VELQUIN_LANES Native nativeShiftRight52(Native a) { return asDouble(_mm512_srli_epi64(asInt(a), 52)); }
VELQUIN_LANES Native nativeShiftLeft52(Native a) { return asDouble(_mm512_slli_epi64(asInt(a), 52)); }
VELQUIN_LANES NativeMask nativeLess(Native a, Native b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
VELQUIN_LANES NativeMask nativeLessEqual(Native a, Native b) {
  return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
}
VELQUIN_LANES NativeMask nativeEqual(Native a, Native b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
VELQUIN_LANES NativeMask nativeUnordered(Native a) { return _mm512_cmp_pd_mask(a, a, _CMP_UNORD_Q); }
VELQUIN_LANES NativeMask nativeMaskOr(NativeMask a, NativeMask b) {
  return static_cast<NativeMask>(a | b);
}
// The three operations under an opmask -- a blend, a zeroing move and an
// and of masks -- are written as instructions whose operands are all
// registers: left to itself, a compiler folds a value it spilled to the
// stack into such an operation as a memory operand (GCC into a blend or
// into a compare and an and of masks, clang into a zeroing move even after
// the value had been made to pass through a register), and the kernel makes
// no masked memory access (tests/kernel/check_kernel_instructions.py).
// Each is the one instruction the intrinsic would give.
#if defined(__GNUC__) || defined(__clang__)
VELQUIN_LANES Native nativeSelect(NativeMask m, Native ifTrue, Native ifFalse) {
  Native out;
  __asm__("vblendmpd %[t], %[f], %[out]%{%[m]%}"
          : [out] "=v"(out)
          : [t] "v"(ifTrue), [f] "v"(ifFalse), [m] "Yk"(m));
  return out;
}
VELQUIN_LANES Native nativeZeroUnless(NativeMask m, Native x) {
  Native out;
  __asm__("vmovapd %[x], %[out]%{%[m]%}%{z%}" : [out] "=v"(out) : [x] "v"(x), [m] "Yk"(m));
  return out;
}
VELQUIN_LANES NativeMask nativeMaskAnd(NativeMask a, NativeMask b) {
  NativeMask out;
  __asm__("kandw %[b], %[a], %[out]" : [out] "=k"(out) : [a] "k"(a), [b] "k"(b));
  return out;
}
#else
VELQUIN_LANES Native nativeSelect(NativeMask m, Native ifTrue, Native ifFalse) {
  return _mm512_mask_blend_pd(m, ifFalse, ifTrue);
}
VELQUIN_LANES Native nativeZeroUnless(NativeMask m, Native x) { return _mm512_maskz_mov_pd(m, x); }
VELQUIN_LANES NativeMask nativeMaskAnd(NativeMask a, NativeMask b) { return static_cast<NativeMask>(a & b); }
#endif
VELQUIN_LANES bool nativeAll(NativeMask m) { return m == 0xFF; }
VELQUIN_LANES bool nativeAny(NativeMask m) { return m != 0; }
VELQUIN_LANES uint64_t nativeBits(NativeMask m) { return m; }

// Element indices of two registers, 0-7 the first and 8-15 the second.
VELQUIN_LANES __m512i indices(int i0, int i1, int i2, int i3, int i4, int i5, int i6, int i7) {
  return _mm512_set_epi64(i7, i6, i5, i4, i3, i2, i1, i0);
}

VELQUIN_LANES Native nativeLoad(const double* x) { return _mm512_loadu_pd(x); }
VELQUIN_LANES void nativeStore(double* y, Native v) { _mm512_storeu_pd(y, v); }

// Eight blocks, two per register, transposed to one element per register:
// first four blocks to (a0-3, b0-3) and (m0-3, d0-3) per pair of
// registers, then the halves of both pairs joined.
VELQUIN_LANES void nativeLoadBlocks(const double* blocks, Native& a, Native& m21, Native& b,
                             Native& d) {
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

VELQUIN_LANES void nativeStoreBlocks(double* blocks, Native l11, Native l12, Native l22) {
  const __m512i lowPairs = indices(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i highPairs = indices(4, 12, 5, 13, 6, 14, 7, 15);
  const __m512i firstTwo = indices(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i lastTwo = indices(4, 5, 12, 13, 6, 7, 14, 15);
  const __m512d upper0 = _mm512_permutex2var_pd(l11, lowPairs, l12);
  const __m512d lower0 = _mm512_permutex2var_pd(l12, lowPairs, l22);
  const __m512d upper1 = _mm512_permutex2var_pd(l11, highPairs, l12);
  const __m512d lower1 = _mm512_permutex2var_pd(l12, highPairs, l22);
  _mm512_storeu_pd(blocks, _mm512_permutex2var_pd(upper0, firstTwo, lower0));
  _mm512_storeu_pd(blocks + 8, _mm512_permutex2var_pd(upper0, lastTwo, lower0));
  _mm512_storeu_pd(blocks + 16, _mm512_permutex2var_pd(upper1, firstTwo, lower1));
  _mm512_storeu_pd(blocks + 24, _mm512_permutex2var_pd(upper1, lastTwo, lower1));
}
