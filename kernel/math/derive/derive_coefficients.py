#!/usr/bin/env python3
"""Minimax coefficients of the kernel's elementary functions.

Each function is reduced to a polynomial P(z) in z = t*t of the reduced
argument t (for exp, in the reduced argument r itself); this finds P of a
given degree that minimises the largest relative error max |P(z)/F(z) - 1|
on [0, zmax] (on [-rmax, rmax] for exp) by the Remez exchange, in 80-digit
arithmetic, then rounds every coefficient to the nearest double and
reports the error of the rounded polynomial (evaluated exactly, so it is
the approximation error alone, without the rounding of the evaluation):
first of P itself, then of the whole function, where P's share of the
result scales it down (the share is z*P/(2 + z*P) for log, z*P/(1 - z*P)
for atan, z*P/(1 + z*P) for sin, z*z*P/cos t for cos and r*r*P/e^r for
exp).

  log:  log(1+f) = 2s + s*z*P(z),  s = f/(2+f), |s| <= (sqrt2-1)/(sqrt2+1)
        P(z) = (2 atanh(sqrt z)/sqrt z - 2)/z,           P(0) = 2/3
  atan: atan(t) = t - t*z*P(z),    |t| <= 7/16
        P(z) = (1 - atan(sqrt z)/sqrt z)/z,              P(0) = 1/3
  sin:  sin(t) = t + t*z*P(z),     |t| <= pi/4
        P(z) = (sin(sqrt z)/sqrt z - 1)/z,               P(0) = -1/6
  cos:  cos(t) = 1 - z/2 + z*z*P(z), |t| <= pi/4
        P(z) = (cos(sqrt z) - 1 + z/2)/z^2,              P(0) = 1/24
  exp:  e^r = 1 + r + r*r*P(r),     |r| <= ln2/2, x = k ln2 + r
        P(r) = (e^r - 1 - r)/r^2,                        P(0) = 1/2
  atanh(t)/t = 1 + z*P(z),         |t| <= 1/16 (the logarithm's nearly
        P(z) = (atanh(sqrt z)/sqrt z - 1)/z, P(0) = 1/3  equal eigenvalues)

And one polynomial that is the Taylor series itself, not a minimax one,
whose error is reported the same way:

  tanh(x)/x = 1 + z*P(z),          |x| <= 1/16 (the exponential's
        P(z) = (tanh(sqrt z)/sqrt z - 1)/z,   P(0) = -1/3   nearly equal
                                                          eigenvalues)

Usage: python3 derive_coefficients.py   (prints C++ constant tables)
"""
import struct

import mpmath
from mpmath import mp, mpf

mp.dps = 80


def function_log(z):
    if z == 0:
        return mpf(2) / 3
    s = mpmath.sqrt(z)
    return (2 * mpmath.atanh(s) / s - 2) / z


def function_atan(z):
    if z == 0:
        return mpf(1) / 3
    t = mpmath.sqrt(z)
    return (1 - mpmath.atan(t) / t) / z


def function_sin(z):
    if z == 0:
        return mpf(-1) / 6
    t = mpmath.sqrt(z)
    return (mpmath.sin(t) / t - 1) / z


def function_cos(z):
    if z == 0:
        return mpf(1) / 24
    t = mpmath.sqrt(z)
    return (mpmath.cos(t) - 1 + z / 2) / (z * z)


def function_exp(r):
    # The series where e^r - 1 - r would cancel beyond the working digits.
    if abs(r) < mpf(10) ** -20:
        return mpf(1) / 2 + r / 6 + r * r / 24 + r ** 3 / 120
    return (mpmath.expm1(r) - r) / (r * r)


def function_atanh_over_x(z):
    if z == 0:
        return mpf(1) / 3
    x = mpmath.sqrt(z)
    return (mpmath.atanh(x) / x - 1) / z


def function_tanh_over_x(z):
    x = mpmath.sqrt(z)
    return (mpmath.tanh(x) / x - 1) / z if z else mpf(-1) / 3


def tanh_taylor(degree):
    """P's coefficients from the series of tanh: P_i is that of x^(2i+3)."""
    series = mpmath.taylor(mpmath.tanh, 0, 2 * degree + 3)
    return [series[2 * i + 3] for i in range(degree + 1)]


def evaluate(coefficients, z):
    result = mpf(0)
    for c in reversed(coefficients):
        result = result * z + c
    return result


def grid(zmax, points, zmin=0):
    # Chebyshev-spaced, dense near both ends where the extrema crowd.
    return [zmin + (zmax - zmin) * (1 - mpmath.cos(mpmath.pi * i / (points - 1))) / 2
            for i in range(points)]


def remez(function, zmax, degree, iterations=12, points=2000, zmin=0):
    n = degree + 1  # coefficients
    reference = [zmin + (zmax - zmin) * (1 - mpmath.cos(mpmath.pi * j / (n))) / 2
                 for j in range(n + 1)]
    dense = grid(zmax, points, zmin)
    values = [function(z) for z in dense]
    coefficients = None
    for _ in range(iterations):
        matrix = mpmath.matrix(n + 1, n + 1)
        rhs = mpmath.matrix(n + 1, 1)
        for j, z in enumerate(reference):
            fz = function(z)
            for i in range(n):
                matrix[j, i] = z ** i
            matrix[j, n] = (-1) ** j * fz
            rhs[j] = fz
        solution = mpmath.lu_solve(matrix, rhs)
        coefficients = [solution[i] for i in range(n)]
        errors = [evaluate(coefficients, z) / v - 1 for z, v in zip(dense, values)]
        # One extremum per run of equal sign.
        extrema = []
        start = 0
        for i in range(1, len(errors) + 1):
            if i == len(errors) or (errors[i] > 0) != (errors[start] > 0):
                best = max(range(start, i), key=lambda k: abs(errors[k]))
                extrema.append(best)
                start = i
        while len(extrema) > n + 1:
            # Drop the smaller end so the alternation keeps n+1 points.
            if abs(errors[extrema[0]]) < abs(errors[extrema[-1]]):
                extrema.pop(0)
            else:
                extrema.pop()
        if len(extrema) < n + 1:
            break
        reference = [dense[k] for k in extrema]
    return coefficients


def to_double(x):
    return float(x)  # mpf -> nearest double


def max_relative_error(function, share, coefficients, zmax, zmin=0):
    worst = worst_share = mpf(0)
    for z in grid(zmax, 4000, zmin):
        if z == 0:
            continue
        e = abs(evaluate([mpf(c) for c in coefficients], z) / function(z) - 1)
        worst = max(worst, e)
        worst_share = max(worst_share, e * abs(share(z)))
    return worst, worst_share


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def split_constants():
    """ln 2 as hi + lo with hi's low 21 bits clear, so k*hi is exact for
    |k| < 2^21, and 1/ln 2; atan(1/2), atan(1), atan(3/2), pi/2 as nearest
    double + rest."""
    ln2 = mpmath.log(2)
    hi = struct.unpack("<d", struct.pack("<Q", bits(float(ln2)) & ~((1 << 21) - 1)))[0]
    print("// ln 2 = hi + lo")
    print(f"  hi {hi!r} 0x{bits(hi):016X}")
    lo = float(ln2 - mpf(hi))
    print(f"  lo {lo!r} 0x{bits(lo):016X}")
    inverse = float(1 / ln2)
    print(f"// 1/ln 2, rounded: {inverse!r} 0x{bits(inverse):016X}")
    for name, value in [("atan(1/2)", mpmath.atan(mpf(1) / 2)), ("atan(1)", mpmath.pi / 4),
                        ("atan(3/2)", mpmath.atan(mpf(3) / 2)), ("pi/2", mpmath.pi / 2)]:
        hi = float(value)
        lo = float(value - mpf(hi))
        print(f"// {name} = hi + lo")
        print(f"  hi {hi!r} 0x{bits(hi):016X}  lo {lo!r} 0x{bits(lo):016X}")


def main():
    split_constants()
    s_max = (mpmath.sqrt(2) - 1) / (mpmath.sqrt(2) + 1)
    quarter_pi = (mpmath.pi / 4) ** 2 * (1 + mpf(2) ** -40)
    tables = [
        ("log", function_log, s_max ** 2 * (1 + mpf(2) ** -40), 6,
         lambda z: z * function_log(z) / (2 + z * function_log(z))),
        ("atan", function_atan, (mpf(7) / 16) ** 2, 11,
         lambda z: z * function_atan(z) / (1 - z * function_atan(z))),
        ("sin", function_sin, quarter_pi, 6,
         lambda z: z * function_sin(z) / (1 + z * function_sin(z))),
        ("cos", function_cos, quarter_pi, 5,
         lambda z: z * z * function_cos(z) / mpmath.cos(mpmath.sqrt(z))),
    ]
    # exp: |r| <= ln2/2 plus what rounding x/ln2 can add for |x| <= 800.
    r_max = mpmath.log(2) / 2 * (1 + mpf(2) ** -40)
    tables.append(("exp", function_exp, r_max, 10,
                   lambda r: r * r * function_exp(r) / mpmath.exp(r), -r_max))
    # atanh(t)/t for the logarithm's off-diagonal: t = r/m <= 1/16.
    tables.append(("atanh(t)/t", function_atanh_over_x, mpf(1) / 256, 4,
                   lambda z: z * function_atanh_over_x(z) / (1 + z * function_atanh_over_x(z))))
    for name, function, zmax, degree, share, *low in tables:
        zmin = low[0] if low else 0
        variable = "r" if zmin else "z"
        coefficients = [to_double(c) for c in remez(function, zmax, degree, zmin=zmin)]
        error, error_share = max_relative_error(function, share, coefficients, zmax, zmin)
        print(f"// {name}: degree {degree} in {variable} on [{mpmath.nstr(zmin, 8)}, "
              f"{mpmath.nstr(zmax, 8)}]: "
              f"relative error of P 2^{mpmath.nstr(mpmath.log(error, 2), 4)}, "
              f"of the function 2^{mpmath.nstr(mpmath.log(error_share, 2), 4)}")
        for i, c in enumerate(coefficients):
            print(f"  {c!r:>26},  // P{i} 0x{bits(c):016X}")
    z_max = mpf(1) / 256
    coefficients = [to_double(c) for c in tanh_taylor(4)]
    error, error_share = max_relative_error(
        function_tanh_over_x, lambda z: z * function_tanh_over_x(z) / (1 + z * function_tanh_over_x(z)),
        coefficients, z_max)
    print(f"// tanh(x)/x: Taylor, degree 4 in z on [0, {mpmath.nstr(z_max, 8)}]: "
          f"relative error of P 2^{mpmath.nstr(mpmath.log(error, 2), 4)}, "
          f"of the function 2^{mpmath.nstr(mpmath.log(error_share, 2), 4)}")
    for i, c in enumerate(coefficients):
        print(f"  {c!r:>26},  // P{i} 0x{bits(c):016X}")


if __name__ == "__main__":
    main()
