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
// Performs no test and cannot fail. For finite entries each element is
// right on its own, within a bound t of the exact element E relative to it
// (t = 8.3e-15 max(1, max|M|), lane_closed_form.h; 6e-15 max|M| for an
// eigenvalue beyond [-708.39, 709.78], lane_careful_form.h), and never NaN:
// below the normal doubles within t 2^-1022 of E, so possibly 0 where E is
// smaller than that; inf of E's sign where E exceeds the largest double by
// more than t|E|, and inf or a double within the bound where E lies within
// t|E| of it. Every NaN result is the quiet NaN 0x7FF8000000000000.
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
