// What the kernel's sources share: the settings that keep every path's
// arithmetic in the written order, how a path's source compiles for its
// instruction set, and the one-block fallback every path uses.
#ifndef VELQUIN_KERNEL_INTERNAL_H
#define VELQUIN_KERNEL_INTERNAL_H

#include <stdint.h>

#include "velquin/kernel_paths.h"
#include "velquin/matrix_function.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

// No contraction into fused multiply-add, also where the build's flags
// allow it (mex compiles with the compiler's defaults): GCC contracts even
// intrinsics, and AVX-512F has fused multiply-add instructions of its own.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#endif

// The CPU family the build is for; each has its own list of wider paths.
#if defined(__x86_64__) || defined(_M_X64)
#define VELQUIN_X86_64 1
#else
#define VELQUIN_X86_64 0
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define VELQUIN_AARCH64 1
#else
#define VELQUIN_AARCH64 0
#endif

// The lane operations and functions are small pieces of one loop body:
// always inlined, so no group of lanes passes through memory.
#if defined(__GNUC__) || defined(__clang__)
#define VELQUIN_LANES inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define VELQUIN_LANES __forceinline
#else
#define VELQUIN_LANES inline
#endif

// A rare step of the stack driver, kept out of the step loops it is
// called from, so that it does not take their registers.
#if defined(__GNUC__) || defined(__clang__)
#define VELQUIN_RARE __attribute__((noinline))
#elif defined(_MSC_VER)
#define VELQUIN_RARE __declspec(noinline)
#else
#define VELQUIN_RARE
#endif

// The index of the lowest set bit of x != 0.
inline uint64_t lowestSetBit(uint64_t x) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<uint64_t>(__builtin_ctzll(x));
#else
  uint64_t i = 0;
  while ((x >> i & 1) == 0) ++i;
  return i;
#endif
}

// VELQUIN_TARGET_BEGIN("avx2") ... VELQUIN_TARGET_END: the functions
// between are compiled for that instruction set, whatever the build's
// flags (a module is built once for every CPU of its family, and each
// path is chosen at run time). MSVC needs nothing: it emits any intrinsic.
#define VELQUIN_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define VELQUIN_TARGET_BEGIN(isa) \
  VELQUIN_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VELQUIN_TARGET_END VELQUIN_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define VELQUIN_TARGET_BEGIN(isa) VELQUIN_PRAGMA(GCC push_options) VELQUIN_PRAGMA(GCC target(isa))
#define VELQUIN_TARGET_END VELQUIN_PRAGMA(GCC pop_options)
#else
#define VELQUIN_TARGET_BEGIN(isa)
#define VELQUIN_TARGET_END
#endif

namespace velquin {

// The CpuFeature bits this build's record gives (buildFeatureRecord),
// read now; 0 where the widest path is the baseline.
uint32_t hostCpuFeatures();

namespace portable {
// Blocks tested and transformed one at a time, with the contract of the
// stack operations: where a wider path meets a failing block in a batch,
// this writes the blocks before it and stops there.
bool oneBlockAtATime(MatrixFunction function, const double* input, double* output,
                     uint64_t blockCount);
}  // namespace portable

}  // namespace velquin

#endif  // VELQUIN_KERNEL_INTERNAL_H
