#!/usr/bin/env python3
"""Runs the shared test vectors through this build's kernel and compares
the results with another build's: the macOS bundles cannot run here, so a
clang build of the same sources must give the gcc build's bits.

Every value must match bit for bit, except that a NaN matches any NaN.
NaN-ness is the contract; a NaN's sign and payload are not, and no source
can fix them across compilers: x86 returns the first operand's NaN when
both are NaN, and which operand of a commutative add or multiply comes
first, or where a negation lands, is the compiler's choice. Lines that
differ only there are counted and shown, not failed.

Usage: compare_vector_results.py RUN_BLOCKS BLOCKS REFERENCE RESULTS
"""
import os
import subprocess
import sys

EXPONENT = 0x7FF0000000000000
FRACTION = 0x000FFFFFFFFFFFFF


def is_nan(word):
    bits = int(word, 16)
    return bits & EXPONENT == EXPONENT and bits & FRACTION != 0


def same_but_nans(expected, actual):
    """Whether two result lines agree bit for bit, a NaN matching any NaN."""
    expected, actual = expected.split(), actual.split()
    return (len(expected) == len(actual) == 4 and
            all(e == a or (is_nan(e) and is_nan(a)) for e, a in zip(expected, actual)))


def main(run_blocks, blocks, reference, results):
    if not os.path.isfile(reference):
        print(f"FAIL: no reference results {reference}; run that build's tests first")
        return 1
    subprocess.run([run_blocks, blocks, results], check=True)
    with open(reference) as file:
        expected = file.read().splitlines()
    with open(results) as file:
        actual = file.read().splitlines()
    if not expected:
        print(f"FAIL: reference results {reference} are empty")
        return 1
    if len(actual) != len(expected):
        print(f"FAIL: {len(actual)} result lines, the reference has {len(expected)}")
        return 1

    nan_only = []
    different = []
    for number, (e, a) in enumerate(zip(expected, actual), start=1):
        if e != a:
            (nan_only if same_but_nans(e, a) else different).append((number, e, a))
    for number, e, a in different[:10]:
        print(f"FAIL line {number}: reference {e}, this build {a}")
    if different:
        print(f"FAIL: {len(different)} of {len(expected)} lines differ from {reference}")
        return 1
    print(f"ok: {len(expected) - len(nan_only)} of {len(expected)} lines identical byte "
          f"for byte, {len(nan_only)} differ only in the sign or payload of a NaN")
    for number, e, a in nan_only[:3]:
        print(f"  e.g. line {number}: reference {e}, this build {a}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
