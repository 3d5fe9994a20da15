// The functions of a symmetric 2x2 block that the kernel computes, and
// their stack and one-block operations chosen by value: what a host's entry
// calls when it is told its function (gateway/, from the function table)
// rather than naming symmetricMatrixLogStack or symmetricMatrixExpStack.
//
// Like the rest of the kernel's interface, it includes only the compiler's
// freestanding headers.
#ifndef VELQUIN_MATRIX_FUNCTION_H
#define VELQUIN_MATRIX_FUNCTION_H

#include <stdint.h>

namespace velquin {

// symmetricMatrixLog's and symmetricMatrixExp's.
enum class MatrixFunction { Log, Exp };

// symmetricMatrixLogStack (Log) or symmetricMatrixExpStack (Exp), with
// their contract; false also for a value that is not a MatrixFunction.
bool matrixFunctionStack(MatrixFunction function, const double* input, double* output,
                         uint64_t blockCount);

// symmetricMatrixLog (Log) or symmetricMatrixExp (Exp).
void matrixFunctionBlock(MatrixFunction function, const double* input, double* output);

}  // namespace velquin

#endif  // VELQUIN_MATRIX_FUNCTION_H
