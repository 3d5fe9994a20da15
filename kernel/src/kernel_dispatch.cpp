// symmetricMatrixLogStack and symmetricMatrixExpStack: the choice of path
// for a stack, and where the choice reads the CPU's features. Every path
// gives the same bits, so only the time differs.
//
// The features come from a record that someone else keeps and fills
// before the first call: GCC's and clang's runtime fills its CPU record
// (libgcc's __cpu_model, which __builtin_cpu_supports reads) from CPUID
// and XGETBV when the module loads, and macOS publishes hw.optional values.
// Reading a record is a load, or on macOS a system call, where asking the
// CPU itself costs microseconds under a hypervisor (every CPUID traps to
// it: 3.7 us each on the KVM machine where the measurements below were
// made), so each record is read from the size where its cost is won back.
// Nothing of velquin's is kept between calls: each call reads the record
// afresh, and the runtime or the OS owns it.
//
// This file is the only one that knows an OS: the macOS declaration below
// is the kernel's one use of a library function.
#include "kernel_internal.h"

#if VELQUIN_X86_64
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

// The record this build reads: macOS's on macOS, the compiler runtime's
// wherever GCC or clang builds without MSVC's runtime; CPUID elsewhere on
// x86-64 (thisBuildsRecord below).
#if VELQUIN_X86_64 && defined(__APPLE__)
#define VELQUIN_MACOS_RECORD 1
// libSystem's, as macOS declares it in <sys/sysctl.h>.
extern "C" int sysctlbyname(const char* name, void* value, size_t* valueBytes, void* newValue,
                            size_t newValueBytes);
#elif VELQUIN_X86_64 && (defined(__GNUC__) || defined(__clang__)) && !defined(_MSC_VER)
#define VELQUIN_RUNTIME_RECORD 1
#endif

namespace velquin {

namespace {

constexpr uint32_t osxsaveBit = 1u << 27, avxBit = 1u << 28;  // leaf 1 ECX
constexpr uint32_t avx2Bit = 1u << 5, avx512fBit = 1u << 16;  // leaf 7 EBX
constexpr uint64_t xmmYmmStates = 0x6u;                       // XCR0 bits 1, 2
constexpr uint64_t opmaskZmmStates = 0xE0u;                   // XCR0 bits 5, 6, 7

// macOS answers each hw.optional value by a system call that looks the name
// up, estimated at half a microsecond to a microsecond on an Intel Mac (no
// Mac ran here), two of them against the 8 to 11 ns per block that AVX2 or
// AVX-512F save over SSE2: won back from about 200 blocks on.
constexpr uint64_t smallestMacOsAskingStack = 256;

// Where CPUID is asked: two trapping CPUIDs, 7.5 us under the hypervisor,
// against 7.4 ns per block that AVX-512F saves over SSE2 there (19.4 us
// against 12.0 us for 1024 blocks).
constexpr uint64_t smallestCpuidStack = 1024;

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

#endif  // VELQUIN_X86_64

#if VELQUIN_MACOS_RECORD

constexpr FeatureRecord thisBuildsRecord = FeatureRecord::MacOs;

// A hw.optional value that is 1. A name this macOS does not know reads as
// no: hw.optional.avx512f exists only on releases that run on AVX-512 Macs.
bool macOsSays(const char* name) {
  int value = 0;
  size_t valueBytes = sizeof value;
  return sysctlbyname(name, &value, &valueBytes, nullptr, 0) == 0 &&
         valueBytes == sizeof value && value != 0;
}

// macOS enables the AVX-512 state per thread, on the thread's first AVX-512
// instruction, so XCR0 shows it off until then; hw.optional.avx512f says
// whether the OS supports it.
uint32_t recordedFeatures() {
  if (!macOsSays("hw.optional.avx2_0")) return 0;
  return cpuFeatureAvx2 | (macOsSays("hw.optional.avx512f") ? cpuFeatureAvx512f : 0);
}

#elif VELQUIN_RUNTIME_RECORD

constexpr FeatureRecord thisBuildsRecord = FeatureRecord::CompilerRuntime;

// The runtime counts AVX2 only where XCR0 shows the YMM state saved, and
// AVX-512F only where it shows the opmask and both ZMM states too.
uint32_t recordedFeatures() {
  return (__builtin_cpu_supports("avx2") ? cpuFeatureAvx2 : 0u) |
         (__builtin_cpu_supports("avx512f") ? cpuFeatureAvx512f : 0u);
}

#elif VELQUIN_X86_64

constexpr FeatureRecord thisBuildsRecord = FeatureRecord::Cpuid;

uint32_t recordedFeatures() { return usableCpuFeatures(readCpuReport()); }

#else

constexpr FeatureRecord thisBuildsRecord = FeatureRecord::None;

uint32_t recordedFeatures() { return 0; }

#endif

}  // namespace

#if VELQUIN_X86_64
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
#endif

uint32_t usableCpuFeatures(const CpuReport& report) {
  if ((report.leaf1Ecx & (osxsaveBit | avxBit)) != (osxsaveBit | avxBit)) return 0;
  if ((report.enabledStates & xmmYmmStates) != xmmYmmStates) return 0;
  uint32_t features = 0;
  if (report.leaf7Ebx & avx2Bit) features |= cpuFeatureAvx2;
  if ((report.leaf7Ebx & avx512fBit) && (report.enabledStates & opmaskZmmStates) == opmaskZmmStates)
    features |= cpuFeatureAvx512f;
  return features;
}

FeatureRecord buildFeatureRecord() { return thisBuildsRecord; }

uint32_t hostCpuFeatures() { return recordedFeatures(); }

uint64_t smallestAskingStack(FeatureRecord record) {
  switch (record) {
    case FeatureRecord::CompilerRuntime: return 0;  // a load
    case FeatureRecord::MacOs: return smallestMacOsAskingStack;
    case FeatureRecord::Cpuid: return smallestCpuidStack;
    case FeatureRecord::None: return UINT64_MAX;
  }
  return UINT64_MAX;
}

// With no features asked, the fastest path is the portable one or the CPU
// family's baseline (SSE2 on x86-64, NEON on AArch64).
const KernelPath& chooseKernelPath(uint64_t blockCount, FeatureRecord record, uint32_t features) {
  return fastestKernelPath(blockCount, blockCount >= smallestAskingStack(record) ? features : 0);
}

bool matrixFunctionStack(MatrixFunction function, const double* input, double* output,
                         uint64_t blockCount) {
  const uint32_t features =
      blockCount >= smallestAskingStack(thisBuildsRecord) ? recordedFeatures() : 0;
  return chooseKernelPath(blockCount, thisBuildsRecord, features)
      .stack(function, input, output, blockCount);
}

bool symmetricMatrixLogStack(const double* input, double* output, uint64_t blockCount) {
  return matrixFunctionStack(MatrixFunction::Log, input, output, blockCount);
}

bool symmetricMatrixExpStack(const double* input, double* output, uint64_t blockCount) {
  return matrixFunctionStack(MatrixFunction::Exp, input, output, blockCount);
}

}  // namespace velquin
