// kernel_path_probe(FUNCTION, MODULE, WIDEST), an oct-file for the tests
// (tests/octave/kernel_path_taken.m): which kernel path the module MODULE
// (a velquin.mex or velquin.oct that Octave loads for FUNCTION) takes for
// each size of stack, from the compiler runtime's record of the CPU's
// features inside it, against what CPUID says here
// (tests/support/kernel_path_probe.h); WIDEST, unless empty, is the path
// the largest stack must take (an emulated CPU model's). It prints a line
// for each size and returns whether every one took the expected path.
// Here, not in tests/, because only gateway/ includes the host's headers.
#include <octave/oct.h>
#include <octave/parse.h>

#include <stdio.h>

#include <string>

#include "kernel_path_probe.h"

namespace {

// The first element of FUNCTION's result for a stack of identity blocks.
double firstResultOf(const std::string& function, uint64_t blocks) {
  NDArray stack(dim_vector(2, 2, static_cast<octave_idx_type>(blocks)), 0.0);
  for (octave_idx_type k = 0; k < static_cast<octave_idx_type>(blocks); ++k) {
    stack.xelem(4 * k) = 1.0;
    stack.xelem(4 * k + 3) = 1.0;
  }
  const octave_value_list result = octave::feval(function, octave_value(stack), 1);
  return result(0).array_value().xelem(0);
}

}  // namespace

DEFUN_DLD(kernel_path_probe, args, ,
          "AGREED = kernel_path_probe(FUNCTION, MODULE, WIDEST): the kernel path the module "
          "takes for each size of stack, against what CPUID says here.") {
  if (args.length() != 3) print_usage();
  const std::string function = args(0).string_value();
  const std::string module = args(1).string_value();
  const std::string widest = args(2).string_value();
  firstResultOf(function, 1);  // Octave loads the module on its first call
  const bool agreed = testing_support::moduleTakesExpectedPaths(
      module.c_str(), testing_support::sharedObjectImage(module.c_str()),
      testing_support::makePagesWritable, velquin::FeatureRecord::CompilerRuntime,
      testing_support::featuresCpuidReports(), widest.empty() ? nullptr : widest.c_str(),
      [&](uint64_t blocks) { return firstResultOf(function, blocks); });
  fflush(stdout);
  return octave_value(agreed);
}
