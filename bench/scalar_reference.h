// The closed form as a plain scalar loop over the C library's sqrt, log,
// atan, sin and cos: what the kernel is measured against.
#ifndef VELQUIN_BENCH_SCALAR_REFERENCE_H
#define VELQUIN_BENCH_SCALAR_REFERENCE_H

#include <cstdint>

bool scalarReferenceStack(const double* input, double* output, uint64_t blockCount);

#endif  // VELQUIN_BENCH_SCALAR_REFERENCE_H
