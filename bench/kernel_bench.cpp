// ns per block of each kernel path, of the dispatching entry point, of the
// scalar reference over the C library and of memcpy of the same stack, at
// T = 1e3, 1e5 and 2e6 random positive definite blocks. Single thread;
// input and output buffers are allocated and written once before timing,
// so every run sees warm buffers. Each benchmark reports items = blocks,
// so ns per block is its time per item.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scalar_reference.h"
#include "velquin/kernel_paths.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

struct Stacks {
  std::vector<double> input, output;
};

// Positive definite blocks with eigenvalues over a few decades and random
// rotations, as a field of tensors would hold.
Stacks makeStacks(int64_t blockCount) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> logEigen(-4.0, 4.0), angle(-3.2, 3.2);
  Stacks stacks{std::vector<double>(4 * blockCount), std::vector<double>(4 * blockCount, 1.0)};
  for (int64_t k = 0; k < blockCount; ++k) {
    const double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    const double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    double* block = &stacks.input[4 * k];
    block[0] = l1 * c * c + l2 * s * s;
    block[1] = block[2] = b;
    block[3] = l1 * s * s + l2 * c * c;
  }
  return stacks;
}

template <typename Run>
void timeStack(benchmark::State& state, Run run) {
  const int64_t blockCount = state.range(0);
  Stacks stacks = makeStacks(blockCount);
  for (auto _ : state) {
    const bool passed = run(stacks.input.data(), stacks.output.data(), blockCount);
    benchmark::DoNotOptimize(passed);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * blockCount);
}

void kernelPath(benchmark::State& state, velquin::KernelPath path) {
  if (!velquin::kernelPathSupported(path)) {
    state.SkipWithError("path not supported by this CPU and OS");
    return;
  }
  timeStack(state, [path](const double* in, double* out, int64_t n) {
    return velquin::symmetricMatrixLogStackOn(path, in, out, static_cast<uint64_t>(n));
  });
}

void BM_Portable(benchmark::State& state) { kernelPath(state, velquin::KernelPath::Portable); }
void BM_Sse2(benchmark::State& state) { kernelPath(state, velquin::KernelPath::Sse2); }
void BM_Avx2(benchmark::State& state) { kernelPath(state, velquin::KernelPath::Avx2); }
void BM_Avx512f(benchmark::State& state) { kernelPath(state, velquin::KernelPath::Avx512f); }

// What a caller gets: CPUID and XGETBV on every call, then the widest path.
void BM_Dispatch(benchmark::State& state) {
  timeStack(state, [](const double* in, double* out, int64_t n) {
    return velquin::symmetricMatrixLogStack(in, out, static_cast<uint64_t>(n));
  });
}

void BM_ScalarReference(benchmark::State& state) {
  timeStack(state, [](const double* in, double* out, int64_t n) {
    return scalarReferenceStack(in, out, static_cast<uint64_t>(n));
  });
}

void BM_Memcpy(benchmark::State& state) {
  timeStack(state, [](const double* in, double* out, int64_t n) {
    std::memcpy(out, in, static_cast<size_t>(n) * 4 * sizeof(double));
    return true;
  });
}

#define VELQUIN_SIZES ->Arg(1000)->Arg(100000)->Arg(2000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Memcpy) VELQUIN_SIZES;
BENCHMARK(BM_ScalarReference) VELQUIN_SIZES;
BENCHMARK(BM_Portable) VELQUIN_SIZES;
BENCHMARK(BM_Sse2) VELQUIN_SIZES;
BENCHMARK(BM_Avx2) VELQUIN_SIZES;
BENCHMARK(BM_Avx512f) VELQUIN_SIZES;
BENCHMARK(BM_Dispatch) VELQUIN_SIZES;

// Small stacks, where the dispatcher's CPUID can cost more than the blocks:
// below 16 blocks it runs the portable path without asking.
#define VELQUIN_SMALL_SIZES ->Arg(1)->Arg(4)->Arg(15)->Arg(16)->Arg(32)->Arg(64)
BENCHMARK(BM_Dispatch)->Name("small/dispatch") VELQUIN_SMALL_SIZES;
BENCHMARK(BM_Portable)->Name("small/portable") VELQUIN_SMALL_SIZES;
BENCHMARK(BM_Avx512f)->Name("small/avx512f") VELQUIN_SMALL_SIZES;

}  // namespace

BENCHMARK_MAIN();
