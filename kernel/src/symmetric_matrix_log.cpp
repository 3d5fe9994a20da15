// Closed-form logarithm of a real symmetric 2x2 matrix [a b; b d], and the
// choice of instruction-set path for a stack.
//
// Method (lane_math.h, blockLogLanes):
//   eigenvalues   m +- f, with m = (a + d)/2 and f = sign(a - d) * r,
//                 r = sqrt(4b^2 + (a - d)^2)/2 the half-gap;
//   eigenvector   (c, s) of m + f at angle theta = atan(2b/(a - d))/2, which
//                 lies in [-pi/4, pi/4]; the sign of a - d in f is what pairs
//                 m + f with that vector;
//   result        R diag(ln(m + f), ln(m - f)) R^T with R = [c -s; s c].
// Every step is one IEEE operation in the order and grouping written there,
// and ln, atan, sin and cos are the kernel's own, made of such operations
// only: so every path and every compiler gives the same bits.
//
// Special cases:
//   theta is NaN (0/0 for a*I, inf/inf, NaN input) -> theta = +0, so a*I
//   gives ln(a)*I with off-diagonals -0;
//   a - d = 0 with b != 0 -> 2b/0 = +-inf, theta = +-pi/4;
//   an eigenvalue 0 gives -inf, a negative one NaN; both pass through the
//   final products by IEEE rules (0 * inf = NaN). Nothing is clamped.
//
// The path is chosen on every call from what CPUID and XGETBV report, so
// nothing is cached between calls.
#include "velquin/symmetric_matrix_log.h"

#include "velquin/kernel_paths.h"

#include "kernel_internal.h"

#if VELQUIN_X86
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace velquin {

namespace {

#if VELQUIN_X86

struct CpuFeatures {
  bool sse2, avx2, avx512f;
};

// CPUID leaf (subleaf 0) into registers eax, ebx, ecx, edx. Under a
// hypervisor each CPUID traps and costs microseconds, so as few as needed
// are asked.
void cpuidOf(unsigned leaf, unsigned registers[4]) {
#if defined(_MSC_VER) && !defined(__clang__)
  int values[4];
  __cpuidex(values, static_cast<int>(leaf), 0);
  for (int i = 0; i < 4; ++i) registers[i] = static_cast<unsigned>(values[i]);
#else
  __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
#endif
}

// Which register states the OS saves and restores (XCR0); only asked when
// CPUID reports OSXSAVE, as XGETBV faults otherwise.
uint64_t enabledStates() {
#if defined(_MSC_VER) && !defined(__clang__)
  return _xgetbv(0);
#else
  unsigned low, high;
  __asm__ __volatile__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
#endif
}

CpuFeatures cpuFeatures() {
  CpuFeatures features{false, false, false};
  unsigned leaf1[4];
  cpuidOf(1, leaf1);  // every x86-64 CPU has leaf 1
  features.sse2 = (leaf1[3] >> 26) & 1u;
  const bool osxsave = (leaf1[2] >> 27) & 1u, avx = (leaf1[2] >> 28) & 1u;
  if (!osxsave || !avx) return features;
  const uint64_t states = enabledStates();
  if ((states & 0x6u) != 0x6u) return features;  // XMM and YMM upper halves
  // XSAVE implies CPUID leaf 0xD, so leaf 7 exists too.
  unsigned leaf7[4];
  cpuidOf(7, leaf7);
  features.avx2 = (leaf7[1] >> 5) & 1u;
  // And the opmask registers, upper halves of ZMM 0-15, ZMM 16-31.
  features.avx512f = (states & 0xE6u) == 0xE6u && ((leaf7[1] >> 16) & 1u);
  return features;
}

#endif  // VELQUIN_X86

bool stackOn(KernelPath path, const double* input, double* output, uint64_t blockCount) {
#if VELQUIN_X86
  switch (path) {
    case KernelPath::Avx512f: return avx512f::stack(input, output, blockCount);
    case KernelPath::Avx2: return avx2::stack(input, output, blockCount);
    case KernelPath::Sse2: return sse2::stack(input, output, blockCount);
    case KernelPath::Portable: break;
  }
#else
  (void)path;
#endif
  return portable::stack(input, output, blockCount);
}

}  // namespace

bool kernelPathSupported(KernelPath path) {
  if (path == KernelPath::Portable) return true;
#if VELQUIN_X86
  const CpuFeatures features = cpuFeatures();
  switch (path) {
    case KernelPath::Sse2: return features.sse2;
    case KernelPath::Avx2: return features.avx2;
    case KernelPath::Avx512f: return features.avx512f;
    case KernelPath::Portable: break;
  }
#endif
  return false;
}

bool symmetricMatrixLogStackOn(KernelPath path, const double* input, double* output,
                               uint64_t blockCount) {
  return stackOn(path, input, output, blockCount);
}

// Below this many blocks the portable path finishes sooner than the CPUID
// that would choose a wider one (microseconds under a hypervisor); every
// path gives the same bits, so only the time differs.
constexpr uint64_t smallestDispatchedStack = 16;

bool symmetricMatrixLogStack(const double* input, double* output, uint64_t blockCount) {
  KernelPath path = KernelPath::Portable;
#if VELQUIN_X86
  if (blockCount < smallestDispatchedStack) return stackOn(path, input, output, blockCount);
  const CpuFeatures features = cpuFeatures();
  path = features.avx512f ? KernelPath::Avx512f
         : features.avx2  ? KernelPath::Avx2
         : features.sse2  ? KernelPath::Sse2
                          : KernelPath::Portable;
#endif
  return stackOn(path, input, output, blockCount);
}

}  // namespace velquin
