// Closed-form logarithm of real symmetric 2x2 matrices, one block or a stack.
//
// A matrix stack is a contiguous run of doubles holding T blocks of four,
// each in column-major order: M11, M21, M12, M22 (block k at 4k .. 4k+3).
// This is how MATLAB and Octave store a 2x2xN double array.
//
// The kernel knows nothing of any host: it includes only the compiler's
// freestanding headers, so it builds for targets that have no C library
// headers at all.
#ifndef VELQUIN_SYMMETRIC_MATRIX_LOG_H
#define VELQUIN_SYMMETRIC_MATRIX_LOG_H

#include <stdint.h>

namespace velquin {

// Absolute bound on |M12 - M21|; not scaled by the size of the elements.
// 0x3E112E0BE826D695 is the double nearest to 1e-9.
constexpr double symmetryTolerance = 1e-9;

// Writes L11, L21, L12, L22 = logm of [M11 M12; M12 M22] to output[0..3].
// Reads input[0], input[2] and input[3]; M21 (input[1]) takes no part.
// Performs no test and cannot fail; non-positive eigenvalues give -inf/NaN
// by IEEE rules. Every NaN result is the quiet NaN 0x7FF8000000000000, so
// even NaN bits agree across paths, compilers and CPUs.
void symmetricMatrixLog(const double* input, double* output);

// Tests and transforms blocks 0 .. blockCount-1 in storage order.
// Returns false at the first block with |M12 - M21| > symmetryTolerance:
// blocks before it hold their results, it and every later block are left
// untouched. Returns true when every block passed (and for blockCount 0).
// The two stacks must not overlap: some blocks are read again after
// results are written.
bool symmetricMatrixLogStack(const double* input, double* output,
                             uint64_t blockCount);

}  // namespace velquin

#endif  // VELQUIN_SYMMETRIC_MATRIX_LOG_H
