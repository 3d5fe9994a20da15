#!/usr/bin/env python3
"""Writes blocks.txt: the shared test vectors that every build of velquin
runs, so that their outputs can be compared bit for bit across compilers,
platforms and kernel paths. One block a line, M11 M21 M12 M22 as the hex
bit patterns of IEEE doubles. Deterministic: the same file every run."""
import math
import random
import struct


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def main():
    rng = random.Random(20261218)
    specials = [0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                1e-300, 1e-160, 1e154, 1e160, 1e300, 1.7976931348623157e308,
                math.inf, -math.inf, math.nan, 1e-9, 2e-9]
    blocks = []
    # Random positive definite matrices over many decades.
    for _ in range(2000):
        scale = 10.0 ** rng.uniform(-200, 200)
        l1, l2 = scale * math.exp(rng.uniform(-20, 20)), scale * math.exp(rng.uniform(-20, 20))
        t = rng.uniform(-math.pi, math.pi)
        c, s = math.cos(t), math.sin(t)
        b = (l1 - l2) * c * s
        blocks.append((l1 * c * c + l2 * s * s, b, b, l1 * s * s + l2 * c * c))
    # Multiples of the identity, diagonals, and equal diagonals (theta = +-pi/4).
    for _ in range(200):
        a, d, b = (10.0 ** rng.uniform(-300, 300) for _ in range(3))
        blocks += [(a, 0.0, 0.0, a), (a, 0.0, 0.0, d), (a, b, b, a), (a, -b, -b, a)]
    # Special values in every position, symmetric.
    for _ in range(1500):
        a, b, d = (rng.choice(specials) for _ in range(3))
        blocks.append((a, b, b, d))
    # Around the symmetry tolerance, and NaN in either off-diagonal element.
    for m21 in [0.0, 1.0, -3.0, 1e6]:
        for delta in [0.0, 5e-10, 1e-9, -1e-9, 1.0000000000000002e-9, 2e-9, -2e-9, 1e-6]:
            blocks.append((3.0, m21, m21 + delta, 2.0))
    blocks += [(3.0, math.nan, 1.0, 2.0), (3.0, 1.0, math.nan, 2.0), (3.0, math.inf, math.inf, 2.0),
               (3.0, -math.inf, math.inf, 2.0)]
    # Zero and negative eigenvalues.
    blocks += [(0.0, 0.0, 0.0, 0.0), (1.0, 2.0, 2.0, 1.0), (1.0, 1.0, 1.0, 1.0), (-1.0, 0.0, 0.0, -2.0)]
    with open("blocks.txt", "w") as out:
        for block in blocks:
            out.write(" ".join(f"{bits(x):016x}" for x in block) + "\n")


if __name__ == "__main__":
    main()
