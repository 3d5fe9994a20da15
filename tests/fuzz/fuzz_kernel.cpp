// Fuzzes symmetricMatrixLogStack and symmetricMatrixExpStack: random
// stacks, failing blocks at random places, the input and output at every
// alignment; every input runs through both functions.
//
// Against a plain reading of the formula written here with the C
// library's functions (log, or exp): the same return value, failure at the
// same block, every block from there on untouched (+0), and each filled
// block the plain reading's, with the same NaN and infinity pattern and the
// values within a few ulps of the larger of the two function values. Not
// bit for bit: the kernel's own elementary functions may differ from the C
// library's in the last bit, so where a pattern differs the plain reading
// is also tried with each of its five function results moved by one ulp.
//
// That reading holds for the blocks with a NaN or infinite entry. Every
// block with finite entries is held to the exact function of the stored
// block, element by element, which the plain reading's off-diagonal is not
// where the eigenvalues nearly agree. The logarithm (exact_log.h): a
// positive definite block within 1e-13 normwise and each element within
// 1e-13 max(1, kappa_ij) |L_ij| of itself (elementwiseLogError); one with
// det = 0 and a positive trace has no finite element and a -inf; any other
// is NaN everywhere. The exponential (exact_exp.h): each element by the
// elementwise contract's words with the bound the kernel's comments derive
// (derivedExpBound: 8.3e-15 max(1, max|Y|) in the normal range), within it
// of itself (of 2^-1022 below the normal doubles), inf where it exceeds the
// largest double by more, its sign right, never NaN.
//
// Against itself, bit for bit, NaN bits included: every kernel
// path the CPU supports and the dispatching entry point give the portable
// path's results, and each block of a stack is the block alone.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <vector>

#include "exact_exp.h"
#include "exact_log.h"
#include "float_bits.h"
#include "fuzz_input.h"
#include "matrix_functions.h"
#include "velquin/kernel_paths.h"

using testing_support::bitsOf;

namespace {

constexpr uint64_t kMaxBlocks = 1024;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

bool plainFails(const double* block) {
  return std::fabs(block[2] - block[1]) > velquin::symmetryTolerance;
}

double nudged(double x, int direction) {
  if (direction == 0) return x;
  return std::nextafter(x, direction > 0 ? fuzz_input::kInf : -fuzz_input::kInf);
}

// The formula read straight off, in its order and grouping, for F = log
// or exp. `nudges` moves F(m + f), F(m - f), arctan, cos and sin by one ulp
// each way.
struct PlainResult {
  double l[4];
  double scale;  // max(|F(m + f)|, |F(m - f)|)
};

using Function = double (*)(double);

// The formula's eigenvalues m + f and m - f.
void formulaEigenvalues(const double* block, double& upper, double& lower) {
  const double a = block[0], b = block[2], d = block[3];
  const double m = (a + d) * 0.5;
  const double delta = a - d;
  const double r = std::sqrt((b * 4.0) * b + delta * delta) * 0.5;
  const double f = (delta >= 0.0 ? 1.0 : -1.0) * r;
  upper = m + f;
  lower = m - f;
}

PlainResult plainFormula(const double* block, const int nudges[5], Function function) {
  const double b = block[2], delta = block[0] - block[3];
  double upper, lower;
  formulaEigenvalues(block, upper, lower);
  const double g = nudged(function(upper), nudges[0]);
  const double h = nudged(function(lower), nudges[1]);
  // The exponential takes a -0 delta (a = -0, d = +0) as +0, as the
  // pairing does; for the logarithm such a block is NaN whatever the angle.
  const double divisor = function == Function{std::exp} ? delta + 0.0 : delta;
  double theta = nudged(std::atan((2.0 * b) / divisor), nudges[2]) * 0.5;
  if (std::isnan(theta)) theta = 0.0;
  const double c = nudged(std::cos(theta), nudges[3]);
  const double s = nudged(std::sin(theta), nudges[4]);
  PlainResult result;
  result.l[0] = (s * s) * h + (c * c) * g;
  result.l[1] = -((s * c) * (h - g));
  result.l[2] = result.l[1];
  result.l[3] = (c * c) * h + (s * s) * g;
  result.scale = std::fmax(std::fabs(g), std::fabs(h));
  return result;
}

bool closeTo(const double* kernel, const PlainResult& plain, double tolerance) {
  for (int i = 0; i < 4; ++i) {
    const double k = kernel[i], p = plain.l[i];
    if (std::isnan(p) || std::isnan(k)) {
      if (std::isnan(p) != std::isnan(k)) return false;
    } else if (std::isinf(p) || std::isinf(k)) {
      if (k != p) return false;
    } else if (!(std::fabs(k - p) <= tolerance)) {
      return false;
    }
  }
  return true;
}

bool agreesWithPlainReading(const double* block, const double* kernel, Function function) {
  const int exact[5] = {0, 0, 0, 0, 0};
  const PlainResult plain = plainFormula(block, exact, function);
  // Each of the five results off by an ulp moves an element by at most a
  // few ulps of the larger function value; 16 leaves room for the products.
  const double tolerance = 16 * kEps * plain.scale + 4 * kTiny;
  if (closeTo(kernel, plain, tolerance)) return true;
  for (int combination = 1; combination < 243; ++combination) {
    int nudges[5];
    for (int i = 0, rest = combination; i < 5; ++i, rest /= 3) nudges[i] = rest % 3 - 1;
    if (closeTo(kernel, plainFormula(block, nudges, function), tolerance)) return true;
  }
  return false;
}

bool finiteEntries(const double* block) {
  return std::isfinite(block[0]) && std::isfinite(block[2]) && std::isfinite(block[3]);
}

// Whether the plain reading judges the block (see above): a NaN or
// infinite entry.
bool plainReadingJudges(const double* block) { return !finiteEntries(block); }

bool agreesWithExactExp(const double* block, const double* kernel) {
  testing_support::ExpReference ref;
  testing_support::initExpReference(ref);
  testing_support::exactExp(block, ref);
  const bool agrees = testing_support::elementwiseExpError(kernel, block, ref) <=
                      testing_support::derivedExpBound(ref);
  testing_support::clearExpReference(ref);
  return agrees;
}

bool agreesWithExactLog(const double* block, const double* kernel) {
  testing_support::Reference ref;
  testing_support::initReference(ref);
  testing_support::exactLog(block, ref);
  bool agrees = true;
  if (ref.positiveDefinite) {
    agrees = testing_support::normwiseError(kernel, ref) <= 1e-13 &&
             testing_support::elementwiseLogError(kernel, ref) <= 1e-13;
  } else if (ref.detSign == 0 && ref.traceSign > 0) {
    bool minusInf = false;
    for (int i = 0; i < 4; ++i) {
      agrees = agrees && !std::isfinite(kernel[i]);
      minusInf = minusInf || kernel[i] == -fuzz_input::kInf;
    }
    agrees = agrees && minusInf;
  } else {
    for (int i = 0; i < 4; ++i) agrees = agrees && bitsOf(kernel[i]) == 0x7FF8000000000000u;
  }
  testing_support::clearReference(ref);
  return agrees;
}

[[noreturn]] void fail(const char* function, const char* what, const std::vector<double>& input,
                       uint64_t k) {
  fprintf(stderr, "kernel fuzz, %s: %s at block %llu of %zu:", function, what,
          static_cast<unsigned long long>(k), input.size() / 4);
  if (4 * k + 3 < input.size())
    for (int i = 0; i < 4; ++i)
      fprintf(stderr, " %016llx (%.17g)",
              static_cast<unsigned long long>(bitsOf(input[4 * k + i])), input[4 * k + i]);
  fprintf(stderr, "\n");
  abort();
}

// A stack of exactly 4 * blockCount doubles placed `offset` doubles into
// an allocation that ends where the stack ends, so that a read or write
// past the end is caught, whatever the alignment.
struct PlacedStack {
  std::vector<double> storage;
  size_t offset;
  double* data() { return storage.data() + offset; }
};

PlacedStack placedZeros(uint64_t blockCount, size_t offset) {
  return PlacedStack{std::vector<double>(offset + 4 * blockCount, 0.0), offset};
}

// One run of `function` on `path`, or through the dispatching entry point
// when `path` is null, with the stacks at the given offsets; the input
// must come back as it went in.
std::vector<double> resultOn(const testing_support::MatrixFunction& function,
                             const velquin::KernelPath* path, const std::vector<double>& input,
                             size_t inputOffset, size_t outputOffset, bool* passed) {
  const uint64_t blockCount = input.size() / 4;
  PlacedStack in = placedZeros(blockCount, inputOffset);
  std::copy(input.begin(), input.end(), in.data());
  PlacedStack out = placedZeros(blockCount, outputOffset);
  *passed = path != nullptr ? path->stack(function.function, in.data(), out.data(), blockCount)
                            : function.stack(in.data(), out.data(), blockCount);
  if (!input.empty() && memcmp(in.data(), input.data(), input.size() * sizeof(double)) != 0)
    fail(function.name, "the input stack was written", input, 0);
  return std::vector<double>(out.data(), out.data() + 4 * blockCount);
}

// How a function's results are judged: the C library's function of the
// plain reading, and the exact function. No default: a new function stops
// the build here.
struct Judge {
  Function plainFunction;
  bool (*agreesWithExact)(const double* block, const double* result);
};

Judge judgeOf(velquin::MatrixFunction function) {
  switch (function) {
    case velquin::MatrixFunction::Log: return {std::log, agreesWithExactLog};
    case velquin::MatrixFunction::Exp: return {std::exp, agreesWithExactExp};
  }
  abort();
}

// The portable path against the plain reading or the exact function, then
// every other path the CPU supports and the entry point that picks one
// against it, with the two stacks' alignments swapped.
void check(const testing_support::MatrixFunction& function, const std::vector<double>& input,
           size_t distinctCount, uint64_t firstFailing, size_t inputOffset, size_t outputOffset) {
  const Judge judge = judgeOf(function.function);
  const char* name = function.name;
  const uint64_t blockCount = input.size() / 4;
  const velquin::KernelPathList paths = velquin::allKernelPaths();
  bool passed = false;
  const std::vector<double> portable =
      resultOn(function, paths.first[0], input, inputOffset, outputOffset, &passed);
  if (passed != (firstFailing == blockCount)) fail(name, "wrong return value", input, firstFailing);
  for (uint64_t k = 0; k < blockCount; ++k) {
    const double* block = &input[4 * k];
    const double* result = &portable[4 * k];
    if (k >= firstFailing) {
      for (int i = 0; i < 4; ++i)
        if (bitsOf(result[i]) != 0) fail(name, "block written after the failing one", input, k);
      continue;
    }
    if (plainReadingJudges(block)) {
      if (!agreesWithPlainReading(block, result, judge.plainFunction))
        fail(name, "result differs from the plain reading", input, k);
    } else if (k < distinctCount && !judge.agreesWithExact(block, result)) {
      // Later copies of the block are held to this one by the check below.
      fail(name, "result differs from the exact function", input, k);
    }
    double alone[4];
    function.block(block, alone);
    for (int i = 0; i < 4; ++i)
      if (bitsOf(alone[i]) != bitsOf(result[i]))
        fail(name, "block alone differs from the stack", input, k);
  }

  for (size_t p = 1; p <= paths.count; ++p) {
    const velquin::KernelPath* path = p < paths.count ? paths.first[p] : nullptr;
    if (path != nullptr && !velquin::kernelPathSupported(*path)) continue;
    bool pathPassed = false;
    const std::vector<double> result =
        resultOn(function, path, input, outputOffset, inputOffset, &pathPassed);
    if (pathPassed != passed) fail(name, "a path returns differently", input, firstFailing);
    for (uint64_t i = 0; i < result.size(); ++i)
      if (bitsOf(result[i]) != bitsOf(portable[i]))
        fail(name, "a path differs from the portable one", input, i / 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_input::Bytes in{data, size};
  const uint64_t blockCount = fuzz_input::takeWord(in, 2) % (kMaxBlocks + 1);
  const uint64_t symmetricPrefix = fuzz_input::takeWord(in, 2) % (blockCount + 1);
  const uint8_t placement = fuzz_input::takeByte(in);
  const size_t inputOffset = placement % 8, outputOffset = placement / 8 % 8;

  std::vector<double> distinct;
  while (in.size > 0 && distinct.size() < 4 * 256) {
    double block[4];
    fuzz_input::takeBlock(in, block);
    distinct.insert(distinct.end(), block, block + 4);
  }
  if (distinct.empty()) distinct = {2.0, 1.0, 1.0, 2.0};
  const size_t distinctCount = distinct.size() / 4;
  std::vector<double> input(4 * blockCount);
  for (uint64_t k = 0; k < blockCount; ++k) {
    const double* source = &distinct[4 * (k % distinctCount)];
    std::copy(source, source + 4, &input[4 * k]);
    if (k < symmetricPrefix) input[4 * k + 1] = input[4 * k + 2];
  }

  uint64_t firstFailing = 0;
  while (firstFailing < blockCount && !plainFails(&input[4 * firstFailing])) ++firstFailing;

  for (int f = 0; f < testing_support::matrixFunctionCount; ++f) {
    check(testing_support::matrixFunctions()[f], input, distinctCount, firstFailing, inputOffset,
          outputOffset);
  }
  return 0;
}
