#!/usr/bin/env python3
"""Compares two results files of the shared test vectors, block by block:
a line holds "fail" or four values as hex bit patterns, so equal lines are
equal bits. Line endings do not count (a Windows program writes CRLF).

Usage: compare_results.py EXPECTED ACTUAL [--nans-match]
                          [--unless-kernel-calls NM ARCHIVE]

--nans-match: a NaN matches any NaN. Between builds of different compilers
and hosts only NaN-ness is the contract, not a NaN's sign or payload.

--unless-kernel-calls: a difference is a skip (exit code 77), not a
failure, when the kernel archive calls the C library's elementary
functions: their last bits differ from one C library to another, so only a
kernel with its own math can give the same bits on every platform. A
kernel with its own math must match."""
import argparse
import subprocess
import sys

SKIP = 77
C_LIBRARY_FUNCTIONS = {"log", "atan", "sin", "cos", "sincos", "atan2", "log1p", "exp"}
EXPONENT = 0x7FF0000000000000
FRACTION = 0x000FFFFFFFFFFFFF


def is_nan(word):
    bits = int(word, 16)
    return bits & EXPONENT == EXPONENT and bits & FRACTION != 0


def same_but_nans(expected, actual):
    expected, actual = expected.split(), actual.split()
    return (len(expected) == len(actual) == 4 and
            all(e == a or (is_nan(e) and is_nan(a)) for e, a in zip(expected, actual)))


def read_results(path):
    try:
        with open(path, newline="") as results:
            return [line.rstrip("\r\n") for line in results]
    except OSError as error:
        print(f"FAIL cannot read {path}: {error}")
        sys.exit(1)


def c_library_calls(nm, archive):
    listing = subprocess.run([nm, "--undefined-only", "--format=posix", archive],
                             check=True, capture_output=True, text=True).stdout
    names = {line.split()[0] for line in listing.splitlines()
             if line.strip() and not line.endswith(":")}
    return sorted(names & C_LIBRARY_FUNCTIONS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("expected")
    parser.add_argument("actual")
    parser.add_argument("--nans-match", action="store_true")
    parser.add_argument("--unless-kernel-calls", nargs=2, metavar=("NM", "ARCHIVE"))
    args = parser.parse_args()

    expected, actual = read_results(args.expected), read_results(args.actual)
    if not expected or len(expected) != len(actual):
        print(f"FAIL {args.actual} has {len(actual)} blocks, {args.expected} {len(expected)}")
        return 1
    nan_only, differing = [], []
    for k, (e, a) in enumerate(zip(expected, actual)):
        if e != a:
            (nan_only if args.nans_match and same_but_nans(e, a) else differing).append(k)
    if not differing:
        print(f"ok {len(actual)} blocks as in {args.expected}: "
              f"{len(actual) - len(nan_only)} bit for bit, {len(nan_only)} but a NaN's sign")
        return 0
    print(f"{len(differing)} of {len(actual)} blocks differ from {args.expected}; the first:")
    for k in differing[:5]:
        print(f"  block {k}: expected {expected[k]}")
        print(f"  block {k}: actual   {actual[k]}")
    if args.unless_kernel_calls:
        calls = c_library_calls(*args.unless_kernel_calls)
        if calls:
            print(f"SKIP the kernel calls the C library's {', '.join(calls)}, whose last "
                  "bits differ between C libraries; the same bits need the kernel's own math")
            return SKIP
    print("FAIL")
    return 1


if __name__ == "__main__":
    sys.exit(main())
