// The kernel's instruction-set paths, for the tests and benchmarks that run
// each one on purpose, and the choice among them that
// symmetricMatrixLogStack and symmetricMatrixExpStack make. Every path
// gives the same bits, so the choice changes only the time a stack takes.
#ifndef VELQUIN_KERNEL_PATHS_H
#define VELQUIN_KERNEL_PATHS_H

#include <stddef.h>
#include <stdint.h>

#include "velquin/matrix_function.h"

namespace velquin {

// The kernel's own elementary functions, as a path compiles them; the
// last three are helpers on their own domains, the exponential's two and
// the logarithm's one: TanhOverArgument is tanh(x)/x of z = x^2 for
// |x| <= 1/16 (its argument is z), ExpMinusOneNearZero is e^x - 1 for
// |x| <= ln2/2, AtanhOverArgument is atanh(t)/t of z = t^2 for |t| <= 1/16.
enum class ElementaryFunction {
  Log, Atan, Sin, Cos, Exp, TanhOverArgument, ExpMinusOneNearZero, AtanhOverArgument
};

// CPU features a path needs beyond its CPU family's baseline.
enum CpuFeature : uint32_t {
  cpuFeatureAvx2 = 1u << 0,     // and the OS saving the YMM state
  cpuFeatureAvx512f = 1u << 1,  // and the OS saving the ZMM and opmask state
};

// One instruction-set path: the stack operation, with the contract of
// symmetricMatrixLogStack (function Log) and symmetricMatrixExpStack
// (function Exp), compiled for one instruction set.
struct KernelPath {
  const char* name;
  uint32_t requiredFeatures;  // CpuFeature bits
  // The fewest blocks from which it is faster than every narrower path of
  // its CPU family (measured on x86-64; NEON's, which no AArch64 CPU here
  // could time, is SSE2's): a wider group of lanes pays once the narrower
  // path would need a second group.
  uint64_t smallestStack;
  bool (*stack)(MatrixFunction function, const double* input, double* output,
                uint64_t blockCount);
  // y[i] = function(x[i]) for i < count, on this path's lanes (for tests).
  void (*evaluate)(ElementaryFunction function, const double* x, double* y, uint64_t count);
};

// Every path this build holds, narrowest first: the portable path, then
// the wider ones of this CPU family.
struct KernelPathList {
  const KernelPath* const* first;
  size_t count;
  const KernelPath* const* begin() const { return first; }
  const KernelPath* const* end() const { return first + count; }
};
KernelPathList allKernelPaths();

// Whether this CPU and OS can run `path`, as this build's record of the
// CPU's features says now.
bool kernelPathSupported(const KernelPath& path);

// Where a build reads which features the CPU and the OS let a program use:
// a record that the compiler's runtime or the OS keeps, or the CPU itself.
enum class FeatureRecord {
  // GCC's and clang's CPU record (libgcc's __cpu_model), which the runtime
  // fills from CPUID and XGETBV when the module loads: a load to read.
  CompilerRuntime,
  // macOS's hw.optional values, through sysctlbyname: a system call each.
  MacOs,
  // CPUID and XGETBV themselves, where no record is known (MSVC): every
  // CPUID traps to a hypervisor, where there is one.
  Cpuid,
  // Nothing to read: the widest path is the CPU family's baseline.
  None,
};

// The record this build reads.
FeatureRecord buildFeatureRecord();

// From this many blocks on, the choice reads `record`: below, what reading
// it costs is not won back, and the fastest path for the size among those
// that need no feature is taken.
uint64_t smallestAskingStack(FeatureRecord record);

// The path symmetricMatrixLogStack and symmetricMatrixExpStack take for a
// stack of blockCount blocks, where `record` gave `features` (CpuFeature
// bits; read only from smallestAskingStack(record) blocks on).
const KernelPath& chooseKernelPath(uint64_t blockCount, FeatureRecord record, uint32_t features);

// The widest path whose required features are all in `features` and
// whose smallestStack a stack of blockCount blocks reaches.
const KernelPath& fastestKernelPath(uint64_t blockCount, uint32_t features);

// What CPUID and XGETBV report, as far as the choice needs it: leaf 1's
// ECX and EDX, leaf 7's EBX and XCR0. A register that was not read holds 0:
// XCR0 is asked only when leaf 1 shows OSXSAVE and AVX, and leaf 7 only
// when XCR0 also shows the XMM and YMM states saved.
struct CpuReport {
  uint32_t leaf1Ecx, leaf1Edx, leaf7Ebx;
  uint64_t enabledStates;
};

// The features of `report` that the OS lets a program use: the CPU has
// them and the OS saves their register state.
uint32_t usableCpuFeatures(const CpuReport& report);

#if defined(__x86_64__) || defined(_M_X64)
// CPUID and XGETBV, asked now: the Cpuid record, and for the tests what
// the CPU says beside what a build's record says.
CpuReport readCpuReport();
#endif

}  // namespace velquin

#endif  // VELQUIN_KERNEL_PATHS_H
