// Turning a fuzzer's bytes into the values both fuzz targets feed in.
//
// Every byte string decodes to some input: what runs out reads as zero
// bytes, so short inputs are still valid and the fuzzer can shrink a
// finding freely. Values come mostly from a table of special values
// (signed zeros, subnormals, huge, infinities, NaN, the symmetry
// tolerance and its neighbours), the rest as raw bit patterns; the
// element below the diagonal is usually derived from the one above it, so
// that most blocks pass the symmetry test and reach the function, and
// the others sit on the tolerance's edges. One mode makes blocks of the
// families the closed form does not serve instead.
#ifndef VELQUIN_TESTS_FUZZ_INPUT_H
#define VELQUIN_TESTS_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <cmath>
#include <limits>

#include "velquin/symmetric_matrix_log.h"

namespace fuzz_input {

struct Bytes {
  const uint8_t* data;
  size_t size;
};

inline uint8_t takeByte(Bytes& in) {
  if (in.size == 0) return 0;
  const uint8_t byte = *in.data;
  ++in.data;
  --in.size;
  return byte;
}

inline uint64_t takeWord(Bytes& in, int byteCount) {
  uint64_t word = 0;
  for (int i = 0; i < byteCount; ++i)
    word |= static_cast<uint64_t>(takeByte(in)) << (8 * i);
  return word;
}

inline double fromBits(uint64_t bits) {
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTolerance = velquin::symmetryTolerance;

inline double specialValue(uint8_t index) {
  const double table[] = {
      0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.0, 4.0, -2.0, kTolerance,
      fromBits(0x0000000000000001),  // smallest subnormal
      fromBits(0x000FFFFFFFFFFFFF),  // largest subnormal
      fromBits(0x0010000000000000),  // smallest normal
      fromBits(0x7FEFFFFFFFFFFFFF),  // largest finite
      -fromBits(0x7FEFFFFFFFFFFFFF),
      1e154,   // its square is still finite, 4 times it is not
      1.5e154, // its square overflows
      1e-162,  // its square underflows to zero
      1e300, -1e300, 1e-300, kInf, -kInf,
      fromBits(0x7FF8000000000000),  // quiet NaN
      fromBits(0xFFF8000000000000),  // NaN, sign set
      fromBits(0x7FF0000000000001),  // signalling NaN
      1.0 + 5e-10, 0.7853981633974483, 709.0, 1e-308, 745.0, 1e10,
  };
  return table[index % (sizeof table / sizeof table[0])];
}

inline double takeValue(Bytes& in) {
  const uint8_t selector = takeByte(in);
  if (selector < 160) return specialValue(selector);
  if (selector < 200) return static_cast<double>(selector) - 180.0;  // small integers
  return fromBits(takeWord(in, 8));
}

// Differences M21 - M12 on the edges of the tolerance test.
inline double toleranceOffset(uint8_t index) {
  const double table[] = {
      kTolerance, -kTolerance, std::nextafter(kTolerance, kInf), -std::nextafter(kTolerance, kInf),
      std::nextafter(kTolerance, 0.0), -std::nextafter(kTolerance, 0.0), 2 * kTolerance,
      -2 * kTolerance,
      5e-10, 1e-6, fromBits(0x0000000000000001), 1.0,
  };
  return table[index % (sizeof table / sizeof table[0])];
}

// A block that the closed form does not serve, from three bytes: the
// eigenvalues 2^e (e from -1074 to 1023, and 1 + a fraction) and 2^-4r of
// it (ratios up to 2^1020), rotated by one of 256 angles and rounded to
// doubles, so that it is ill-conditioned, of an extreme scale, or (where
// the rounding decides) singular or indefinite.
inline void takeFamilyBlock(Bytes& in, double& a, double& b, double& d) {
  const int exponent = static_cast<int>(takeWord(in, 2) % 2098) - 1074;
  const double l1 = std::ldexp(1.0 + takeByte(in) / 256.0, exponent);
  const double l2 = std::ldexp(l1, -4 * takeByte(in));
  const double t = (takeByte(in) - 128) * (3.14159265358979 / 256.0);
  const double c = std::cos(t), s = std::sin(t);
  a = l1 * c * c + l2 * s * s;
  b = (l1 - l2) * c * s;
  d = l1 * s * s + l2 * c * c;
}

// One block, M11 M21 M12 M22, in storage order.
inline void takeBlock(Bytes& in, double* block) {
  double a = takeValue(in);
  double b = takeValue(in);
  double d = takeValue(in);
  const uint8_t mode = takeByte(in);
  if (mode % 8 == 3) takeFamilyBlock(in, a, b, d);  // the values above give way
  double m21 = b;
  switch (mode % 8) {
    case 4: m21 = b + toleranceOffset(mode / 8); break;
    case 5: m21 = b - toleranceOffset(mode / 8); break;
    case 6: m21 = takeValue(in); break;
    case 7: m21 = mode & 0x80 ? fromBits(0x7FF8000000000000) : std::nextafter(b, kInf); break;
    default: break;  // exactly symmetric
  }
  block[0] = a;
  block[1] = m21;
  block[2] = b;
  block[3] = d;
}

}  // namespace fuzz_input

#endif  // VELQUIN_TESTS_FUZZ_INPUT_H
