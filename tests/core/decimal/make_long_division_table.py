#!/usr/bin/env python3
"""Prints the rows of long_division_table.inc: a, b, a / b, worked out with Python's fractions module, for quotients of
60 to 63 digits by divisors of 25 to 29 decimal places and of two or more digits, and for divisors that reach the 31st
integer digit. Such dividends and divisors fill the entry up to its 31st integer digit and down to its 32nd decimal.

The quotient is the exact one cut off after the 32nd decimal place; one that needs a 33rd integer digit gives zero.
"""
import random
from fractions import Fraction

random.seed(41)

PLACES = 32


def digits(count, alphabet="0123456789"):
    text = random.choice("123456789") + "".join(random.choices(alphabet, k=count - 1))
    return text


def number(integer_digits, places, alphabet="0123456789"):
    """A text with the given digits before and after the point, the last decimal not 0 and the first digit not 0."""
    text = digits(integer_digits + places, alphabet)
    if places:
        text = text[:-1] + random.choice("123456789")
    sign = random.choice(["", "-"])
    return sign + (text[:integer_digits] or "0") + ("." + text[integer_digits:] if places else "")


def exact(text):
    negative = text.startswith("-")
    whole, _, fraction = text.lstrip("-").partition(".")
    value = Fraction(int(whole + fraction), 10 ** len(fraction))
    return -value if negative else value


def cut(value):
    """The value cut off after the 32nd decimal place, as plain text without trailing zeros."""
    scaled = abs(value.numerator) * 10 ** PLACES // value.denominator
    if scaled >= 10 ** (32 + PLACES):
        return "0"
    text = str(scaled).rjust(PLACES + 1, "0")
    whole, fraction = text[:-PLACES], text[-PLACES:].rstrip("0")
    if scaled == 0:
        return "0"
    sign = "-" if value < 0 else ""
    return sign + whole + ("." + fraction if fraction else "")


def quotient_digits(text):
    whole, _, fraction = text.lstrip("-").partition(".")
    return len((whole + fraction).lstrip("0"))


rows = [("-6468316151973074551799173327927.81514315685929744892627605046967", "-0.9000909009999000999099099909")]
for wanted in range(60, 64):
    for places in range(25, 30):
        made = 0
        while made < 6:
            divisor = number(random.choice([0, 1, 1, 2]), places, random.choice(["0123456789", "09", "0199"]))
            dividend = number(random.choice([29, 30, 31, 31]), 32)
            quotient = cut(exact(dividend) / exact(divisor))
            if quotient_digits(quotient) == wanted:
                rows.append((dividend, divisor))
                made += 1
for places in range(25, 30):
    for _ in range(2):
        rows.append((number(31, 32), number(31, places)))

for a, b in rows:
    print('{"%s", "%s", "%s"},' % (a, b, cut(exact(a) / exact(b))))
