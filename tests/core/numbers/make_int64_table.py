#!/usr/bin/env python3
"""Prints the rows of int64_table.inc: a, b, then a + b, a - b, a * b (each modulo 2 to the 64th), the quotient
truncated toward zero and the remainder |a| mod |b| made negative when either operand is, all signed, and the
unsigned quotient and remainder of the same bits, worked out with Python's integers."""
import random

random.seed(31)
BITS = 1 << 64


def signed(x):
    x %= BITS
    return x - BITS if x >= 1 << 63 else x


def operand():
    kind = random.randint(0, 5)
    if kind == 0:
        return random.randint(-1000, 1000)
    if kind == 1:
        return random.choice([-(1 << 63), (1 << 63) - 1, -1, 1, 1 << 32, -(1 << 32), (1 << 31), 10 ** 18])
    if kind == 2:
        return random.randint(-(1 << 32), 1 << 32)
    return random.randint(-(1 << 63), (1 << 63) - 1)


def literal(x):
    return "INT64_MIN" if x == -(1 << 63) else "%dLL" % x


rows = 0
while rows < 120:
    a, b = operand(), operand()
    if b == 0 or (a == -(1 << 63) and b == -1):
        continue
    quotient = abs(a) // abs(b) * (-1 if (a < 0) != (b < 0) else 1)
    remainder = abs(a) % abs(b) * (-1 if a < 0 or b < 0 else 1)
    ua, ub = a % BITS, b % BITS
    values = [a, b, signed(a + b), signed(a - b), signed(a * b), signed(quotient), remainder]
    print("{%s, %duLL, %duLL}," % (", ".join(map(literal, values)), ua // ub, ua % ub))
    rows += 1
