// The SSE2 path: four blocks at a time in two registers of two. SSE2 is
// the x86-64 baseline, so this path needs no detection.
#include "kernel_internal.h"

#if VELQUIN_X86_64

#include <emmintrin.h>

VELQUIN_TARGET_BEGIN("sse2")

namespace velquin {
namespace sse2 {

#include "sse2_lanes.h"
#include "lane_pairs.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"

}  // namespace sse2

// From 3 blocks, where its whole group of four takes what three blocks
// take one at a time (measured: 1 block 38 ns portable against 80 ns SSE2,
// 2 blocks 70 against 80, 3 blocks 81 against 82, 4 blocks 91 against 69).
extern const KernelPath sse2Path = {"sse2", 0, 3, sse2::stack, sse2::evaluate};

}  // namespace velquin

VELQUIN_TARGET_END

#endif  // VELQUIN_X86_64
