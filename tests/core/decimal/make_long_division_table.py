#!/usr/bin/env python3
"""Prints the rows of long_division_table.inc: a, b, a / b, worked out with Python's fractions module, for quotients of
60 to 63 digits by divisors of 25 to 29 decimal places and of two or more digits, and for divisors that reach the 31st
integer digit. Such dividends and divisors fill the entry up to its 31st integer digit and down to its 32nd decimal.

When the dividend or the divisor has 31 integer digits, the dividend is first rounded to 31 decimal places, half away
from zero; the quotient is then cut off after the 32nd decimal place, and one that needs a 33rd integer digit gives
zero.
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


def integer_digits(text):
    return len(text.lstrip("-").partition(".")[0].lstrip("0"))


def rounded_dividend(a, b):
    """The dividend that the division divides: rounded to 31 places when either number has 31 integer digits."""
    value = exact(a)
    if integer_digits(a) != 31 and integer_digits(b) != 31:
        return value
    units = abs(value) * 10**31
    whole = units.numerator // units.denominator
    if units - whole >= Fraction(1, 2):
        whole += 1
    return Fraction(whole if value >= 0 else -whole, 10**31)


def quotient(a, b):
    return cut(rounded_dividend(a, b) / exact(b))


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
            if quotient_digits(quotient(dividend, divisor)) == wanted:
                rows.append((dividend, divisor))
                made += 1
for places in range(25, 30):
    for _ in range(2):
        rows.append((number(31, 32), number(31, places)))

for a, b in rows:
    print('{"%s", "%s", "%s"},' % (a, b, quotient(a, b)))
