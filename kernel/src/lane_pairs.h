// Lanes made of two native registers, for the vector paths.
//
// One group of lanes is a long chain of dependent operations (division,
// polynomial, the next function); two independent registers per operation
// give the CPU a second chain to run while the first waits, which one
// register alone leaves idle. Lane i of a pair is lane i of `lo` for i
// below nativeLanes, else lane i - nativeLanes of `hi`.
//
// Included inside a path's namespace after it defines Native (a register of
// doubles), NativeMask, nativeLanes and the native* operations used below.
// No include guard: once per path.

struct Vec {
  Native lo, hi;
  Vec() = default;
  Vec(Native low, Native high) : lo(low), hi(high) {}
  Vec(double c) : lo(nativeSplat(c)), hi(lo) {}
};
struct Mask {
  NativeMask lo, hi;
};
constexpr uint64_t laneCount = 2 * nativeLanes;

VELQUIN_LANES Vec operator+(Vec a, Vec b) { return {nativeAdd(a.lo, b.lo), nativeAdd(a.hi, b.hi)}; }
VELQUIN_LANES Vec operator-(Vec a, Vec b) { return {nativeSub(a.lo, b.lo), nativeSub(a.hi, b.hi)}; }
VELQUIN_LANES Vec operator*(Vec a, Vec b) { return {nativeMul(a.lo, b.lo), nativeMul(a.hi, b.hi)}; }
VELQUIN_LANES Vec operator/(Vec a, Vec b) { return {nativeDiv(a.lo, b.lo), nativeDiv(a.hi, b.hi)}; }
VELQUIN_LANES Vec andBits(Vec a, Vec b) { return {nativeAnd(a.lo, b.lo), nativeAnd(a.hi, b.hi)}; }
VELQUIN_LANES Vec xorBits(Vec a, Vec b) { return {nativeXor(a.lo, b.lo), nativeXor(a.hi, b.hi)}; }
VELQUIN_LANES Vec orBits(Vec a, Vec b) { return {nativeOr(a.lo, b.lo), nativeOr(a.hi, b.hi)}; }
VELQUIN_LANES Vec addBits(Vec a, Vec b) { return {nativeAddBits(a.lo, b.lo), nativeAddBits(a.hi, b.hi)}; }
VELQUIN_LANES Vec shiftRight52(Vec a) { return {nativeShiftRight52(a.lo), nativeShiftRight52(a.hi)}; }
VELQUIN_LANES Vec shiftLeft52(Vec a) { return {nativeShiftLeft52(a.lo), nativeShiftLeft52(a.hi)}; }
VELQUIN_LANES Vec squareRoot(Vec a) { return {nativeSqrt(a.lo), nativeSqrt(a.hi)}; }
VELQUIN_LANES Vec splatBits(uint64_t u) {
  const Native bits = nativeSplatBits(u);
  return {bits, bits};
}
VELQUIN_LANES Vec operator-(Vec a) { return {nativeNeg(a.lo), nativeNeg(a.hi)}; }
VELQUIN_LANES Vec clearSign(Vec a) { return {nativeAbs(a.lo), nativeAbs(a.hi)}; }

VELQUIN_LANES Mask operator<(Vec a, Vec b) { return {nativeLess(a.lo, b.lo), nativeLess(a.hi, b.hi)}; }
VELQUIN_LANES Mask operator>(Vec a, Vec b) { return {nativeLess(b.lo, a.lo), nativeLess(b.hi, a.hi)}; }
VELQUIN_LANES Mask operator<=(Vec a, Vec b) {
  return {nativeLessEqual(a.lo, b.lo), nativeLessEqual(a.hi, b.hi)};
}
VELQUIN_LANES Mask operator>=(Vec a, Vec b) {
  return {nativeLessEqual(b.lo, a.lo), nativeLessEqual(b.hi, a.hi)};
}
VELQUIN_LANES Mask operator==(Vec a, Vec b) { return {nativeEqual(a.lo, b.lo), nativeEqual(a.hi, b.hi)}; }
VELQUIN_LANES Mask isNaN(Vec a) { return {nativeUnordered(a.lo), nativeUnordered(a.hi)}; }
VELQUIN_LANES Mask either(Mask a, Mask b) { return {nativeMaskOr(a.lo, b.lo), nativeMaskOr(a.hi, b.hi)}; }
VELQUIN_LANES Vec select(Mask m, Vec ifTrue, Vec ifFalse) {
  return {nativeSelect(m.lo, ifTrue.lo, ifFalse.lo), nativeSelect(m.hi, ifTrue.hi, ifFalse.hi)};
}
VELQUIN_LANES Vec zeroUnless(Mask m, Vec x) {
  return {nativeZeroUnless(m.lo, x.lo), nativeZeroUnless(m.hi, x.hi)};
}
VELQUIN_LANES Mask both(Mask a, Mask b) { return {nativeMaskAnd(a.lo, b.lo), nativeMaskAnd(a.hi, b.hi)}; }
VELQUIN_LANES bool anyLane(Mask m) { return nativeAny(nativeMaskOr(m.lo, m.hi)); }
VELQUIN_LANES bool everyLane(Mask m) { return nativeAll(nativeMaskAnd(m.lo, m.hi)); }
VELQUIN_LANES uint64_t laneBits(Mask m) { return nativeBits(m.lo) | nativeBits(m.hi) << nativeLanes; }

VELQUIN_LANES Vec loadLanes(const double* x) {
  return {nativeLoad(x), nativeLoad(x + nativeLanes)};
}
VELQUIN_LANES void storeLanes(double* y, Vec v) {
  nativeStore(y, v.lo);
  nativeStore(y + nativeLanes, v.hi);
}

VELQUIN_LANES void loadBlocks(const double* blocks, Vec& a, Vec& m21, Vec& b, Vec& d) {
  nativeLoadBlocks(blocks, a.lo, m21.lo, b.lo, d.lo);
  nativeLoadBlocks(blocks + 4 * nativeLanes, a.hi, m21.hi, b.hi, d.hi);
}

VELQUIN_LANES void storeBlocks(double* blocks, Vec l11, Vec l12, Vec l22) {
  nativeStoreBlocks(blocks, l11.lo, l12.lo, l22.lo);
  nativeStoreBlocks(blocks + 4 * nativeLanes, l11.hi, l12.hi, l22.hi);
}
