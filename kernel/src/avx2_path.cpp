// The AVX2 path: eight blocks at a time in two registers of four, where
// the CPU has AVX2 and the OS saves the YMM registers.
#include "kernel_internal.h"

#if VELQUIN_X86_64

#include <immintrin.h>

VELQUIN_TARGET_BEGIN("avx2")

namespace velquin {
namespace avx2 {

#include "avx2_lanes.h"
#include "lane_pairs.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"

}  // namespace avx2

// From 5 blocks, where SSE2 needs a second group (measured: 4 blocks 80 ns
// AVX2 against 69 ns SSE2, 5 blocks 81 against 145).
extern const KernelPath avx2Path = {"avx2", cpuFeatureAvx2, 5, avx2::stack, avx2::evaluate};

}  // namespace velquin

VELQUIN_TARGET_END

#endif  // VELQUIN_X86_64
