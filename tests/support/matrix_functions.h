// The kernel's functions of symmetric 2x2 blocks, as the tests name them:
// by the MEX function that computes each (velquin, velquinexp), with its
// stack operation, its one-block routine and its shared test vectors, one
// row for each row of cmake/matrix_functions.txt (velquin/function_table.h
// is generated from it).
#ifndef VELQUIN_TESTS_MATRIX_FUNCTIONS_H
#define VELQUIN_TESTS_MATRIX_FUNCTIONS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stack_operations.h"
#include "velquin/function_table.h"
#include "velquin/kernel_paths.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace testing_support {

using BlockRoutine = void (*)(const double* input, double* output);

// The kernel's one-block routine of each function. No default: a function
// added to velquin::MatrixFunction stops the build here until it has one.
inline BlockRoutine blockRoutineOf(velquin::MatrixFunction function) {
  switch (function) {
    case velquin::MatrixFunction::Log: return velquin::symmetricMatrixLog;
    case velquin::MatrixFunction::Exp: return velquin::symmetricMatrixExp;
  }
  std::abort();
}

struct MatrixFunction {
  const char* name;        // the MEX function: velquin, velquinexp
  const char* kernelName;  // its velquin::MatrixFunction: Log, Exp
  velquin::MatrixFunction function;
  StackOperation stack;
  BlockRoutine block;
  const char* blocksFile;    // its shared test vectors, in tests/vectors
  const char* expectedFile;  // their committed results
};

#define VELQUIN_TEST_FUNCTION_ROW(name, upperName, kernel, blocks, expected)             \
  {name,                                                                                 \
   #kernel,                                                                              \
   velquin::MatrixFunction::kernel,                                                      \
   stackOperationOf(velquin::MatrixFunction::kernel),                                    \
   blockRoutineOf(velquin::MatrixFunction::kernel),                                      \
   blocks,                                                                               \
   expected},

inline const MatrixFunction* matrixFunctions() {
  static const MatrixFunction functions[] = {
      VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_TEST_FUNCTION_ROW)};
  return functions;
}

#define VELQUIN_TEST_FUNCTION_COUNT(...) +1
constexpr int matrixFunctionCount = 0 VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_TEST_FUNCTION_COUNT);
#undef VELQUIN_TEST_FUNCTION_COUNT
#undef VELQUIN_TEST_FUNCTION_ROW

// The row of a kernel function; one the table lacks ends the program.
inline const MatrixFunction& matrixFunction(velquin::MatrixFunction function) {
  for (int i = 0; i < matrixFunctionCount; ++i) {
    if (matrixFunctions()[i].function == function) return matrixFunctions()[i];
  }
  std::fprintf(stderr, "no row of cmake/matrix_functions.txt computes kernel function %d\n",
               static_cast<int>(function));
  std::abort();
}

// The one named `name`; a name the table does not know ends the program.
inline const MatrixFunction& matrixFunctionNamed(const char* name) {
  for (int i = 0; i < matrixFunctionCount; ++i) {
    if (std::strcmp(matrixFunctions()[i].name, name) == 0) return matrixFunctions()[i];
  }
  std::fprintf(stderr, "no matrix function named %s\n", name);
  std::abort();
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_MATRIX_FUNCTIONS_H
