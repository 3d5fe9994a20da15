// What the kernel tests run a stack through: each path of the kernel's
// list, and the entry point that picks one, for each matrix function.
#ifndef VELQUIN_TESTS_STACK_RUNNERS_H
#define VELQUIN_TESTS_STACK_RUNNERS_H

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "matrix_functions.h"
#include "velquin/kernel_paths.h"

namespace testing_support {

struct StackRunner {
  std::string name;  // log_<path>, exp_<path>, log_dispatch, exp_dispatch
  const MatrixFunction* function;
  const velquin::KernelPath* path;  // null for the dispatching entry point
};

inline std::vector<StackRunner> everyStackRunner() {
  std::vector<StackRunner> runners;
  for (int f = 0; f < matrixFunctionCount; ++f) {
    const MatrixFunction* function = &matrixFunctions()[f];
    std::string prefix = function->kernelName;
    for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    prefix += "_";
    for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
      runners.push_back({prefix + path->name, function, path});
    }
    runners.push_back({prefix + "dispatch", function, nullptr});
  }
  return runners;
}

// How a test failure names it.
inline void PrintTo(const StackRunner& runner, std::ostream* out) { *out << runner.name; }

// The line a test prints, or skips with, for a kernel path this CPU and OS
// cannot run: scripts/test.sh's summary names every such path from it.
inline std::string notRunLine(const velquin::KernelPath& path) {
  return std::string("kernel path ") + path.name + ": not supported by this CPU and OS, not run";
}

// Whether this CPU and OS can run it (the entry point always can).
inline bool runnable(const StackRunner& runner) {
  return runner.path == nullptr || velquin::kernelPathSupported(*runner.path);
}

inline bool runStack(const StackRunner& runner, const double* input, double* output,
                     uint64_t blockCount) {
  return runner.path != nullptr
             ? runner.path->stack(runner.function->function, input, output, blockCount)
             : runner.function->stack(input, output, blockCount);
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_STACK_RUNNERS_H
