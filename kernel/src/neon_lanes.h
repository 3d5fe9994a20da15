// The NEON lanes: registers of two doubles, the AArch64 baseline; no fused
// multiply-add (the compilers fuse by default there, which the kernel's
// pragma and flags turn off).
// No include guard: included inside the path's namespace (neon_path.cpp),
// after <arm_neon.h>, before lane_pairs.h.

using Native = float64x2_t;
using NativeMask = uint64x2_t;  // all ones in a lane that holds
constexpr uint64_t nativeLanes = 2;
constexpr bool selectIsBlend = true;  // bsl

VELQUIN_LANES uint64x2_t asBits(Native a) { return vreinterpretq_u64_f64(a); }
VELQUIN_LANES Native asDouble(uint64x2_t a) { return vreinterpretq_f64_u64(a); }

// A constant made once where the compiler likes, then kept: clang would
// otherwise rebuild each 64-bit constant from four immediates and a dup in
// every iteration of every step loop (26 instructions a block; measured
// with bench/count_instructions.py), which the empty asm, opaque to it,
// forbids. It changes no value.
VELQUIN_LANES Native opaque(Native v) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+w"(v));
#endif
  return v;
}
VELQUIN_LANES Native nativeSplat(double c) { return opaque(vdupq_n_f64(c)); }
VELQUIN_LANES Native nativeSplatBits(uint64_t u) { return opaque(asDouble(vdupq_n_u64(u))); }
VELQUIN_LANES Native nativeAdd(Native a, Native b) { return vaddq_f64(a, b); }
VELQUIN_LANES Native nativeSub(Native a, Native b) { return vsubq_f64(a, b); }
VELQUIN_LANES Native nativeMul(Native a, Native b) { return vmulq_f64(a, b); }
VELQUIN_LANES Native nativeDiv(Native a, Native b) { return vdivq_f64(a, b); }
VELQUIN_LANES Native nativeSqrt(Native a) { return vsqrtq_f64(a); }
// The sign bit flipped or cleared as bits, NaN included, as on every path.
VELQUIN_LANES Native nativeNeg(Native a) {
  return asDouble(veorq_u64(asBits(a), vdupq_n_u64(0x8000000000000000u)));
}
VELQUIN_LANES Native nativeAbs(Native a) {
  return asDouble(vbicq_u64(asBits(a), vdupq_n_u64(0x8000000000000000u)));
}
VELQUIN_LANES Native nativeAnd(Native a, Native b) { return asDouble(vandq_u64(asBits(a), asBits(b))); }
VELQUIN_LANES Native nativeXor(Native a, Native b) { return asDouble(veorq_u64(asBits(a), asBits(b))); }
VELQUIN_LANES Native nativeOr(Native a, Native b) { return asDouble(vorrq_u64(asBits(a), asBits(b))); }
VELQUIN_LANES Native nativeAddBits(Native a, Native b) {
  return asDouble(vaddq_u64(asBits(a), asBits(b)));
}
VELQUIN_LANES Native nativeShiftRight52(Native a) { return asDouble(vshrq_n_u64(asBits(a), 52)); }
VELQUIN_LANES Native nativeShiftLeft52(Native a) { return asDouble(vshlq_n_u64(asBits(a), 52)); }
VELQUIN_LANES NativeMask nativeLess(Native a, Native b) { return vcltq_f64(a, b); }
VELQUIN_LANES NativeMask nativeLessEqual(Native a, Native b) { return vcleq_f64(a, b); }
VELQUIN_LANES NativeMask nativeEqual(Native a, Native b) { return vceqq_f64(a, b); }
VELQUIN_LANES NativeMask nativeUnordered(Native a) {
  return vreinterpretq_u64_u32(vmvnq_u32(vreinterpretq_u32_u64(vceqq_f64(a, a))));
}
VELQUIN_LANES NativeMask nativeMaskOr(NativeMask a, NativeMask b) { return vorrq_u64(a, b); }
VELQUIN_LANES Native nativeSelect(NativeMask m, Native ifTrue, Native ifFalse) {
  return vbslq_f64(m, ifTrue, ifFalse);
}
VELQUIN_LANES Native nativeZeroUnless(NativeMask m, Native x) { return asDouble(vandq_u64(m, asBits(x))); }
VELQUIN_LANES NativeMask nativeMaskAnd(NativeMask a, NativeMask b) { return vandq_u64(a, b); }
// Masks are all ones or all zeros in each lane, so the 32-bit halves tell.
VELQUIN_LANES bool nativeAll(NativeMask m) { return vminvq_u32(vreinterpretq_u32_u64(m)) != 0; }
VELQUIN_LANES bool nativeAny(NativeMask m) { return vmaxvq_u32(vreinterpretq_u32_u64(m)) != 0; }
VELQUIN_LANES uint64_t nativeBits(NativeMask m) {
  return (vgetq_lane_u64(m, 0) & 1) | (vgetq_lane_u64(m, 1) & 2);
}

VELQUIN_LANES Native nativeLoad(const double* x) { return vld1q_f64(x); }
VELQUIN_LANES void nativeStore(double* y, Native v) { vst1q_f64(y, v); }

// Two blocks, de-interleaved by four: element i of each block to register i.
VELQUIN_LANES void nativeLoadBlocks(const double* blocks, Native& a, Native& m21, Native& b,
                                    Native& d) {
  const float64x2x4_t elements = vld4q_f64(blocks);
  a = elements.val[0];
  m21 = elements.val[1];
  b = elements.val[2];
  d = elements.val[3];
}

VELQUIN_LANES void nativeStoreBlocks(double* blocks, Native l11, Native l12, Native l22) {
  const float64x2x4_t elements = {{l11, l12, l12, l22}};
  vst4q_f64(blocks, elements);
}
