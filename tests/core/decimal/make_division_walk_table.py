#!/usr/bin/env python3
"""Prints the rows of division_walk_table.inc: a, b, a / b, worked out with Python's decimal module, for dividends whose
leading digit stands in each of the 64 digit places in turn (from the 32nd decimal place up to the 32nd integer digit)
and divisors of one digit, of two, of 31 digits and powers of ten.

A divisor of one digit other than 1 gives a quotient rounded half away from zero to 32 places; any other one a
quotient cut off there. A quotient that needs a 33rd integer digit gives zero.
"""
from decimal import ROUND_DOWN, ROUND_HALF_UP, Decimal, getcontext

getcontext().prec = 300
ULP = Decimal("1e-32")
PATTERN = "987654321098765"
ROUNDED = {"2", "3", "7"}
DIVISORS = ["1", "2", "3", "7", "25", "10", "10000000000000000", "10000000000000000000000000000000",
            "1234567890123456789012345678901", "31415926535.89793238462643383279"]


def dividend(place):
    digits = PATTERN[: min(place + 1, len(PATTERN))]
    number = Decimal(digits).scaleb(place - len(digits) + 1 - 32)
    return -number if place % 2 else number


def quotient(a, b):
    exact = a / Decimal(b)
    result = exact.quantize(ULP, ROUND_HALF_UP if b in ROUNDED else ROUND_DOWN)
    return result if result.copy_abs() < Decimal("1e32") else Decimal(0)


def plain(number):
    return '"%s"' % format(number.normalize() + 0, "f")


for place in range(64):
    a = dividend(place)
    for b in DIVISORS:
        print("{%s, \"%s\", %s}," % (plain(a), b, plain(quotient(a, b))))
