"""Expected coordinate texts, worked out exactly with rational numbers.

The programs hold every angle with a 40-bit significand and write it rounded
to six decimals, a half away from zero. The texts here come from the exact
value of the tokens instead, so a test that compares against them checks the
programs' arithmetic from outside. The two agree whenever the exact value is
farther from a six-decimal half-point than the store can move it, and
`six_decimals` refuses any value for which that is not so.
"""

from fractions import Fraction

MICRO = Fraction(1, 10**6)
HALF_MICRO = MICRO / 2

# How far the held angle may lie from the exact value of its tokens, relative
# to its size: the 40-bit store rounds once (2^-40 of the value at most), and
# the 64-bit steps before it (reading each part, dividing by 60 or 3600,
# adding) contribute a few units of 2^-64 each. 2^-39 covers both with room.
RELATIVE_STORE_ERROR = Fraction(1, 2**39)


def parse_decimal(token):
    """A token in plain decimal notation ("-12.5", "7", "-0") as a Fraction,
    and whether it carries a minus sign."""
    minus = token.startswith("-")
    return Fraction(token.lstrip("+-")), minus


def compose(tokens):
    """The exact angle of one, two or three parts (degrees, minutes, seconds):
    the magnitudes added with their weights, negative when any part is written
    with a minus sign."""
    weights = (Fraction(1), Fraction(1, 60), Fraction(1, 3600))
    total = Fraction(0)
    negative = False
    for token, weight in zip(tokens, weights):
        magnitude, minus = parse_decimal(token)
        total += magnitude * weight
        negative = negative or minus
    return -total if negative else total


def round_half_away(value):
    """The value rounded to whole millionths, a half away from zero, as a
    signed count of millionths."""
    units = abs(value) / MICRO
    whole = int(units)
    if units - whole >= Fraction(1, 2):
        whole += 1
    return -whole if value < 0 else whole


def six_decimals(value):
    """The text the documents hold for an angle whose exact value is `value`:
    six decimals, a half away from zero, "-" kept for a negative value that
    rounds to zero. Raises ValueError when the exact value lies so close to a
    half-point that the 40-bit store could round it to the other side."""
    units = abs(value) / MICRO
    distance = abs((units - int(units)) - Fraction(1, 2)) * MICRO
    if distance <= abs(value) * RELATIVE_STORE_ERROR:
        raise ValueError(f"{float(value)!r} is too close to a six-decimal half-point "
                         "for its text to be certain")
    count = abs(round_half_away(value))
    sign = "-" if value < 0 else ""
    return f"{sign}{count // 10**6}.{count % 10**6:06d}"
