// The AVX-512F path: sixteen blocks at a time in two registers of eight,
// where the CPU has AVX-512F and the OS saves the ZMM and opmask registers.
#include "kernel_internal.h"

#if VELQUIN_X86_64

#include <immintrin.h>

VELQUIN_TARGET_BEGIN("avx512f")
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own intrinsics start some registers from an undefined value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace velquin {
namespace avx512f {

#include "avx512f_lanes.h"
#include "lane_pairs.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"

}  // namespace avx512f

// Its code uses AVX2 instructions too (AVX-512F implies them to the
// compiler), so it needs both. From 9 blocks, where AVX2 needs a second
// group (measured: 8 blocks 97 ns AVX-512F against 68 ns AVX2, 9 blocks 97
// against 145).
extern const KernelPath avx512fPath = {"avx512f", cpuFeatureAvx2 | cpuFeatureAvx512f, 9,
                                       avx512f::stack, avx512f::evaluate};

}  // namespace velquin

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
VELQUIN_TARGET_END

#endif  // VELQUIN_X86_64
