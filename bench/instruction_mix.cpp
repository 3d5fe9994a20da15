// Runs one kernel path on a stack of random positive definite blocks, for
// counting the instructions it executes (bench/count_instructions.py, under
// an emulator that logs every instruction). The stack is made before the
// path runs, so the path's own functions hold only the kernel's work.
//
// Usage: instruction_mix PATH BLOCKS
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <random>
#include <vector>

#include "velquin/kernel_paths.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PATH BLOCKS\n", argv[0]);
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
    const double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    const double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    input[4 * k] = l1 * c * c + l2 * s * s;
    input[4 * k + 1] = input[4 * k + 2] = b;
    input[4 * k + 3] = l1 * s * s + l2 * c * c;
  }
  if (!chosen->stack(velquin::MatrixFunction::Log, input.data(), output.data(), blocks)) return 1;
  printf("%s: %llu blocks, L11 of the last %.17g\n", chosen->name,
         static_cast<unsigned long long>(blocks), output[4 * blocks - 4]);
  return 0;
}
