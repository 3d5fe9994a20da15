// The closed form as a plain scalar loop over the C library's sqrt, atan,
// sin and cos and its log or exp: what the kernel is measured against.
#ifndef VELQUIN_BENCH_SCALAR_REFERENCE_H
#define VELQUIN_BENCH_SCALAR_REFERENCE_H

#include <cstdint>

bool scalarReferenceStack(const double* input, double* output, uint64_t blockCount);
bool scalarReferenceExpStack(const double* input, double* output, uint64_t blockCount);

#endif  // VELQUIN_BENCH_SCALAR_REFERENCE_H
