#!/usr/bin/env python3
"""Prints the rows of scientific_pictures.inc: an @E picture, a number of at most 15 significant digits and what FORMAT
makes of it, worked out with Python's decimal module: the mantissa has as many integer digits as the picture asks
for, is rounded half away from zero to its fraction digits (a carry moves the exponent up by one), and the exponent
shows its sign and three digits."""
import random
from decimal import ROUND_HALF_UP, Decimal

random.seed(43)


def formatted(value, width, integer):
    fraction = width - integer - 7
    places = Decimal(1).scaleb(-fraction)
    if value == 0:
        mantissa, exponent = Decimal(0).quantize(places), 0
    else:
        exponent = value.copy_abs().adjusted() + 1 - integer
        mantissa = value.copy_abs().scaleb(-exponent).quantize(places, ROUND_HALF_UP)
        if mantissa >= Decimal(10) ** integer:
            exponent += 1
            mantissa = value.copy_abs().scaleb(-exponent).quantize(places, ROUND_HALF_UP)
    whole, _, digits = format(mantissa, "f").partition(".")
    whole = whole.rjust(integer) if value != 0 else "0".rjust(integer)
    sign = "-" if value < 0 else " "
    return sign + whole + "." + digits + "E" + ("-" if exponent < 0 else "+") + "%03d" % abs(exponent)


for _ in range(150):
    integer = random.randint(1, 3)
    width = integer + 7 + random.randint(0, 9)
    digits = "".join(random.choices(random.choice(["0123456789", "9", "49", "50"]), k=random.randint(1, 15)))
    value = Decimal(digits).scaleb(random.randint(-30, 30)) * random.choice([1, -1])
    if random.randint(0, 20) == 0:
        value = Decimal(0)
    picture = "@E%d.%d" % (width, integer)
    print('{"%s", "%s", "%s"},' % (picture, format(value, "E"), formatted(value, width, integer)))
