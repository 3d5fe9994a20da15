// ns per block of each kernel path (from the kernel's list), of the
// dispatching entry point, of the scalar reference over the C library and
// of memcpy of the same stack, at T = 1e3, 1e5 and 2e6 random positive
// definite blocks, and at small T; and of each path at T = 1e5 on stacks
// made only of blocks the closed form does not serve: moderate ones
// (eigenvalue ratios 2^11 to 2^39) and careful ones (scaled past 10^140
// either way, or ratios past 10^13); and of a I blocks, those of an
// isotropic field, which the logarithm's test of each lane for its own
// elements must pass by. The exponential the same way, on
// random symmetric blocks with eigenvalues in [-4, 4] (the logarithms of
// the positive definite ones), and on careful ones (an eigenvalue past
// 709.8 or below -708.4) at T = 1e5. Single thread; input and output
// buffers are allocated and written once before timing, so every run sees
// warm buffers. Each benchmark reports items = blocks, so ns per block is
// its time per item.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scalar_reference.h"
#include "velquin/kernel_paths.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

struct Stacks {
  std::vector<double> input, output;
};

enum class Blocks { ordinary, moderate, careful, isotropic, logarithms, carefulExp };

// Positive definite blocks with eigenvalues over a few decades and random
// rotations, as a field of tensors would hold; or blocks of one of the
// kinds the closed form does not serve.
Stacks makeStacks(int64_t blockCount, Blocks kind) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> logEigen(-4.0, 4.0), angle(-3.2, 3.2), unit(0.0, 1.0);
  Stacks stacks{std::vector<double>(4 * blockCount), std::vector<double>(4 * blockCount, 1.0)};
  for (int64_t k = 0; k < blockCount; ++k) {
    double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    double t = angle(random);
    if (kind == Blocks::logarithms || kind == Blocks::carefulExp) {
      // Eigenvalues themselves, not their exponentials.
      l1 = std::log(l1);
      l2 = std::log(l2);
      if (kind == Blocks::carefulExp) l1 = k % 2 == 0 ? 709.8 + 90 * unit(random) : -708.4 - l1 * l1;
    }
    if (kind == Blocks::moderate) l2 = l1 * std::exp2(-11 - 28 * unit(random));
    if (kind == Blocks::isotropic) l2 = l1;  // b = 0 and a = d exactly
    if (kind == Blocks::careful && k % 2 == 0) {
      const double scale = std::pow(10.0, 140 + 160 * unit(random));
      l1 *= k % 4 == 0 ? scale : 1 / scale;
      l2 *= k % 4 == 0 ? scale : 1 / scale;
    } else if (kind == Blocks::careful) {
      l2 = l1 * std::pow(10.0, -13 - 287 * unit(random));
      t *= std::sqrt(l2 / l1);  // an angle the doubles still hold
    }
    const double c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    double* block = &stacks.input[4 * k];
    block[0] = l1 * c * c + l2 * s * s;
    block[1] = block[2] = b;
    block[3] = l1 * s * s + l2 * c * c;
  }
  return stacks;
}

template <typename Run>
void timeStack(benchmark::State& state, Run run, Blocks kind = Blocks::ordinary) {
  const int64_t blockCount = state.range(0);
  Stacks stacks = makeStacks(blockCount, kind);
  for (auto _ : state) {
    const bool passed = run(stacks.input.data(), stacks.output.data(), blockCount);
    benchmark::DoNotOptimize(passed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * blockCount);
}

void kernelPath(benchmark::State& state, const velquin::KernelPath* path,
                velquin::MatrixFunction function, Blocks kind) {
  if (!velquin::kernelPathSupported(*path)) {
    state.SkipWithError("path not supported by this CPU and OS");
    return;
  }
  timeStack(state, [path, function](const double* in, double* out, int64_t n) {
    return path->stack(function, in, out, static_cast<uint64_t>(n));
  }, kind);
}

using Stack = bool (*)(const double* input, double* output, uint64_t blockCount);

// What a caller gets: the path chosen on every call; and the scalar
// reference.
void entryPoint(benchmark::State& state, Stack stack, Blocks kind) {
  timeStack(state, [stack](const double* in, double* out, int64_t n) {
    return stack(in, out, static_cast<uint64_t>(n));
  }, kind);
}

void copy(benchmark::State& state) {
  timeStack(state, [](const double* in, double* out, int64_t n) {
    std::memcpy(out, in, static_cast<size_t>(n) * 4 * sizeof(double));
    return true;
  });
}

// What each function is timed on: the prefix of its benchmarks' names, its
// entry point and scalar reference, its ordinary stack and those of the
// blocks its closed form does not serve, each with the name it goes by. No
// default: a new function stops the build here until it has them.
struct TimedFunction {
  const char* prefix;
  Stack entry, scalarReference;
  Blocks ordinary;
  std::vector<std::pair<const char*, Blocks>> others;
};

TimedFunction timedFunction(velquin::MatrixFunction function) {
  switch (function) {
    case velquin::MatrixFunction::Log:
      return {"", velquin::symmetricMatrixLogStack, scalarReferenceStack, Blocks::ordinary,
              {{"moderate/", Blocks::moderate},
               {"careful/", Blocks::careful},
               {"isotropic/", Blocks::isotropic}}};
    case velquin::MatrixFunction::Exp:
      return {"exp/", velquin::symmetricMatrixExpStack, scalarReferenceExpStack,
              Blocks::logarithms, {{"careful/", Blocks::carefulExp}}};
  }
  std::abort();
}

void largeSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(100000)->Arg(2000000)->Unit(benchmark::kMicrosecond);
}

// Small stacks, where choosing a path can cost more than the blocks, and
// the sizes from which each wider path pays (3, 5 and 9 blocks).
void smallSizes(benchmark::internal::Benchmark* b) {
  for (int64_t blocks : {1, 2, 3, 4, 5, 8, 9, 15, 16, 64, 256, 1024, 2048}) b->Arg(blocks);
}

}  // namespace

// Names: memcpy/T, scalar_reference/T, path/<name>/T, dispatch/T, the
// same under small/ for the small stacks, and moderate/<name>/T,
// careful/<name>/T and isotropic/<name>/T; for the exponential exp/scalar_reference/T,
// exp/path/<name>/T, exp/dispatch/T and exp/careful/<name>/T;
// bench/report.py reads them.
int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("memcpy", copy)->Apply(largeSizes);
  for (velquin::MatrixFunction function : velquin::everyMatrixFunction) {
    const TimedFunction timed = timedFunction(function);
    const std::string prefix = timed.prefix;
    benchmark::RegisterBenchmark((prefix + "scalar_reference").c_str(), entryPoint,
                                 timed.scalarReference, timed.ordinary)
        ->Apply(largeSizes);
    for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
      benchmark::RegisterBenchmark((prefix + "path/" + path->name).c_str(), kernelPath, path,
                                   function, timed.ordinary)
          ->Apply(largeSizes);
      for (const auto& [kindName, kind] : timed.others) {
        benchmark::RegisterBenchmark((prefix + kindName + path->name).c_str(), kernelPath, path,
                                     function, kind)
            ->Arg(100000)
            ->Unit(benchmark::kMicrosecond);
      }
    }
    benchmark::RegisterBenchmark((prefix + "dispatch").c_str(), entryPoint, timed.entry,
                                 timed.ordinary)
        ->Apply(largeSizes);
  }
  for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
    benchmark::RegisterBenchmark((std::string("small/path/") + path->name).c_str(), kernelPath,
                                 path, velquin::MatrixFunction::Log, Blocks::ordinary)
        ->Apply(smallSizes);
  }
  benchmark::RegisterBenchmark("small/dispatch", entryPoint, velquin::symmetricMatrixLogStack,
                               Blocks::ordinary)
      ->Apply(smallSizes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
