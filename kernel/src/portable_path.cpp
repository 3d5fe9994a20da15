// The portable path: one block at a time in plain C++ arithmetic, for every
// CPU; on x86-64 it is scalar SSE2 code. It is also the one-block fallback
// of the wider paths and the path of symmetricMatrixLog and
// symmetricMatrixExp.
#include "kernel_internal.h"

#if VELQUIN_X86_64
#include <emmintrin.h>
#endif

namespace velquin {
namespace portable {

#include "portable_lanes.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"

template <MatrixFunction function>
bool eachBlock(const double* input, double* output, uint64_t blockCount) {
  Pending<function> pending;
  uint64_t k = 0;
  while (k < blockCount && runBatch<function>(input + 4 * k, output + 4 * k, 1, pending)) ++k;
  writePending<function>(pending);
  return k == blockCount;
}

bool oneBlockAtATime(MatrixFunction function, const double* input, double* output,
                     uint64_t blockCount) {
  switch (function) {
#define VELQUIN_EACH_BLOCK_CASE(name) \
  case MatrixFunction::name: return eachBlock<MatrixFunction::name>(input, output, blockCount);
    VELQUIN_MATRIX_FUNCTIONS(VELQUIN_EACH_BLOCK_CASE)
#undef VELQUIN_EACH_BLOCK_CASE
  }
  return false;  // not a MatrixFunction
}

}  // namespace portable

extern const KernelPath portablePath = {"portable", 0, 0, portable::stack, portable::evaluate};

}  // namespace velquin
