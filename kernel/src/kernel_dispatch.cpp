// symmetricMatrixLogStack and symmetricMatrixExpStack: the choice of path
// for a stack, and what the choice reads from the CPU. Every path gives
// the same bits, so only the time differs; nothing is kept between calls.
//
// What the choice costs: under a hypervisor every CPUID traps to it and
// takes microseconds (3.7 us each on the KVM machine the thresholds below
// were measured on, where XGETBV takes 40 ns), against a few nanoseconds
// per block that the wider paths save over SSE2. So small and mid-size
// stacks take a path that needs no detection, and only stacks that can win
// back the two CPUIDs ask. Timing the first CPUID within the call (with
// the time-stamp counter) and stopping there would not help: that first
// CPUID alone already costs what mid-size stacks could gain.
#include "kernel_internal.h"

#if VELQUIN_X86_64
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace velquin {

namespace {

constexpr uint32_t osxsaveBit = 1u << 27, avxBit = 1u << 28;  // leaf 1 ECX
constexpr uint32_t avx2Bit = 1u << 5, avx512fBit = 1u << 16;  // leaf 7 EBX
constexpr uint64_t xmmYmmStates = 0x6u;                       // XCR0 bits 1, 2
constexpr uint64_t opmaskZmmStates = 0xE0u;                   // XCR0 bits 5, 6, 7

// Below this many blocks the portable path is the fastest: the SSE2 path
// computes a whole group of four (measured: 1 block 69 ns portable against
// 117 ns SSE2, 2 blocks 103 against 114, 3 blocks 143 against 114).
constexpr uint64_t smallestVectorStack = 3;

// From this many blocks on, the widest path wins back its detection: two
// trapping CPUIDs, 7.5 us under the hypervisor, against 7.4 ns per block
// that AVX-512F saves over SSE2 there (19.4 us against 12.0 us for 1024
// blocks). On bare metal, where CPUID costs about a hundred cycles, SSE2
// below this size costs at most what detection costs under a hypervisor,
// about 7.5 us a call.
constexpr uint64_t smallestDetectedStack = 1024;

#if VELQUIN_X86_64

// CPUID leaf (subleaf 0) into registers eax, ebx, ecx, edx.
void cpuid(unsigned leaf, unsigned registers[4]) {
#if defined(_MSC_VER) && !defined(__clang__)
  int values[4];
  __cpuidex(values, static_cast<int>(leaf), 0);
  for (int i = 0; i < 4; ++i) registers[i] = static_cast<unsigned>(values[i]);
#else
  __cpuid_count(leaf, 0, registers[0], registers[1], registers[2], registers[3]);
#endif
}

// XCR0: which register states the OS saves and restores. Not trapped.
uint64_t enabledStates() {
#if defined(_MSC_VER) && !defined(__clang__)
  return _xgetbv(0);
#else
  unsigned low, high;
  __asm__ __volatile__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
#endif
}

// Two trapping instructions, the fewest that tell AVX2 and AVX-512F: leaf
// 1, for OSXSAVE (XGETBV faults without it) and AVX; XCR0; and only where
// the OS saves the YMM state leaf 7 (XSAVE implies leaf 0xD, so leaf 7
// exists too).
CpuReport readCpuReport() {
  CpuReport report{0, 0, 0, 0};
  unsigned registers[4];
  cpuid(1, registers);  // every x86-64 CPU has leaf 1
  report.leaf1Ecx = registers[2];
  report.leaf1Edx = registers[3];
  if ((report.leaf1Ecx & (osxsaveBit | avxBit)) != (osxsaveBit | avxBit)) return report;
  report.enabledStates = enabledStates();
  if ((report.enabledStates & xmmYmmStates) != xmmYmmStates) return report;
  cpuid(7, registers);
  report.leaf7Ebx = registers[1];
  return report;
}

#endif  // VELQUIN_X86_64

#if defined(__APPLE__)
constexpr Os buildOs = Os::MacOs;
#elif defined(_WIN32)
constexpr Os buildOs = Os::Windows;
#else
constexpr Os buildOs = Os::Linux;
#endif

}  // namespace

// macOS enables the AVX-512 state per thread, on the first AVX-512
// instruction (which traps once), so until then XCR0 shows it off: there
// the CPUID bit and the YMM state are what say the OS supports it. Every
// macOS that runs on a Mac with AVX-512 does so (the first such Mac, the
// 2017 iMac Pro, shipped with 10.13); this module needs 10.11 or later.
uint32_t usableCpuFeatures(const CpuReport& report, Os os) {
  if ((report.leaf1Ecx & (osxsaveBit | avxBit)) != (osxsaveBit | avxBit)) return 0;
  if ((report.enabledStates & xmmYmmStates) != xmmYmmStates) return 0;
  uint32_t features = 0;
  if (report.leaf7Ebx & avx2Bit) features |= cpuFeatureAvx2;
  const bool avx512State =
      os == Os::MacOs || (report.enabledStates & opmaskZmmStates) == opmaskZmmStates;
  if ((report.leaf7Ebx & avx512fBit) && avx512State) features |= cpuFeatureAvx512f;
  return features;
}

uint32_t hostCpuFeatures() {
#if VELQUIN_X86_64
  return usableCpuFeatures(readCpuReport(), buildOs);
#else
  return 0;
#endif
}

bool cpuReportPays(uint64_t blockCount) {
  return VELQUIN_X86_64 && blockCount >= smallestDetectedStack;
}

// The portable path is the first in the list; with no features asked, the
// widest path is the CPU family's baseline (SSE2 on x86-64, NEON on
// AArch64).
const KernelPath& chooseKernelPath(uint64_t blockCount, const CpuReport& report, Os os) {
  if (blockCount < smallestVectorStack) return **allKernelPaths().begin();
  return widestKernelPath(cpuReportPays(blockCount) ? usableCpuFeatures(report, os) : 0);
}

namespace {

bool chosenPathStack(MatrixFunction function, const double* input, double* output,
                     uint64_t blockCount) {
  CpuReport report{0, 0, 0, 0};
#if VELQUIN_X86_64
  if (cpuReportPays(blockCount)) report = readCpuReport();
#endif
  return chooseKernelPath(blockCount, report, buildOs).stack(function, input, output, blockCount);
}

}  // namespace

bool matrixFunctionStack(MatrixFunction function, const double* input, double* output,
                         uint64_t blockCount) {
  return chosenPathStack(function, input, output, blockCount);
}

bool symmetricMatrixLogStack(const double* input, double* output, uint64_t blockCount) {
  return matrixFunctionStack(MatrixFunction::Log, input, output, blockCount);
}

bool symmetricMatrixExpStack(const double* input, double* output, uint64_t blockCount) {
  return matrixFunctionStack(MatrixFunction::Exp, input, output, blockCount);
}

}  // namespace velquin
