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

extern const KernelPath avx2Path = {"avx2", cpuFeatureAvx2, avx2::stack, avx2::evaluate};

}  // namespace velquin

VELQUIN_TARGET_END

#endif  // VELQUIN_X86_64
