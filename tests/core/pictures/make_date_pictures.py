#!/usr/bin/env python3
"""Prints the rows of date_pictures.inc: a date or time picture, a standard date or time, what FORMAT makes of it,
and for the pictures with four-digit years and the times the value that DEFORMAT reads back, worked out with Python's
datetime module. A standard date is date.toordinal() - date(1801, 1, 1).toordinal() + 4; a standard time counts
hundredths of a second from midnight, plus 1."""
import random
from datetime import date, timedelta

random.seed(41)
BASE = date(1801, 1, 1).toordinal() - 4
SHORT = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
LONG = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
        "November", "December"]


def blank_led(number):
    return "%2d" % number


def dates(d):
    mm, dd, yy, yyyy = "%02d" % d.month, "%02d" % d.day, "%02d" % (d.year % 100), "%04d" % d.year
    m, day = blank_led(d.month), blank_led(d.day)
    return {
        1: m + "/" + dd + "/" + yy,
        2: m + "/" + dd + "/" + yyyy,
        3: SHORT[d.month - 1] + " " + day + "," + yyyy,
        4: (LONG[d.month - 1] + " " + day + ", " + yyyy).ljust(21),
        5: day + "/" + mm + "/" + yy,
        6: day + "/" + mm + "/" + yyyy,
        7: day + " " + SHORT[d.month - 1] + " " + yy,
        8: day + " " + SHORT[d.month - 1] + " " + yyyy,
        9: yy + "/" + mm + "/" + dd,
        10: yyyy + "/" + mm + "/" + dd,
        11: yy + mm + dd,
        12: yyyy + mm + dd,
        13: mm + "/" + yy,
        14: mm + "/" + yyyy,
        15: yy + "/" + mm,
        16: yyyy + "/" + mm,
    }


def times(hours, minutes, seconds):
    twelve = 12 if hours % 12 == 0 else hours % 12
    marker = "PM" if hours >= 12 else "AM"
    h, h12, mi, ss = blank_led(hours), blank_led(twelve), "%02d" % minutes, "%02d" % seconds
    return {1: h + ":" + mi, 2: h + mi, 3: h12 + ":" + mi + marker, 4: h + ":" + mi + ":" + ss,
            5: h + mi + ss, 6: h12 + ":" + mi + ":" + ss + marker}


rows = []
for _ in range(40):
    d = date(1801, 1, 1) + timedelta(days=random.randint(0, date(9999, 12, 31).toordinal() - BASE - 4))
    number = d.toordinal() - BASE
    for picture, text in dates(d).items():
        full_year = picture in (2, 3, 4, 6, 8, 10, 12, 14, 16)
        month_only = picture in (13, 14, 15, 16)
        read_back = (d.replace(day=1).toordinal() - BASE) if month_only else number
        rows.append(("@D%d" % picture, number, text, read_back if full_year else ""))
for _ in range(40):
    hours, minutes, seconds = random.randint(0, 23), random.randint(0, 59), random.randint(0, 59)
    hundredths = random.randint(0, 99)
    number = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1
    for picture, text in times(hours, minutes, seconds).items():
        with_seconds = picture in (4, 5, 6)
        read_back = ((hours * 60 + minutes) * 60 + (seconds if with_seconds else 0)) * 100 + 1
        rows.append(("@T%d" % picture, number, text, read_back))
for picture, number, text, read_back in rows:
    print('{"%s", "%d", "%s", "%s"},' % (picture, number, text, read_back))
