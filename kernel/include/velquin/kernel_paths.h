// The kernel's instruction-set paths, for tests and benchmarks that run
// each one on purpose. symmetricMatrixLogStack picks the widest path the
// CPU and OS support, on every call; every path gives the same bits.
#ifndef VELQUIN_KERNEL_PATHS_H
#define VELQUIN_KERNEL_PATHS_H

#include <stdint.h>

namespace velquin {

enum class KernelPath { Portable, Sse2, Avx2, Avx512f };

// Whether this CPU and OS can run `path`, asked afresh on every call.
bool kernelPathSupported(KernelPath path);

// symmetricMatrixLogStack on one chosen path, which must be supported.
bool symmetricMatrixLogStackOn(KernelPath path, const double* input,
                               double* output, uint64_t blockCount);

}  // namespace velquin

#endif  // VELQUIN_KERNEL_PATHS_H
