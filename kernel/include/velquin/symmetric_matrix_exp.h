// Closed-form exponential of real symmetric 2x2 matrices, one block or a
// stack, in the stack layout of symmetric_matrix_log.h (block k at
// 4k .. 4k+3: M11, M21, M12, M22) and with its symmetry test.
//
// Like the logarithm, it includes only the compiler's freestanding headers.
#ifndef VELQUIN_SYMMETRIC_MATRIX_EXP_H
#define VELQUIN_SYMMETRIC_MATRIX_EXP_H

#include <stdint.h>

#include "velquin/symmetric_matrix_log.h"

namespace velquin {

// Writes E11, E21, E12, E22 = expm of [M11 M12; M12 M22] to output[0..3].
// Reads input[0], input[2] and input[3]; M21 (input[1]) takes no part.
// Performs no test and cannot fail. An element beyond the doubles
// overflows to inf of its sign and one below them underflows toward 0,
// element by element, as exp does; finite entries never give NaN. Every
// NaN result is the quiet NaN 0x7FF8000000000000.
void symmetricMatrixExp(const double* input, double* output);

// Tests and transforms blocks 0 .. blockCount-1 in storage order, with
// symmetricMatrixLogStack's contract: false at the first block with
// |M12 - M21| > symmetryTolerance, blocks before it hold their results,
// it and every later block are left untouched; true when every block
// passed (and for blockCount 0).
bool symmetricMatrixExpStack(const double* input, double* output,
                             uint64_t blockCount);

}  // namespace velquin

#endif  // VELQUIN_SYMMETRIC_MATRIX_EXP_H
