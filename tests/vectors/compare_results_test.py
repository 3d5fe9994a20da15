#!/usr/bin/env python3
"""The comparison of result lines lets NaN sign and payload differ and
nothing else: a looser one would make the evidence that builds of other
compilers and hosts give the same bits void."""
import unittest

from compare_results import same_but_nans

ONE = "3ff0000000000000"
FINITE = f"{ONE} 0000000000000000 8000000000000000 {ONE}"

# (reference line, this build's line, whether they match)
CASES = [
    ("fff8000000000000 7ff8000000000000 7ff8000000000000 fff8000000000000",
     "fff8000000000000 fff8000000000000 fff8000000000000 fff8000000000000", True),
    (f"{ONE} 7ff8000000000001 {ONE} {ONE}",
     f"{ONE} fff8000000000000 {ONE} {ONE}", True),
    (FINITE, f"3ff0000000000001 0000000000000000 8000000000000000 {ONE}", False),
    (FINITE, f"{ONE} 8000000000000000 8000000000000000 {ONE}", False),
    (f"{ONE} fff0000000000000 {ONE} {ONE}",
     f"{ONE} fff8000000000000 {ONE} {ONE}", False),
    (f"{ONE} 7ff0000000000000 {ONE} {ONE}",
     f"{ONE} 7ff0000000000001 {ONE} {ONE}", False),
    ("fail", FINITE, False),
    (FINITE, "fail", False),
    (FINITE, f"{ONE} 0000000000000000 8000000000000000", False),
]


class SameButNans(unittest.TestCase):
    def test_cases(self):
        for reference, actual, expected in CASES:
            with self.subTest(reference=reference, actual=actual):
                self.assertEqual(same_but_nans(reference, actual), expected)


if __name__ == "__main__":
    unittest.main()
