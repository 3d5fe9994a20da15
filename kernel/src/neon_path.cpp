// The NEON path: four blocks at a time in two registers of two. NEON is
// the AArch64 baseline, so this path needs no detection.
#include "kernel_internal.h"

#if VELQUIN_AARCH64

#include <arm_neon.h>

namespace velquin {
namespace neon {

#include "neon_lanes.h"
#include "lane_pairs.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"

}  // namespace neon

// From 3 blocks, as SSE2, whose groups are as wide (no AArch64 CPU could be
// timed here).
extern const KernelPath neonPath = {"neon", 0, 3, neon::stack, neon::evaluate};

}  // namespace velquin

#endif  // VELQUIN_AARCH64
