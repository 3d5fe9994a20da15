// Runs one kernel path on a stack of random blocks, for counting the
// instructions it executes (bench/count_instructions.py, under an emulator
// that logs every instruction). The stack is made before the path runs, so
// the path's own functions hold only the kernel's work. The blocks are
// those the kernel benchmark times each function on: for velquin positive
// definite blocks with eigenvalues e^-4..e^4, for velquinexp blocks of the
// same angles with the eigenvalues' logarithms (-4..4) as eigenvalues.
//
// Usage: instruction_mix PATH BLOCKS [FUNCTION]   (FUNCTION: a name of
// cmake/matrix_functions.txt; velquin, the default)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <random>
#include <vector>

#include "velquin/function_table.h"
#include "velquin/kernel_paths.h"

namespace {

// An eigenvalue of a block of `function`'s stack from a positive one,
// e^x with x random in [-4, 4]. No default: a new function stops the
// build here until it has its blocks.
double eigenvalueOf(velquin::MatrixFunction function, double positive) {
  switch (function) {
    case velquin::MatrixFunction::Log: return positive;
    case velquin::MatrixFunction::Exp: return std::log(positive);
  }
  abort();
}

// The function named `name` in the table; false for a name it lacks.
bool functionNamed(const char* name, velquin::MatrixFunction& function) {
#define VELQUIN_FUNCTION_ROW(functionName, upperName, kernel, ...) \
  if (strcmp(name, functionName) == 0) {                           \
    function = velquin::MatrixFunction::kernel;                   \
    return true;                                                   \
  }
  VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_FUNCTION_ROW)
#undef VELQUIN_FUNCTION_ROW
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  velquin::MatrixFunction function = velquin::MatrixFunction::Log;
  if ((argc != 3 && argc != 4) || (argc == 4 && !functionNamed(argv[3], function))) {
    fprintf(stderr, "usage: %s PATH BLOCKS [FUNCTION] (FUNCTION: one of", argv[0]);
#define VELQUIN_USAGE_ROW(functionName, ...) fprintf(stderr, " %s", functionName);
    VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_USAGE_ROW)
#undef VELQUIN_USAGE_ROW
    fprintf(stderr, ")\n");
    return 2;
  }
  const velquin::KernelPath* chosen = nullptr;
  for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
    if (strcmp(path->name, argv[1]) == 0) chosen = path;
  }
  if (chosen == nullptr || !velquin::kernelPathSupported(*chosen)) {
    fprintf(stderr, "no path %s on this CPU\n", argv[1]);
    return 2;
  }
  const uint64_t blocks = strtoull(argv[2], nullptr, 10);
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> logEigen(-4.0, 4.0), angle(-3.2, 3.2);
  std::vector<double> input(4 * blocks), output(4 * blocks);
  for (uint64_t k = 0; k < blocks; ++k) {
    const double l1 = eigenvalueOf(function, std::exp(logEigen(random)));
    const double l2 = eigenvalueOf(function, std::exp(logEigen(random)));
    const double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    input[4 * k] = l1 * c * c + l2 * s * s;
    input[4 * k + 1] = input[4 * k + 2] = b;
    input[4 * k + 3] = l1 * s * s + l2 * c * c;
  }
  if (!chosen->stack(function, input.data(), output.data(), blocks)) return 1;
  printf("%s: %llu blocks, L11 of the last %.17g\n", chosen->name,
         static_cast<unsigned long long>(blocks), output[4 * blocks - 4]);
  return 0;
}
