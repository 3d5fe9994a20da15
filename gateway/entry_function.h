// What an entry file (mex_entry.cpp, octave_entry.cpp) is told of the
// function it is compiled for: its row of cmake/matrix_functions.txt, as
// preprocessor definitions that every build of an entry passes
// (cmake/matrix_functions.cmake, packaging/octave/Makefile,
// toolbox/build_velquin.m):
//   VELQUIN_FUNCTION_NAME        its name, which Octave calls it by: velquin
//   VELQUIN_FUNCTION_UPPER_NAME  the name in upper case, which begins its
//                                messages: VELQUIN
//   VELQUIN_FUNCTION_KERNEL      its MatrixFunction: Log
// Identifiers, not string literals, so that no compiler driver's quoting
// stands between the table and the code.
#ifndef VELQUIN_ENTRY_FUNCTION_H
#define VELQUIN_ENTRY_FUNCTION_H

#include <stdint.h>

#include "velquin/matrix_function.h"

#if !defined(VELQUIN_FUNCTION_NAME) || !defined(VELQUIN_FUNCTION_UPPER_NAME) || \
    !defined(VELQUIN_FUNCTION_KERNEL)
#error "an entry is compiled with VELQUIN_FUNCTION_NAME, VELQUIN_FUNCTION_UPPER_NAME and VELQUIN_FUNCTION_KERNEL"
#endif

// The text of a definition: VELQUIN_STRING(VELQUIN_FUNCTION_NAME) is "velquin".
#define VELQUIN_STRING_OF(token) #token
#define VELQUIN_STRING(token) VELQUIN_STRING_OF(token)

namespace velquin {

// The function's kernel stack operation, as the gateways take one.
inline bool entryFunctionStack(const double* input, double* output, uint64_t blockCount) {
  return matrixFunctionStack(MatrixFunction::VELQUIN_FUNCTION_KERNEL, input, output,
                             blockCount);
}

}  // namespace velquin

#endif  // VELQUIN_ENTRY_FUNCTION_H
