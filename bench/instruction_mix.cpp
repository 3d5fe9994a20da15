// Runs one kernel path on a stack of random positive definite blocks, for
// counting the instructions it executes (bench/count_instructions.py, under
// an emulator that logs every instruction). The stack is made before the
// path runs, so the path's own functions hold only the kernel's work. With
// FUNCTION velquinexp, the exponential of their logarithms' stand-ins:
// blocks of the same angles with the eigenvalues' logarithms (-4..4) as
// eigenvalues, as the kernel benchmark times it.
//
// Usage: instruction_mix PATH BLOCKS [FUNCTION]   (FUNCTION: velquin, the default, or velquinexp)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <random>
#include <vector>

#include "velquin/kernel_paths.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: %s PATH BLOCKS [velquin|velquinexp]\n", argv[0]);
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
  const bool exponential = argc == 4 && strcmp(argv[3], "velquinexp") == 0;
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> logEigen(-4.0, 4.0), angle(-3.2, 3.2);
  std::vector<double> input(4 * blocks), output(4 * blocks);
  for (uint64_t k = 0; k < blocks; ++k) {
    double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    if (exponential) {
      l1 = std::log(l1);
      l2 = std::log(l2);
    }
    const double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    input[4 * k] = l1 * c * c + l2 * s * s;
    input[4 * k + 1] = input[4 * k + 2] = b;
    input[4 * k + 3] = l1 * s * s + l2 * c * c;
  }
  const velquin::MatrixFunction function =
      exponential ? velquin::MatrixFunction::Exp : velquin::MatrixFunction::Log;
  if (!chosen->stack(function, input.data(), output.data(), blocks)) return 1;
  printf("%s: %llu blocks, L11 of the last %.17g\n", chosen->name,
         static_cast<unsigned long long>(blocks), output[4 * blocks - 4]);
  return 0;
}
