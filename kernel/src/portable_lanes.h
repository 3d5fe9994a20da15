// The lanes of the portable path: one double, plain C++ operations.
// No include guard: included inside the path's namespace (see
// lane_elementary.h), after kernel_internal.h and, on x86-64, <emmintrin.h>.

using Vec = double;
using Mask = bool;
constexpr uint64_t laneCount = 1;
constexpr bool selectIsBlend = true;  // a conditional move

VELQUIN_LANES uint64_t bitsOf(double x) {
  union { double d; uint64_t u; } pun;
  pun.d = x;
  return pun.u;
}
VELQUIN_LANES double fromBits(uint64_t u) {
  union { uint64_t u; double d; } pun;
  pun.u = u;
  return pun.d;
}

VELQUIN_LANES Mask isNaN(Vec x) { return x != x; }
VELQUIN_LANES Mask either(Mask a, Mask b) { return a || b; }
VELQUIN_LANES Vec select(Mask m, Vec ifTrue, Vec ifFalse) { return m ? ifTrue : ifFalse; }
VELQUIN_LANES Vec splatBits(uint64_t u) { return fromBits(u); }
VELQUIN_LANES Vec andBits(Vec a, Vec b) { return fromBits(bitsOf(a) & bitsOf(b)); }
VELQUIN_LANES Vec xorBits(Vec a, Vec b) { return fromBits(bitsOf(a) ^ bitsOf(b)); }
VELQUIN_LANES Vec orBits(Vec a, Vec b) { return fromBits(bitsOf(a) | bitsOf(b)); }
VELQUIN_LANES Vec addBits(Vec a, Vec b) { return fromBits(bitsOf(a) + bitsOf(b)); }
VELQUIN_LANES Vec shiftRight52(Vec a) { return fromBits(bitsOf(a) >> 52); }
VELQUIN_LANES Vec shiftLeft52(Vec a) { return fromBits(bitsOf(a) << 52); }
VELQUIN_LANES Vec clearSign(Vec x) { return fromBits(bitsOf(x) & 0x7FFFFFFFFFFFFFFFu); }
VELQUIN_LANES Vec zeroUnless(Mask m, Vec x) { return m ? x : 0.0; }
VELQUIN_LANES Mask both(Mask a, Mask b) { return a && b; }
VELQUIN_LANES bool anyLane(Mask m) { return m; }
VELQUIN_LANES bool everyLane(Mask m) { return m; }
VELQUIN_LANES uint64_t laneBits(Mask m) { return m ? 1 : 0; }

// The square root instruction itself, never a library call (which a build
// with errno-setting math would otherwise emit for negative inputs).
VELQUIN_LANES Vec squareRoot(Vec x) {
#if VELQUIN_X86_64
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__)
  double root;
  __asm__("fsqrt %d0, %d1" : "=w"(root) : "w"(x));
  return root;
#elif defined(__GNUC__) || defined(__clang__)
  return __builtin_sqrt(x);
#else
#error "no square root instruction known for this compiler and CPU"
#endif
}

VELQUIN_LANES Vec loadLanes(const double* x) { return *x; }
VELQUIN_LANES void storeLanes(double* y, Vec v) { *y = v; }

VELQUIN_LANES void loadBlocks(const double* block, Vec& a, Vec& m21, Vec& b, Vec& d) {
  a = block[0];
  m21 = block[1];
  b = block[2];
  d = block[3];
}

VELQUIN_LANES void storeBlocks(double* block, Vec l11, Vec l12, Vec l22) {
  block[0] = l11;
  block[1] = l12;
  block[2] = l12;
  block[3] = l22;
}
