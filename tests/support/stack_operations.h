// A stack operation of a function of the blocks, with the kernel's stack
// contract, and the kernel's own, by its velquin::MatrixFunction or by its
// name in cmake/matrix_functions.txt.
#ifndef VELQUIN_TESTS_STACK_OPERATIONS_H
#define VELQUIN_TESTS_STACK_OPERATIONS_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "velquin/function_table.h"
#include "velquin/kernel_paths.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace testing_support {

using StackOperation = bool (*)(const double* input, double* output, uint64_t blockCount);

// Where a program that runs blocks by a function's name (the shared
// vectors' runners) gets its stack operations: null for a name it does not
// answer.
using StackOperationNamed = StackOperation (*)(const char* name);

// No default: a function added to velquin::MatrixFunction stops the build
// here until it has its stack operation.
inline StackOperation stackOperationOf(velquin::MatrixFunction function) {
  switch (function) {
    case velquin::MatrixFunction::Log: return velquin::symmetricMatrixLogStack;
    case velquin::MatrixFunction::Exp: return velquin::symmetricMatrixExpStack;
  }
  std::abort();
}

// The stack operation of the function named `name`, or null for a name
// the table does not know.
inline StackOperation stackOperationNamed(const char* name) {
#define VELQUIN_STACK_OPERATION_ROW(functionName, upperName, kernel, ...) \
  if (std::strcmp(name, functionName) == 0) return stackOperationOf(velquin::MatrixFunction::kernel);
  VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_STACK_OPERATION_ROW)
#undef VELQUIN_STACK_OPERATION_ROW
  return nullptr;
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_STACK_OPERATIONS_H
