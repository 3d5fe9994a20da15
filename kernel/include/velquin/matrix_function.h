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

// The kernel's functions, one line each, FUNCTION(enumerator): Log is
// symmetricMatrixLog's, Exp symmetricMatrixExp's. MatrixFunction, the list
// of its values and the kernel's choices among them are written from it:
// a new function is a line here, and the stack driver then asks for its
// steps (kernel/src/lane_<function>_steps.h, included by lane_stack.h).
#define VELQUIN_MATRIX_FUNCTIONS(FUNCTION) \
  FUNCTION(Log)                            \
  FUNCTION(Exp)

#define VELQUIN_MATRIX_FUNCTION_ENUMERATOR(name) name,
enum class MatrixFunction { VELQUIN_MATRIX_FUNCTIONS(VELQUIN_MATRIX_FUNCTION_ENUMERATOR) };
#undef VELQUIN_MATRIX_FUNCTION_ENUMERATOR

// Every MatrixFunction, in the list's order.
#define VELQUIN_MATRIX_FUNCTION_VALUE(name) MatrixFunction::name,
inline constexpr MatrixFunction everyMatrixFunction[] = {
    VELQUIN_MATRIX_FUNCTIONS(VELQUIN_MATRIX_FUNCTION_VALUE)};
#undef VELQUIN_MATRIX_FUNCTION_VALUE

// symmetricMatrixLogStack (Log) or symmetricMatrixExpStack (Exp), with
// their contract; false also for a value that is not a MatrixFunction.
bool matrixFunctionStack(MatrixFunction function, const double* input, double* output,
                         uint64_t blockCount);

// symmetricMatrixLog (Log) or symmetricMatrixExp (Exp).
void matrixFunctionBlock(MatrixFunction function, const double* input, double* output);

}  // namespace velquin

#endif  // VELQUIN_MATRIX_FUNCTION_H
