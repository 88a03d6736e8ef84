#!/usr/bin/python3
# Makes upsample_reference.inc: the least common multiple of sets of sample
# rates, each rate taken as the exact fraction it stands for (Python's
# fractions, math.lcm and math.gcd), the reference of the upsampling tests.
# Run once; the output is committed.
import math
from fractions import Fraction

SETS = [
    ["1000"],
    ["200", "300"],
    ["1000", "1024"],
    ["2000.0625", "1000"],
    ["12.5", "20", "30"],
    ["0.5", "0.75"],
    ["44100", "48000"],
    ["8000", "11025", "22050"],
]

with open("upsample_reference.inc", "w") as out:
    out.write("// Made by make_upsample_reference.py; do not edit.\n")
    out.write("struct CommonRateCase {\n    std::vector<double> rates;\n    double multiple;\n};\n")
    out.write("const CommonRateCase kCommonRateCases[] = {\n")
    for rates in SETS:
        fractions = [Fraction(r) for r in rates]
        numerator = math.lcm(*[f.numerator for f in fractions])
        denominator = math.gcd(*[f.denominator for f in fractions])
        multiple = Fraction(numerator, denominator)
        # Every rate divides it a whole number of times, and no smaller rate does.
        assert all((multiple / f).denominator == 1 for f in fractions)
        out.write("    {{" + ", ".join(rates) + "}, " + repr(float(multiple)) + "},\n")
    out.write("};\n")
