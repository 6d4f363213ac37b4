#!/usr/bin/env python3
"""Prints the rows of reference_table.inc: a, b, a + b, a - b, a * b, a / b, worked out by Python's decimal module."""
import random
from decimal import ROUND_DOWN, Decimal, getcontext

getcontext().prec = 200
random.seed(3)


def operand():
    # Runs of nines and zeros provoke carries and the corrections of long division.
    alphabet = random.choice(["0123456789", "0123456789", "09", "0199"])
    digits = "".join(random.choices(alphabet, k=random.randint(0, 14)))
    number = Decimal(random.choice("123456789") + digits + random.choice("123456789"))
    return number.scaleb(-random.randint(max(len(digits) - 11, 0), 14)) * random.choice([1, -1])


def plain(number):
    return '"%s"' % format(number.normalize() + 0, "f")


for _ in range(60):
    a, b = operand(), operand()
    quotient = (a / b).quantize(Decimal("1e-32"), ROUND_DOWN)
    print("{%s}," % ", ".join(map(plain, [a, b, a + b, a - b, a * b, quotient])))
