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
// last two are the exponential's helpers on their own domains:
// TanhOverArgument is tanh(x)/x of z = x^2 for |x| <= 1/16 (its argument
// is z), ExpMinusOneNearZero is e^x - 1 for |x| <= ln2/2.
enum class ElementaryFunction { Log, Atan, Sin, Cos, Exp, TanhOverArgument, ExpMinusOneNearZero };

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

// Whether this CPU and OS can run `path`, asked afresh on every call.
bool kernelPathSupported(const KernelPath& path);

// What CPUID and XGETBV report, as far as the choice needs it: leaf 1's
// ECX and EDX, leaf 7's EBX and XCR0. A register that was not read (leaf 7
// and XCR0 are asked only when leaf 1 shows OSXSAVE and AVX) holds 0.
struct CpuReport {
  uint32_t leaf1Ecx, leaf1Edx, leaf7Ebx;
  uint64_t enabledStates;
};

// The operating systems whose rules for the wider register states differ.
enum class Os { Linux, Windows, MacOs };

// The features of `report` that `os` lets a program use.
uint32_t usableCpuFeatures(const CpuReport& report, Os os);

// The widest path whose required features are all in `features`.
const KernelPath& widestKernelPath(uint32_t features);

// Whether choosing the path for a stack of this many blocks reads the CPU
// at all: below a size, what detection costs cannot be won back.
bool cpuReportPays(uint64_t blockCount);

// The path symmetricMatrixLogStack and symmetricMatrixExpStack take for a
// stack of blockCount blocks on `os`, where the CPU reported `report` (read only if cpuReportPays).
const KernelPath& chooseKernelPath(uint64_t blockCount, const CpuReport& report, Os os);

}  // namespace velquin

#endif  // VELQUIN_KERNEL_PATHS_H
