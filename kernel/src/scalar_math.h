// The elementary functions of the scalar kernel. GCC and Clang expand the
// builtins inline or call the target's libm without needing its headers,
// which targets without a C library (the macOS cross-build) lack.
#ifndef VELQUIN_SCALAR_MATH_H
#define VELQUIN_SCALAR_MATH_H

#if defined(__GNUC__) || defined(__clang__)

namespace velquin {
inline double scalarAbs(double x) { return __builtin_fabs(x); }
inline double scalarSqrt(double x) { return __builtin_sqrt(x); }
inline double scalarLog(double x) { return __builtin_log(x); }
inline double scalarAtan(double x) { return __builtin_atan(x); }
inline double scalarSin(double x) { return __builtin_sin(x); }
inline double scalarCos(double x) { return __builtin_cos(x); }
}  // namespace velquin

#else  // MSVC and other compilers: the C library

#include <math.h>

namespace velquin {
inline double scalarAbs(double x) { return fabs(x); }
inline double scalarSqrt(double x) { return sqrt(x); }
inline double scalarLog(double x) { return log(x); }
inline double scalarAtan(double x) { return atan(x); }
inline double scalarSin(double x) { return sin(x); }
inline double scalarCos(double x) { return cos(x); }
}  // namespace velquin

#endif

#endif  // VELQUIN_SCALAR_MATH_H
