#!/usr/bin/env python3
"""Writes blocks.txt and exp_blocks.txt: the shared test vectors that every
build of velquin (the logarithm) and of velquinexp (the exponential) runs,
so that their outputs can be compared bit for bit across compilers,
platforms and kernel paths. One block a line, M11 M21 M12 M22 as the hex
bit patterns of IEEE doubles. Deterministic: the same files every run."""
import math
import random
import struct


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def write(path, blocks):
    with open(path, "w") as out:
        for block in blocks:
            out.write(" ".join(f"{bits(x):016x}" for x in block) + "\n")


def rotated(l1, l2, t):
    c, s = math.cos(t), math.sin(t)
    b = (l1 - l2) * c * s
    return (l1 * c * c + l2 * s * s, b, b, l1 * s * s + l2 * c * c)


def special_blocks(rng, specials, count):
    """Special values in every position, symmetric."""
    blocks = []
    for _ in range(count):
        a, b, d = (rng.choice(specials) for _ in range(3))
        blocks.append((a, b, b, d))
    return blocks


def tolerance_edges():
    """Around the symmetry tolerance, and NaN in either off-diagonal element."""
    blocks = []
    for m21 in [0.0, 1.0, -3.0, 1e6]:
        for delta in [0.0, 5e-10, 1e-9, -1e-9, 1.0000000000000002e-9, 2e-9, -2e-9, 1e-6]:
            blocks.append((3.0, m21, m21 + delta, 2.0))
    return blocks + [(3.0, math.nan, 1.0, 2.0), (3.0, 1.0, math.nan, 2.0),
                     (3.0, math.inf, math.inf, 2.0), (3.0, -math.inf, math.inf, 2.0)]


def exp_blocks(specials):
    """The exponential's vectors: eigenvalues in its normal range and past
    either end, near-equal ones, diagonals and tiny angles, near-zero,
    subnormal and huge entries, special values, the tolerance's edges."""
    rng = random.Random(20270117)
    blocks = []
    for low, high in [(-30, 30), (-708, 709), (709.8, 2000), (-2000, -708.4), (-800, 800)]:
        for _ in range(400):
            blocks.append(rotated(rng.uniform(low, high), rng.uniform(low, high),
                                  rng.uniform(-math.pi, math.pi)))
    for _ in range(200):
        l = rng.uniform(-750, 750)
        blocks.append(rotated(l, l + 2.0 ** -rng.randrange(1, 60), rng.uniform(-math.pi, math.pi)))
        a, d = rng.uniform(-800, 800), rng.uniform(-800, 800)
        blocks += [(a, 0.0, 0.0, d), (a, 0.0, 0.0, a), (a, 1e-300, 1e-300, d),
                   (d, 5e-320, 5e-320, a)]
    for _ in range(200):
        x = [rng.uniform(-1, 1) * 10.0 ** rng.uniform(-320, -1) for _ in range(3)]
        blocks.append((x[0], x[1], x[1], x[2]))
        y = [rng.uniform(-1, 1) * 10.0 ** rng.uniform(150, 308) for _ in range(3)]
        blocks.append((y[0], y[1], y[1], y[2]))
    blocks += special_blocks(rng, specials, 1000)
    blocks += tolerance_edges()
    blocks += [(0.0, 0.0, 0.0, 0.0), (0.0, 1.0, 1.0, 0.0), (1000.0, 0.0, 0.0, 0.0),
               (-1000.0, 0.0, 0.0, 0.0)]
    return blocks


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
    blocks += special_blocks(rng, specials, 1500)
    blocks += tolerance_edges()
    # Zero and negative eigenvalues.
    blocks += [(0.0, 0.0, 0.0, 0.0), (1.0, 2.0, 2.0, 1.0), (1.0, 1.0, 1.0, 1.0), (-1.0, 0.0, 0.0, -2.0)]
    write("blocks.txt", blocks)
    specials += [709.0, 709.8, -708.0, -745.2, 1000.0, -1000.0, 30.0, -30.0]
    write("exp_blocks.txt", exp_blocks(specials))


if __name__ == "__main__":
    main()
