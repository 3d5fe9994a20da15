#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpus, one per behaviour worth
starting from, in the byte layout that tests/fuzz/fuzz_input.h and the two
targets decode. Findings of the fuzzers are kept beside them as they are.

Usage: make_seeds.py CORPUS_DIR"""
import os
import struct
import sys

# Indices into fuzz_input.h's table of special values.
ZERO, NEG_ZERO, ONE, MINUS_ONE, TWO, HALF, THREE, FOUR = range(8)
SUBNORMAL_MIN, HUGE, INF, NAN = 10, 13, 21, 23
SYMMETRIC, FAMILY, PLUS_OFFSET, MINUS_OFFSET, NAN_BELOW = 0, 3, 4, 5, 7 | 0x80
RAW = 255


def block(a, b, d, mode=SYMMETRIC, offset=0):
    return bytes([a, b, d, mode | (offset << 3) if mode in (PLUS_OFFSET, MINUS_OFFSET) else mode])


def raw(x):
    return bytes([RAW]) + struct.pack("<d", x)


def raw_block(a, b, d):
    return raw(a) + raw(b) + raw(d) + bytes([SYMMETRIC])


def from_bits(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


# A block of the families the closed form does not serve (fuzz_input.h's
# takeFamilyBlock): eigenvalues (1 + fraction/256) 2^exponent and 2^-4r of
# it, at angle (turn - 128) pi/256.
def family(exponent, fraction, r, turn):
    return bytes([ZERO, ZERO, ZERO, FAMILY]) + word(exponent + 1074, 2) + bytes([fraction, r, turn])


def word(value, size):
    return value.to_bytes(size, "little")


# Kernel: block count, symmetric prefix, placement, then distinct blocks.
def kernel(count, prefix, placement, *blocks):
    return word(count, 2) + word(prefix, 2) + bytes([placement]) + b"".join(blocks)


# Gateway: counts (nlhs, nrhs), then per input class, flags, dimensions,
# and for a full double array the stack.
DOUBLE, SINGLE, CELL, STRUCT = 14, 1, 12, 13
COMPLEX, SPARSE, OVERRIDE = 0x03, 0x0C, 0x30
ONE_ONE, NO_OUTPUT, NO_INPUT_NO_OUTPUT, TWO_INPUTS = 0, 5, 55, 60


# Codes of the first two extents index (2, 2, 2, 2, 2, 0, 1, 3, 4), of the
# others (1, 2, 3, 0, 4, 5, 7, 64).
def dims(*codes):
    count = {2: 0, 3: 3, 4: 5, 0: 6, 1: 7, 5: 8}[len(codes)]
    return bytes([count, *codes])


def stack(blocks, prefix=0):
    return bytes([len(blocks) - 1]) + b"".join(blocks) + word(prefix, 2)


def gateway_input(cls, flags, dimension_bytes, tail=b""):
    return bytes([cls, flags]) + dimension_bytes + tail


SEEDS = {
    "kernel": {
        "worked_examples": kernel(4, 0, 0, block(TWO, ONE, TWO), block(THREE, ONE, TWO),
                                  block(ONE, ZERO, FOUR), raw(5.0) + bytes([ZERO]) + raw(5.0) + bytes([0])),
        "zero_and_negative_eigenvalues": kernel(2, 0, 3, block(ZERO, ZERO, ZERO), block(ONE, TWO, ONE)),
        "tolerance_edges": kernel(6, 0, 9, block(ONE, ZERO, ONE, PLUS_OFFSET, 0),
                                  block(ONE, ZERO, ONE, MINUS_OFFSET, 2),
                                  block(ONE, ZERO, ONE, PLUS_OFFSET, 6)),
        "nan_below_diagonal": kernel(1, 0, 0, block(THREE, ONE, TWO, NAN_BELOW)),
        "special_values": kernel(9, 0, 17, block(INF, ONE, TWO), block(HUGE, HUGE, HUGE),
                                 block(SUBNORMAL_MIN, SUBNORMAL_MIN, ZERO), block(NEG_ZERO, NAN, ONE),
                                 block(INF, INF, INF)),
        "long_stack_failing_late": kernel(1000, 997, 5, block(TWO, ONE, THREE),
                                          block(ONE, ZERO, ONE, PLUS_OFFSET, 6)),
        "empty_stack": kernel(0, 0, 0),
        "first_examples": kernel(9, 0, 0, raw_block(1e6, 0.0, 1e-6), raw_block(1e8, 0.0, 1e-8),
                                 raw_block(1e9, 0.0, 1e-9), raw_block(1e8, 1.0, 2e-8),
                                 raw_block(2e154, 1e154, 2e154), raw_block(1e155, 0.0, 1.0),
                                 raw_block(2e-200, 1e-200, 2e-200), raw_block(1.0, 0.0, 1e-17),
                                 raw_block(3e-310, 1e-310, 2e-310)),
        "singular_and_indefinite": kernel(7, 0, 2, raw_block(1.0, 1.0, 1.0),
                                          raw_block(1.0, 1.0 + 2.0 ** -52, 1.0),
                                          raw_block(1.0 + 2.0 ** -52, 1.0, 1.0),
                                          raw_block(1.0, 0.0, 0.0), raw_block(-1.0, 0.0, 0.0),
                                          raw_block(0.0, 5e-324, 1.0),
                                          raw_block(1.7976931348623157e308, 1.7976931348623157e308,
                                                    1.7976931348623157e308)),
        "elements_of_their_own": kernel(14, 0, 4, raw_block(2.0, 1e-20, 2.0), raw_block(1.0, 1e-9, 1.0),
                                        raw_block(1e-3, 1e-12, 1e-3), raw_block(1e10, 1.0, 1e10),
                                        raw_block(1e300, 1e290, 1e300),
                                        raw_block(from_bits(0x647433798D97B4F0), from_bits(0x56244D1C0B3CDC6C),
                                                  from_bits(0x647433798D97B4F1)),
                                        raw_block(from_bits(0x7FEE9EFEA8874718), from_bits(0x7F42C772EFF1FAE0),
                                                  from_bits(0x7FEE9EFEA8874718)),
                                        raw_block(1024.0, 1e-3, 1.2)),
        "ill_conditioned_families": kernel(40, 0, 21, family(0, 0, 3, 150), family(0, 77, 10, 20),
                                           family(-3, 5, 100, 128), family(1000, 255, 0, 200),
                                           family(1023, 255, 2, 100), family(-1074, 0, 0, 140),
                                           family(-1000, 9, 5, 60), family(500, 128, 250, 129)),
    },
    "gateway": {
        "stack_2x2x3": bytes([ONE_ONE]) + gateway_input(DOUBLE, 0, dims(0, 0, 2),
                                                        stack([block(TWO, ONE, TWO), block(THREE, ONE, TWO)])),
        "symmetry_error_last_block": bytes([ONE_ONE]) + gateway_input(
            DOUBLE, 0, dims(0, 0, 2, 4), stack([block(TWO, ONE, TWO), block(ONE, ZERO, ONE, PLUS_OFFSET, 6)], 11)),
        "empty_2x2x0": bytes([ONE_ONE]) + gateway_input(DOUBLE, 0, dims(0, 0, 3)),
        "complex": bytes([ONE_ONE]) + gateway_input(DOUBLE, COMPLEX, dims(0, 0), stack([block(THREE, ONE, TWO)])),
        "sparse": bytes([ONE_ONE]) + gateway_input(DOUBLE, SPARSE, dims(0, 0), bytes([2])),
        "single": bytes([ONE_ONE]) + gateway_input(SINGLE, 0, dims(0, 0)),
        "cell_and_struct": bytes([TWO_INPUTS]) + gateway_input(CELL, 0, dims(0, 0)) + gateway_input(STRUCT, 0, dims(0, 0)),
        "zero_dimensions": bytes([ONE_ONE]) + gateway_input(DOUBLE, 0, dims()),
        "one_dimension": bytes([ONE_ONE]) + gateway_input(DOUBLE, 0, dims(4)),
        "not_2x2": bytes([ONE_ONE]) + gateway_input(DOUBLE, 0, dims(7, 0)),
        "count_not_divisible": bytes([ONE_ONE]) + gateway_input(DOUBLE, OVERRIDE, dims(0, 0), bytes([1]) + stack([block(ONE, ZERO, ONE)])),
        "no_output": bytes([NO_OUTPUT]) + gateway_input(DOUBLE, 0, dims(0, 0), stack([block(ONE, ZERO, ONE)])),
        "no_input_no_output": bytes([NO_INPUT_NO_OUTPUT]),
        "ill_conditioned_stack": bytes([ONE_ONE]) + gateway_input(
            DOUBLE, 0, dims(0, 0, 2, 4),
            stack([family(0, 0, 3, 150), family(1023, 255, 2, 100), family(-1074, 0, 0, 140),
                   raw_block(1e9, 0.0, 1e-9), raw_block(1.0, 1.0, 1.0)])),
    },
}

for target, seeds in SEEDS.items():
    folder = os.path.join(sys.argv[1], target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, "seed_" + name), "wb") as out:
            out.write(data)
