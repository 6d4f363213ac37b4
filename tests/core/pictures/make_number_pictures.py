#!/usr/bin/env python3
"""Prints the rows of number_pictures.inc: an @N picture, a number, what FORMAT makes of it and the rounded number that
DEFORMAT reads back from that (empty when the number does not fit), worked out with Python's decimal module and its
own grouping of thousands.

The pictures are @N with an optional leading $, an optional leading or trailing minus sign, a width and places. The
number is rounded half away from zero to the places. Its integer digits fill the integer cells from the right, in
which every fourth cell from the right (but never the leftmost) separates thousands and shows only after a digit;
when there are more digits than digit cells, the separators from the left take one digit each, and when even they
are too few, every digit and separator cell shows '#'. The $ and a leading minus stand right before the first digit, and blanks fill the field from the left.
"""
import random
from decimal import ROUND_HALF_UP, Decimal

random.seed(23)


def picture_and_cells():
    places = random.choice([0, 0, 1, 2, 2, 2, 3, 4])
    currency = random.choice(["", "", "$"])
    sign = random.choice(["", "", "lead", "trail"])
    fixed = len(currency) + (sign != "") + (places + 1 if places else 0)
    width = fixed + random.randint(1, 18)
    text = "@N" + currency + ("-" if sign == "lead" else "") + str(width)
    text += ("." + str(places) if places else "") + ("-" if sign == "trail" else "")
    return text, width, places, currency, sign, width - fixed


def number(width):
    integer = random.randint(0, width + 1)
    places = random.randint(0, 6)
    digits = "".join(random.choices(random.choice(["0123456789", "9", "09", "45"]), k=integer + places)) or "0"
    return Decimal(digits).scaleb(-places) * random.choice([1, -1])


def integer_part(digits, cells):
    separators = [place % 4 == 3 and place != cells - 1 for place in reversed(range(cells))]
    extra = max(len(digits) - separators.count(False), 0)
    takes_digit = []
    for separates in separators:
        takes_digit.append(not separates or extra > 0)
        extra -= separates and extra > 0
    # Digits fill the cells that take them from the right; a separator shows only after a digit.
    shown = [" "] * cells
    pending = list(digits)
    for index in reversed(range(cells)):
        if takes_digit[index] and pending:
            shown[index] = pending.pop()
    for index in range(cells):
        if not takes_digit[index]:
            shown[index] = "," if index > 0 and shown[index - 1].isdigit() else " "
    return "".join(shown)


def formatted(value, width, places, currency, sign, cells):
    rounded = value.quantize(Decimal(1).scaleb(-places), ROUND_HALF_UP)
    negative = rounded < 0
    whole, _, fraction = format(abs(rounded), "f").partition(".")
    if len(whole) > cells:
        body = "#" * cells + ("." + "#" * places if places else "")
    else:
        body = integer_part(whole, cells).lstrip() + ("." + fraction if places else "")
    lead = currency + ("-" if negative and sign == "lead" else "")
    tail = ("-" if negative else " ") if sign == "trail" else ""
    return (lead + body).rjust(width - len(tail)) + tail


rows = []
while len(rows) < 200:
    text, width, places, currency, sign, cells = picture_and_cells()
    value = number(width)
    if value.quantize(Decimal(1).scaleb(-places), ROUND_HALF_UP) == 0 and value < 0:
        continue  # the sign of a number that rounds to zero is no concern here
    shown = formatted(value, width, places, currency, sign, cells)
    rounded = value.quantize(Decimal(1).scaleb(-places), ROUND_HALF_UP)
    if not sign:
        rounded = abs(rounded)
    rows.append((text, format(value, "f"), shown, "" if "#" in shown else format(rounded, "f")))
for row in rows:
    print('{"%s", "%s", "%s", "%s"},' % row)
