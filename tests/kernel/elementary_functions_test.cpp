// The kernel's own ln, exp, atan, sin and cos, the exponential's helpers
// tanh(x)/x and e^x - 1 near 0 and the logarithm's atanh(t)/t, as every
// path compiles them, against MPFR: each result within its row's bound of
// the exact value (one ulp; 1.1 for e^x - 1, whose x^2 P(x) rounds on its
// own) and at most one double from the correctly rounded one, over a
// table of samples of
// each domain (every binade, subnormals included, dense intervals, and the
// points where the reductions change), and the special values of IEEE 754
// and C; and every wider path's results the portable path's, bit for bit,
// over the same inputs and the special values. A path this CPU cannot run
// is reported as skipped.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "float_bits.h"
#include "stack_runners.h"
#include "velquin/kernel_paths.h"

namespace {

using testing_support::bitsOf;
using testing_support::fromBits;
using velquin::ElementaryFunction;
using velquin::KernelPath;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double quarterPi = 0.78539816339744830962;
constexpr double halfLn2 = 0.34657359027997264;  // the domain of e^x - 1 near 0
constexpr double tanhDomain = 0x1p-8;            // z = x^2 for |x| <= 1/16

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

std::vector<double> evaluateOn(const KernelPath& path, ElementaryFunction function,
                               const std::vector<double>& x) {
  std::vector<double> y(x.size());
  path.evaluate(function, x.data(), y.data(), x.size());
  return y;
}

// The exact value of a function at one input, as the correctly rounded
// double and what remains of the exact value beyond it, in ulps of the
// exact value: the gap between doubles on the exact value's side of the
// rounded one (the two differ at a power of two: the exact e^x just above
// 1 is in ulps of 2^-52, ln x just below 0.5 in ulps of 2^-54). Taken in
// MPFR, since near and below the smallest normal double that remainder is
// far below the smallest subnormal one.
struct Exact {
  double rounded, ulp, residualUlps;
};

// Taken at 160 bits, far beyond any double's rounding.
std::vector<Exact> exactValues(MpfrFunction function, const std::vector<double>& inputs) {
  mpfr_t x, y, rest;
  mpfr_inits2(160, x, y, rest, static_cast<mpfr_ptr>(nullptr));
  std::vector<Exact> values;
  for (double input : inputs) {
    mpfr_set_d(x, input, MPFR_RNDN);
    function(y, x, MPFR_RNDN);
    const double rounded = mpfr_get_d(y, MPFR_RNDN);  // subnormals rounded once
    const double magnitude = std::fabs(rounded);
    mpfr_set_d(rest, magnitude, MPFR_RNDN);
    const double ulp = magnitude == 0                ? 0x1p-1074
                       : mpfr_cmpabs(y, rest) > 0 ? std::nextafter(magnitude, inf) - magnitude
                                                  : magnitude - std::nextafter(magnitude, 0.0);
    mpfr_sub_d(rest, y, rounded, MPFR_RNDN);
    mpfr_div_d(rest, rest, ulp, MPFR_RNDN);
    values.push_back({rounded, ulp, mpfr_get_d(rest, MPFR_RNDN)});
  }
  mpfr_clears(x, y, rest, static_cast<mpfr_ptr>(nullptr));
  return values;
}

struct Worst {
  double ulps = 0;          // error against the exact value, in its ulps
  int64_t fromRounded = 0;  // distance to the correctly rounded double
  double at = 0;
};

// Position of a double on the number line in ulps, so that neighbours
// differ by one, across zero and binades alike.
int64_t ordinal(double x) {
  const int64_t bits = static_cast<int64_t>(bitsOf(x));
  return bits < 0 ? INT64_MIN - bits : bits;
}

Worst worstError(const std::vector<double>& inputs, const std::vector<double>& ours,
                 const std::vector<Exact>& exact) {
  Worst worst;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int64_t distance = std::llabs(ordinal(ours[i]) - ordinal(exact[i].rounded));
    // ours - rounded is exact (the two are a few ulps apart at most), and
    // so is its quotient by a power of two.
    const double error =
        std::fabs((ours[i] - exact[i].rounded) / exact[i].ulp - exact[i].residualUlps);
    if (distance > worst.fromRounded || (distance == worst.fromRounded && error > worst.ulps)) {
      worst.fromRounded = distance;
      worst.at = inputs[i];
    }
    if (error > worst.ulps) worst.ulps = error;
  }
  return worst;
}

// Every binade from the smallest subnormal up to `topExponent` (exclusive,
// as a power of two): its first and last double and `perBinade` random
// ones, each with both signs when `bothSigns`.
std::vector<double> everyBinade(int topExponent, int perBinade, bool bothSigns,
                                std::mt19937_64& random) {
  std::vector<double> inputs;
  const uint64_t topField = static_cast<uint64_t>(topExponent + 1023);
  for (uint64_t field = 0; field < topField && field < 2047; ++field) {
    auto add = [&](uint64_t fraction) {
      const double x = fromBits((field << 52) | (fraction & 0xFFFFFFFFFFFFFu));
      inputs.push_back(x);
      if (bothSigns) inputs.push_back(-x);
    };
    add(field == 0 ? 1 : 0);
    add(0xFFFFFFFFFFFFFu);
    for (int i = 0; i < perBinade; ++i) add(random());
  }
  return inputs;
}

// `count` uniformly random doubles in [low, high].
std::vector<double> uniform(double low, double high, int count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> value(low, high);
  std::vector<double> inputs(count);
  for (double& x : inputs) x = value(random);
  return inputs;
}

// The `radius` doubles on either side of each point, and the point.
std::vector<double> around(std::initializer_list<double> points, int radius) {
  std::vector<double> inputs;
  for (double point : points) {
    double below = point, above = point;
    inputs.push_back(point);
    for (int i = 0; i < radius; ++i) {
      below = std::nextafter(below, -inf);
      above = std::nextafter(above, inf);
      inputs.push_back(below);
      inputs.push_back(above);
    }
  }
  return inputs;
}

void append(std::vector<double>& to, const std::vector<double>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

std::vector<double> logInputs() {
  std::mt19937_64 random(1);
  std::vector<double> inputs = everyBinade(1024, 300, false, random);
  append(inputs, uniform(0.5, 2.0, 200000, random));  // ln x near 0: relative error is hardest
  append(inputs, around({1.0, 0.70710678118654746, 1.4142135623730949, 2.0, 0.5}, 3000));
  return inputs;
}

std::vector<double> expInputs() {
  std::mt19937_64 random(4);
  // Every binade of both signs up to 2048, past overflow and underflow.
  std::vector<double> inputs = everyBinade(11, 150, true, random);
  append(inputs, uniform(-745.2, 709.8, 300000, random));  // every result, subnormals too
  append(inputs, uniform(-1.0, 1.0, 100000, random));
  append(inputs, uniform(-745.2, -708.3, 50000, random));   // the subnormal results
  // Overflow (ln of the largest double), the smallest normal result
  // (-1022 ln 2), the smallest subnormal one (-1074 ln 2) and the rounding
  // to zero below it (-1075 ln 2), and where the reduction's k changes
  // ((n + 1/2) ln 2).
  append(inputs, around({709.782712893384, -708.3964185322641, -744.4400719213812,
                         -745.1332191019411, 0.34657359027997264, -0.34657359027997264,
                         1.0397207708399179, -1.0397207708399179, 7.278045395879426,
                         69.6612916462745, -693.4937541502253, 0.0},
                        2000));
  return inputs;
}

std::vector<double> atanInputs() {
  std::mt19937_64 random(2);
  std::vector<double> inputs = everyBinade(1024, 150, true, random);
  append(inputs, uniform(-4.0, 4.0, 200000, random));
  // Where the reduction changes interval, and its fixed points.
  append(inputs, around({0.4375, 0.6875, 1.1875, 2.4375, 0.5, 1.0, 1.5,
                         -0.4375, -0.6875, -1.1875, -2.4375}, 2000));
  return inputs;
}

std::vector<double> angleInputs() {
  std::mt19937_64 random(3);
  // Every binade inside [-pi/4, pi/4], then the whole interval densely.
  std::vector<double> inputs = everyBinade(0, 150, true, random);
  append(inputs, uniform(-quarterPi, quarterPi, 400000, random));
  // The ends, including the largest angle the kernel makes, atan(inf)/2.
  append(inputs, around({quarterPi, -quarterPi}, 2000));
  inputs.push_back(1.5707963267948966 * 0.5);
  std::vector<double> inside;
  for (double t : inputs) {
    if (std::fabs(t) <= 1.5707963267948966 * 0.5) inside.push_back(t);
  }
  return inside;
}

std::vector<double> within(double low, double high, const std::vector<double>& inputs) {
  std::vector<double> inside;
  for (double x : inputs) {
    if (x >= low && x <= high) inside.push_back(x);
  }
  return inside;
}

// tanh(x)/x from z = x^2 >= 0, which the kernel's closed form makes as r*r
// of a half-gap r < 1/16: subnormal or 0 for a tiny r; and atanh(t)/t from
// z = t^2, t = r/m <= 1/16 of nearly equal eigenvalues, on the same domain.
std::vector<double> tanhInputs() {
  std::mt19937_64 random(5);
  std::vector<double> inputs = everyBinade(-8, 300, false, random);
  append(inputs, uniform(0.0, tanhDomain, 200000, random));
  append(inputs, uniform(0.0, 0x1p-20, 20000, random));  // near 0, where z/3 decides the last bit
  append(inputs, around({tanhDomain, 0x1p-9, 0.0}, 2000));
  return within(0.0, tanhDomain, inputs);
}

// e^x - 1 on [-ln2/2, ln2/2]; the careful exponential takes it of -2r for
// 2r < 0.34, subnormal for a subnormal b.
std::vector<double> expm1Inputs() {
  std::mt19937_64 random(6);
  std::vector<double> inputs = everyBinade(-1, 300, true, random);
  append(inputs, uniform(-halfLn2, halfLn2, 300000, random));
  // Where x^2 P(x), a fifth of the result, carries the most rounding.
  append(inputs, uniform(0.25, halfLn2, 300000, random));
  append(inputs, uniform(-0x1p-20, 0x1p-20, 20000, random));
  append(inputs, around({halfLn2, -halfLn2, 0.34, -0.34, 0.0}, 2000));
  return within(-halfLn2, halfLn2, inputs);
}

// f(sqrt z)/sqrt z, and 1 at z = 0: for f = tanh the exact value of
// tanhOverArgument, for f = atanh that of atanhOverArgument.
template <MpfrFunction f>
int overSquareRoot(mpfr_ptr y, mpfr_srcptr z, mpfr_rnd_t rounding) {
  if (mpfr_zero_p(z)) return mpfr_set_ui(y, 1, rounding);
  mpfr_t x;
  mpfr_init2(x, mpfr_get_prec(y) + 32);
  mpfr_sqrt(x, z, MPFR_RNDN);
  f(y, x, MPFR_RNDN);
  const int inexact = mpfr_div(y, y, x, rounding);
  mpfr_clear(x);
  return inexact;
}

// Function, the range sampled, the largest error allowed in ulps of the
// exact value.
struct Row {
  const char* name;
  ElementaryFunction function;
  MpfrFunction reference;
  std::vector<double> (*inputs)();
  const char* range;
  double maxUlps;
};

const Row rows[] = {
    {"log", ElementaryFunction::Log, mpfr_log, logInputs,
     "every positive binade, subnormals included; [1/2, 2]; around 1/2, sqrt(2)/2, 1, sqrt 2, 2",
     1.0},
    {"exp", ElementaryFunction::Exp, mpfr_exp, expInputs,
     "every binade of both signs to 2^11; [-745.2, 709.8], subnormal results included; "
     "[-1, 1]; around the thresholds of overflow, of subnormal and of zero results, and where "
     "the reduction changes",
     1.0},
    {"atan", ElementaryFunction::Atan, mpfr_atan, atanInputs,
     "every binade of both signs; [-4, 4]; around the reduction's interval edges and fixed "
     "points",
     1.0},
    {"sin", ElementaryFunction::Sin, mpfr_sin, angleInputs,
     "every binade of [-pi/4, pi/4], both signs; the interval; around its ends", 1.0},
    {"cos", ElementaryFunction::Cos, mpfr_cos, angleInputs,
     "every binade of [-pi/4, pi/4], both signs; the interval; around its ends", 1.0},
    {"tanh_over_x", ElementaryFunction::TanhOverArgument, overSquareRoot<mpfr_tanh>, tanhInputs,
     "z = x^2: every binade of [0, 2^-8], subnormals included; the interval; [0, 2^-20]; "
     "around 2^-8, 2^-9 and 0",
     1.0},
    {"expm1_near_zero", ElementaryFunction::ExpMinusOneNearZero, mpfr_expm1, expm1Inputs,
     "every binade of [-ln2/2, ln2/2], both signs, subnormals included; the interval; "
     "[1/4, ln2/2]; [-2^-20, 2^-20]; around its ends, +-0.34 and 0",
     1.1},
    {"atanh_over_x", ElementaryFunction::AtanhOverArgument, overSquareRoot<mpfr_atanh>,
     tanhInputs,
     "z = t^2: every binade of [0, 2^-8], subnormals included; the interval; [0, 2^-20]; "
     "around 2^-8, 2^-9 and 0",
     1.0},
};

// One row of the table on one path.
class ElementaryFunctionAccuracy
    : public testing::TestWithParam<std::tuple<const Row*, const KernelPath*>> {};

TEST_P(ElementaryFunctionAccuracy, WithinItsUlpBoundOfMpfr) {
  const Row& row = *std::get<0>(GetParam());
  const KernelPath& path = *std::get<1>(GetParam());
  if (!velquin::kernelPathSupported(path)) GTEST_SKIP() << testing_support::notRunLine(path);
  const std::vector<double> inputs = row.inputs();
  const Worst worst = worstError(inputs, evaluateOn(path, row.function, inputs),
                                 exactValues(row.reference, inputs));
  RecordProperty("max_ulps", std::to_string(worst.ulps));
  std::printf("%s %s: %zu inputs (%s), largest error %.3f ulp of the exact value\n", path.name,
              row.name, inputs.size(), row.range, worst.ulps);
  EXPECT_LE(worst.fromRounded, 1) << "at " << worst.at << " (" << std::hexfloat << worst.at << ")";
  EXPECT_LT(worst.ulps, row.maxUlps);
}

// One row of the table on one path, against the same row on the portable
// path: every result the same bits, over the row's inputs and the special
// values of every function, NaN results included.
class ElementaryFunctionBits
    : public testing::TestWithParam<std::tuple<const Row*, const KernelPath*>> {};

TEST_P(ElementaryFunctionBits, EveryResultIsThePortablePathsBitForBit) {
  const Row& row = *std::get<0>(GetParam());
  const KernelPath& path = *std::get<1>(GetParam());
  if (!velquin::kernelPathSupported(path)) GTEST_SKIP() << testing_support::notRunLine(path);
  const KernelPath& portable = **velquin::allKernelPaths().begin();
  std::vector<double> inputs = row.inputs();
  append(inputs, {0.0, -0.0, inf, -inf, nan, -nan, 1.0, -1.0, 0x1p-1074, -0x1p-1074,
                  0x1p-1022, std::numeric_limits<double>::max(),
                  -std::numeric_limits<double>::max()});
  const std::vector<double> ours = evaluateOn(path, row.function, inputs);
  const std::vector<double> theirs = evaluateOn(portable, row.function, inputs);
  size_t differing = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (bitsOf(ours[i]) == bitsOf(theirs[i])) continue;
    if (++differing <= 5) {
      ADD_FAILURE() << path.name << " " << row.name << "(" << std::hexfloat << inputs[i]
                    << ") = " << ours[i] << ", the portable path's " << theirs[i];
    }
  }
  std::printf("%s %s: %zu inputs against %s, %zu differing\n", path.name, row.name, inputs.size(),
              portable.name, differing);
  EXPECT_EQ(differing, 0u);
}

class ElementaryFunctions : public testing::TestWithParam<const KernelPath*> {};

// IEEE 754 and C: bitwise, so the sign of zero counts; a NaN's sign and
// payload are not these functions' contract (the closed form makes every
// NaN it returns the one quiet NaN).
TEST_P(ElementaryFunctions, SpecialValuesFollowIeeeAndC) {
  if (!velquin::kernelPathSupported(*GetParam())) {
    GTEST_SKIP() << testing_support::notRunLine(*GetParam());
  }
  struct Case {
    ElementaryFunction function;
    double input, expected;
  };
  const double halfPi = 1.5707963267948966;
  using F = ElementaryFunction;
  const Case cases[] = {
      {F::Log, 0.0, -inf},       {F::Log, -0.0, -inf},     {F::Log, -1.0, nan},
      {F::Log, -inf, nan},       {F::Log, -0x1p-1074, nan}, {F::Log, inf, inf},
      {F::Log, nan, nan},        {F::Log, 1.0, 0.0},       {F::Atan, 0.0, 0.0},
      {F::Atan, -0.0, -0.0},     {F::Atan, inf, halfPi},   {F::Atan, -inf, -halfPi},
      {F::Atan, nan, nan},       {F::Atan, 0x1p-1074, 0x1p-1074},
      {F::Atan, -0x1p-1074, -0x1p-1074},
      {F::Sin, 0.0, 0.0},        {F::Sin, -0.0, -0.0},     {F::Sin, 0x1p-1074, 0x1p-1074},
      {F::Sin, -0x1p-1074, -0x1p-1074},
      {F::Cos, 0.0, 1.0},        {F::Cos, -0.0, 1.0},
      {F::Exp, 0.0, 1.0},        {F::Exp, -0.0, 1.0},      {F::Exp, inf, inf},
      {F::Exp, -inf, 0.0},       {F::Exp, nan, nan},       {F::Exp, 709.79, inf},
      {F::Exp, 1e300, inf},      {F::Exp, -745.14, 0.0},   {F::Exp, -1e300, 0.0},
      {F::Exp, -745.13, 0x1p-1074}, {F::Exp, 0x1p-1074, 1.0},
      {F::Exp, -0x1p-1074, 1.0},
  };
  for (const Case& c : cases) {
    const double result = evaluateOn(*GetParam(), c.function, {c.input})[0];
    EXPECT_TRUE(std::isnan(c.expected) ? std::isnan(result) : bitsOf(result) == bitsOf(c.expected))
        << static_cast<int>(c.function) << "(" << c.input << ") = " << result;
  }
}

std::vector<const KernelPath*> everyPath() {
  const velquin::KernelPathList paths = velquin::allKernelPaths();
  return {paths.begin(), paths.end()};
}

// A test's name: the row's function and the path, log_avx2.
std::string rowAndPathName(
    const testing::TestParamInfo<std::tuple<const Row*, const KernelPath*>>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param)->name;
}

std::vector<const Row*> everyRow() {
  std::vector<const Row*> all;
  for (const Row& row : rows) all.push_back(&row);
  return all;
}

INSTANTIATE_TEST_SUITE_P(, ElementaryFunctionAccuracy,
                         testing::Combine(testing::ValuesIn(everyRow()),
                                          testing::ValuesIn(everyPath())),
                         rowAndPathName);

std::vector<const KernelPath*> everyWiderPath() {
  const std::vector<const KernelPath*> paths = everyPath();
  return {paths.begin() + 1, paths.end()};
}

INSTANTIATE_TEST_SUITE_P(, ElementaryFunctionBits,
                         testing::Combine(testing::ValuesIn(everyRow()),
                                          testing::ValuesIn(everyWiderPath())),
                         rowAndPathName);

INSTANTIATE_TEST_SUITE_P(, ElementaryFunctions, testing::ValuesIn(everyPath()),
                         [](const testing::TestParamInfo<const KernelPath*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
