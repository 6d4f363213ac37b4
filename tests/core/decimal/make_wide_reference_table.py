#!/usr/bin/env python3
"""Prints the rows of wide_reference_table.inc: a, b, a + b, a - b, a * b, b * a, a / b for operands of up to 32 integer and
32 fraction digits, worked out with Python's decimal module from the rules that say which digits a result keeps:

- a sum keeps its exact digits, except that a carry out of the 32nd integer digit is lost;
- a product is the sum of one row per digit of b (a times that digit, in that digit's place), each row cut off after
  the 32nd decimal place; a product that reaches the 32nd integer digit through its highest row gives zero;
- a quotient first rounds the divisor to 29 places. A divisor of one digit (ignoring zeros) gives a quotient rounded
  to 32 places, any other one a quotient cut off there, after the dividend is rounded to 31 places when either
  number has 31 integer digits. A quotient that needs a 33rd integer digit gives zero; a divisor that is a power of
  ten only moves the digits, dropping those below the 32nd decimal place.
"""
import random
from decimal import ROUND_DOWN, ROUND_HALF_UP, Decimal, getcontext

getcontext().prec = 300
random.seed(17)

UNITS = 32
ULP = Decimal("1e-32")


def operand():
    alphabet = random.choice(["0123456789", "0123456789", "09", "0199", "05"])
    integer = random.choice([0, 0, 1, 2, 3, 5, 9, 12, 15, 16, 17, 20, 29, 30, 31, 32, random.randint(0, 16)])
    places = random.choice([0, 1, 2, 4, 9, 16, 20, 29, 30, 31, 32, random.randint(0, 32)])
    digits = "".join(random.choices(alphabet, k=integer + places))
    if not digits.strip("0"):
        digits = digits[:-1] + random.choice("123456789") if digits else "7"
        places = min(places, len(digits))
    number = Decimal(digits).scaleb(-places)
    return number * random.choice([1, -1])


def last_cell(x):
    return x.copy_abs().adjusted() + UNITS


def first_cell(x):
    return x.copy_abs().normalize().as_tuple().exponent + UNITS


def add(a, b):
    total = a + b
    if a != 0 and b != 0 and (a > 0) == (b > 0) and total.copy_abs() >= Decimal("1e32"):
        total = total.copy_sign(total.copy_abs() - Decimal("1e32"))
    return total


def top_row_gains_digit(a, b):
    magnitude = int(a.copy_abs().normalize().scaleb(UNITS - first_cell(a)))
    top_digit = int(b.copy_abs().normalize().as_tuple().digits[0])
    return len(str(magnitude * top_digit)) > len(str(magnitude))


def multiply(a, b):
    if a == 0 or b == 0:
        return Decimal(0)
    top = last_cell(a) + last_cell(b) - UNITS
    if top > 62 or (top == 62 and top_row_gains_digit(a, b)):
        return Decimal(0)
    sign, digits, exponent = b.copy_abs().normalize().as_tuple()
    product = Decimal(0)
    for place, digit in enumerate(reversed(digits)):
        row = a.copy_abs() * digit * Decimal(1).scaleb(exponent + place)
        product += row.quantize(ULP, ROUND_DOWN)
    return product if (a < 0) == (b < 0) else -product


def fitting(quotient):
    return quotient if quotient.copy_abs() < Decimal("1e32") else Decimal(0)


def divide(a, b):
    if a == 0:
        return Decimal(0)
    b = b.quantize(Decimal("1e-29"), ROUND_HALF_UP)
    if b == 0:
        return Decimal(0)
    negative = (a < 0) != (b < 0)
    a, b = a.copy_abs(), b.copy_abs()
    significant = b.normalize().as_tuple().digits
    if len(significant) == 1 and significant[0] == 1:
        quotient = fitting((a / b).quantize(ULP, ROUND_DOWN))
    elif len(significant) == 1:
        quotient = fitting((a / b).quantize(ULP, ROUND_HALF_UP))
    else:
        if last_cell(a) == 62 or last_cell(b) == 62:
            a = a.quantize(Decimal("1e-31"), ROUND_HALF_UP)
        quotient = fitting((a / b).quantize(ULP, ROUND_DOWN))
    return -quotient if negative else quotient


def plain(number):
    return '"%s"' % format(number.normalize() + 0, "f")


for _ in range(150):
    a, b = operand(), operand()
    print("{%s}," % ", ".join(map(plain, [a, b, add(a, b), add(a, -b), multiply(a, b), multiply(b, a), divide(a, b)])))
