// The portable path: the lane arithmetic on one double at a time, for every
// CPU, and the one-block operation that every path shares. On x86 it is
// plain SSE2 scalar code.
#include "kernel_internal.h"

#if VELQUIN_X86
#include <emmintrin.h>
#endif

namespace velquin {
namespace portable {

#include "portable_lanes.h"
#include "lane_math.h"

bool stack(const double* input, double* output, uint64_t blockCount) {
  for (uint64_t k = 0; k < blockCount; ++k) {
    Vec a, m21, b, d;
    loadBlocks(input + 4 * k, a, m21, b, d);
    if (anyAsymmetric(m21, b)) return false;
    Vec l11, l12, l22;
    blockLogLanes(a, b, d, l11, l12, l22);
    storeBlocks(output + 4 * k, l11, l12, l22);
  }
  return true;
}

}  // namespace portable

void symmetricMatrixLog(const double* input, double* output) {
  portable::Vec l11, l12, l22;
  portable::blockLogLanes(input[0], input[2], input[3], l11, l12, l22);
  portable::storeBlocks(output, l11, l12, l22);
}

}  // namespace velquin
