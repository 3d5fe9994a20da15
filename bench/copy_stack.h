// The stack operation of the host floors (gateway/mex_floor.cpp,
// gateway/octave_floor.cpp): the stack copied, no arithmetic. Handed to a
// gateway in place of a kernel operation, it makes a module that does
// every host operation a function of the blocks does and nothing else, the
// floor against which the cost of a call is measured (bench/call_bench.m).
#ifndef VELQUIN_BENCH_COPY_STACK_H
#define VELQUIN_BENCH_COPY_STACK_H

#include <stdint.h>
#include <string.h>

namespace velquin_bench {

inline bool copyStack(const double* input, double* output, uint64_t blockCount) {
  memcpy(output, input, 4 * blockCount * sizeof(double));
  return true;
}

}  // namespace velquin_bench

#endif  // VELQUIN_BENCH_COPY_STACK_H
