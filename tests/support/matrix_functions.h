// The kernel's two functions of symmetric 2x2 blocks, as the tests name
// them: by the MEX function that computes each (velquin, velquinexp), with
// its stack operation and its one-block routine.
#ifndef VELQUIN_TESTS_MATRIX_FUNCTIONS_H
#define VELQUIN_TESTS_MATRIX_FUNCTIONS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velquin/kernel_paths.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace testing_support {

struct MatrixFunction {
  const char* name;       // the MEX function: velquin, velquinexp
  const char* upperName;  // how its messages begin: VELQUIN, VELQUINEXP
  velquin::MatrixFunction function;
  bool (*stack)(const double* input, double* output, uint64_t blockCount);
  void (*block)(const double* input, double* output);
};

inline const MatrixFunction* matrixFunctions() {
  static const MatrixFunction functions[] = {
      {"velquin", "VELQUIN", velquin::MatrixFunction::Log, velquin::symmetricMatrixLogStack,
       velquin::symmetricMatrixLog},
      {"velquinexp", "VELQUINEXP", velquin::MatrixFunction::Exp,
       velquin::symmetricMatrixExpStack, velquin::symmetricMatrixExp},
  };
  return functions;
}
constexpr int matrixFunctionCount = 2;

inline const MatrixFunction& matrixFunction(velquin::MatrixFunction function) {
  return matrixFunctions()[function == velquin::MatrixFunction::Exp ? 1 : 0];
}

// The one named `name`; a name the kernel does not know ends the program.
inline const MatrixFunction& matrixFunctionNamed(const char* name) {
  for (int i = 0; i < matrixFunctionCount; ++i) {
    if (std::strcmp(matrixFunctions()[i].name, name) == 0) return matrixFunctions()[i];
  }
  std::fprintf(stderr, "no matrix function named %s\n", name);
  std::abort();
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_MATRIX_FUNCTIONS_H
