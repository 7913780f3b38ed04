#!/usr/bin/python3
"""Judges the project's correctly rounded cos, sin and pow, and the C
library's, by mpmath at high precision.

    /usr/bin/python3 scripts/check_correctly_rounded.py BUILD_DIR [STRIDE]

Runs BUILD_DIR/tests/common/correctly_rounded_values STRIDE (default 1000),
which prints every argument of the checked domain where the two differ and
every STRIDE-th argument besides (STRIDE 1: all 3 million, about 90 s
here), rounds the exact value of each to the nearest double (ties to even,
subnormals included) and fails if the project's value is not that double
anywhere. It counts the C library's misses and the ones among them that
change the value rounded on to a float (the rotation's c and s). It also
recomputes the constant tables of common/quarter_pi_constants.h.
Needs Debian's python3-mpmath.
"""

import math
import os
import re
import subprocess
import sys
from fractions import Fraction

import mpmath

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def round_to_binary(v, fraction_bits, lowest_ulp):
    """The positive rational v rounded, ties to even, to a binary number of
    fraction_bits bits after its leading one and no unit smaller than
    2**lowest_ulp (subnormals): (whole, ulp) with value whole * 2**ulp."""
    e = v.numerator.bit_length() - v.denominator.bit_length()
    while Fraction(2) ** e > v:
        e -= 1
    while Fraction(2) ** (e + 1) <= v:
        e += 1
    ulp = max(e - fraction_bits, lowest_ulp)
    q = v / Fraction(2) ** ulp
    whole = q.numerator // q.denominator
    rest = q - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return whole, ulp


def nearest_double(v):
    """The double nearest the rational v, ties to even."""
    if v == 0:
        return 0.0
    sign = -1.0 if v < 0 else 1.0
    whole, ulp = round_to_binary(abs(v), 52, -1074)
    if whole >= 2 ** 53 and ulp > 971:
        return sign * math.inf
    return sign * math.ldexp(whole, ulp)


def nearest_float(x):
    """The float (binary32) nearest the double x, as a Python number."""
    if x == 0 or math.isinf(x):
        return x
    whole, ulp = round_to_binary(abs(Fraction(x)), 23, -149)
    return math.copysign(math.ldexp(whole, ulp), x)


def correctly_rounded_trig(name, x):
    """cos x or sin x rounded to the nearest double: mpmath's value within
    two of its ulps, at a precision raised until both bounds round alike."""
    if x == 0:
        return x if name == "sin" else 1.0  # the only exact values
    for prec in (200, 400, 1600, 6400):
        with mpmath.workprec(prec):
            value = getattr(mpmath, name)(mpmath.mpf(x))
            sign, man, exp, _ = value._mpf_
            man, exp = int(man), int(exp)
            exact = Fraction(-man if sign else man) * Fraction(2) ** exp
            error = Fraction(2) ** (exp + man.bit_length() - prec + 2)
            below, above = nearest_double(exact - error), nearest_double(exact + error)
            if below == above:
                return below
    raise RuntimeError(f"{name}({x.hex()}) not decided at 6400 bits")


def correctly_rounded_power(z, k):
    # z^k as an exact rational: 53 k bits at most, a few hundred kilobits
    # for the exponents the checked domain reaches.
    return nearest_double(Fraction(z) ** k)


def same(a, b):
    return math.copysign(1.0, a) == math.copysign(1.0, b) and (a == b or (a != a and b != b))


def check_tables():
    text = open(os.path.join(ROOT, "common", "quarter_pi_constants.h")).read()

    def table(name):
        body = re.search(name + r"\[[^\]]*\] = \{([^}]*)\}", text).group(1)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", body)]

    with mpmath.workprec(2000):
        two_over_pi = int(mpmath.floor(2 / mpmath.pi * mpmath.mpf(2) ** (41 * 32)))
        half_pi = int(mpmath.floor(mpmath.pi / 2 * mpmath.mpf(2) ** 320))
        half_pi_high = float(mpmath.pi / 2)
        half_pi_low = float(mpmath.pi / 2 - mpmath.mpf(half_pi_high))
    words = [(two_over_pi >> (32 * (40 - j))) & 0xFFFFFFFF for j in range(41)]
    limbs = [(half_pi >> (32 * k)) & 0xFFFFFFFF for k in range(11)]
    ok = table("kTwoOverPi") == words and table("kHalfPiLimbs") == limbs
    high = re.search(r"kHalfPiHigh = (\S+);", text).group(1)
    low = re.search(r"kHalfPiLow = (\S+);", text).group(1)
    ok = ok and float.fromhex(high) == half_pi_high and float.fromhex(low) == half_pi_low
    print("constant tables:", "equal to mpmath's" if ok else "DIFFERENT from mpmath's")
    return ok


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    stride = sys.argv[2] if len(sys.argv) > 2 else "1000"
    ok = check_tables()
    program = os.path.join(sys.argv[1], "tests", "common", "correctly_rounded_values")
    lines = subprocess.run([program, stride], check=True, capture_output=True, text=True).stdout.splitlines()
    checked = {"cos": 0, "sin": 0, "pow": 0}
    library_misses = {"cos": 0, "sin": 0, "pow": 0}
    float_changes = 0
    ours_wrong = 0
    for line in lines:
        fields = line.split()
        name = fields[0]
        if name == "pow":
            z, k = float.fromhex(fields[1]), int(fields[2])
            ours, library = float.fromhex(fields[3]), float.fromhex(fields[4])
            exact = correctly_rounded_power(z, k)
            where = f"pow({z.hex()}, {k})"
        else:
            x = float.fromhex(fields[1])
            ours, library = float.fromhex(fields[2]), float.fromhex(fields[3])
            exact = correctly_rounded_trig(name, x)
            where = f"{name}({x.hex()})"
        checked[name] += 1
        if not same(ours, exact):
            ours_wrong += 1
            print(f"WRONG {where}: ours {ours.hex()}, correctly rounded {exact.hex()}")
        if not same(library, exact):
            library_misses[name] += 1
            changes_float = name != "pow" and nearest_float(library) != nearest_float(exact)
            float_changes += changes_float
            if library_misses[name] <= 5 or changes_float:
                print(f"library misses {where}: {library.hex()}, correctly rounded {exact.hex()}"
                      + (" (changes the float)" if changes_float else ""))
    for name in ("cos", "sin", "pow"):
        print(f"{name}: {checked[name]} values judged, the C library misses {library_misses[name]}")
    print(f"C library misses that change the rounded float: {float_changes}")
    print(f"values of ours that are not correctly rounded: {ours_wrong}")
    return 0 if ok and ours_wrong == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
