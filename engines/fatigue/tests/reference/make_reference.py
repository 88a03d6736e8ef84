#!/usr/bin/python3
"""Writes reference_values.h: values computed independently with SciPy for the
fatigue core tests. Run once by hand; the tests use the committed header.

  /usr/bin/python3 make_reference.py > reference_values.h
"""
import math
from scipy.integrate import quad
from scipy.optimize import brentq

PI = 3.14159  # the factors are published with this value of pi


def edge_crack_tension(q, s, c, T):
    return (0.752 + 2.02 * q + 0.37 * (1 - s) ** 3) * T / c


def edge_crack_bending(s, c, T):
    return (0.923 + 0.199 * (1 - s) ** 4) * T / c


def geometry_factor(pos, a, W=1.0, D=0.05, R=0.2):
    q = a / W
    if q >= 0.99:
        return 100.0
    t = PI * a * 0.5 / W
    s, c = math.sin(t), math.cos(t)
    T = math.sqrt(math.tan(t) / t)
    p = 1 - q
    if pos == 1:
        return edge_crack_tension(q, s, c, T)
    if pos == 2:
        return edge_crack_bending(s, c, T)
    if pos == 3:
        return 1.12 * (1 - 0.5 * q - 0.015 * q**2 + 0.091 * q**3) / math.sqrt(p)
    if pos == 4:
        return (4 / (3 * PI) * (1 + 0.5 * p + 0.375 * p**2 + 0.3125 * p**3)
                - 0.47 * p**4 + 0.633 * p**5) * p ** -1.5
    if pos == 5:
        return (1 - 0.025 * q**2 + 0.06 * q**4) * math.sqrt(1 / c)
    if pos == 6:
        return 0.5 * (1 + 0.4079 * q**4 + 0.1456 * q**6)
    if pos == 7:
        return (2 / PI) * math.sqrt(p) / (1 - q**2) * (1 + 0.5 * q - 0.625 * q**2 + 0.421 * q**3)
    if pos == 10:
        return 0.5 * math.sqrt(p) / p**2 * (1 + 0.5 * p + 0.375 * p**2 - 0.363 * p**3 + 0.731 * p**4)
    if pos == 11:
        return 0.375 * math.sqrt(p) / p**3 * (1 + 0.5 * p + 0.375 * p**2 + 0.3125 * p**3
                                               + 0.2734 * p**4 + 0.537 * p**5)
    if pos == 12:
        return 0.375 / 1.3 * math.sqrt(p) / p**3 * (1 + 0.5 * p + 0.375 * p**2 + 0.3125 * p**3
                                                     + 0.2734 * p**4 + 0.208 * p**5)
    if pos == 16:
        return 0.7957749963
    if pos == 17:
        x = a / 3.7
        return (-54.98 + 417.28 * x - 939.76 * x**2 + 739.31 * x**3) / math.sqrt(PI * a)
    if pos == 18:
        if a < 0.13 * math.sqrt(D * R):
            return math.sqrt(1 + 7.69 * math.sqrt(D / R))
        return 1.12 * math.sqrt(1 + D / a)
    if pos == 19:
        if a < math.sqrt(D * R) / (1 + math.sqrt(D / R)):
            return 1.12 * (1 + 2 * math.sqrt(D / R))
        return 1.12 * math.sqrt(1 + D / a)
    if pos == 20:
        if q > 0.6:
            return 27.283 - 87.326 * q + 72.77 * q**2
        if q > 0.2:
            return (0.207 / math.sqrt(q) - 1.231 * math.sqrt(q) + 13.416 * q**1.5
                    - 29.478 * q**2.5 + 22.453 * q**3.5)
        if q > 0.15:
            return 0.5212 + 0.72054 * q
        return 0.6365
    if pos == 21:
        y1 = edge_crack_tension(q, s, c, T)
        return y1 * (1 + 0.75 * (1 - 10 * q)) if q < 0.1 else y1
    if pos == 24:
        return 0.66
    if pos == 28:
        return (0.72 + 0.12 * q) * math.sqrt(1 / c)
    if pos == 29:
        return 0.6 * q
    if pos == 32:
        r = 1 - 0.2 * q**2
        g = (1 - r) ** 24 if 1 - r > 0 and 24 * math.log(1 - r) >= -85 else 0.0
        M1 = 1.13 - 0.09 * r
        M2 = -0.54 + 0.89 / (0.2 + r)
        M3 = 0.5 - 1 / (0.65 + r) + 14 * g
        return ((M1 + M2 * q**2 + M3 * q**4) * (1.12 + 0.35 * q**2) * math.sqrt(r)
                / math.sqrt(1 + 1.464 * r**1.65))
    if pos == 33:
        return 5 / math.sqrt(20 - 13 * q - 7 * q**2)
    raise ValueError(pos)


CLOSED_FORM = [1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 16, 17, 18, 19, 20, 21, 24, 28, 29, 32, 33]


def paris_cycles(pos, a0, af, C, m, dS, W=1.0):
    def rate_inverse(a):
        K = geometry_factor(pos, a, W) * dS * math.sqrt(PI * a)
        return 1.0 / (C * K**m)
    return quad(rate_inverse, a0, af, limit=200, epsabs=0, epsrel=1e-10)[0]


def morrow_cycles(eps, mean, SFP, B, EFP, C, E):
    # Solved in log10 of the reversals, where the relation is smooth.
    f = lambda y: (SFP - mean) / E * 10 ** (y * B) + EFP * 10 ** (y * C) - eps
    return 10 ** brentq(f, -3, 30, xtol=1e-14, rtol=1e-15) / 2


def main():
    print("// Written by make_reference.py (SciPy); do not edit by hand.")
    print("#pragma once\n\nnamespace fatigue::reference {\n")
    print("struct GeometryCase {\n    int position;\n    double q;\n    double Y;\n};")
    print("// Width 1, notch depth 0.05, notch radius 0.2.")
    print("inline constexpr GeometryCase kGeometryFactors[] = {")
    for pos in CLOSED_FORM:
        for q in (0.1, 0.5):
            print(f"    {{{pos}, {q}, {geometry_factor(pos, q):.17g}}},")
    print("};\n")
    print("struct ParisCase {\n    int position;\n    double a0, af, C, m, dS, cycles;\n};")
    print("inline constexpr ParisCase kParisCycles[] = {")
    for pos, a0, af, C, m, dS in [(1, 0.01, 0.4, 1e-11, 3.0, 100.0), (5, 0.02, 0.6, 5e-12, 3.5, 80.0),
                                  (33, 0.005, 0.3, 2e-11, 2.8, 120.0), (0, 0.001, 0.05, 1e-11, 3.0, 150.0)]:
        if pos == 0:
            cycles = quad(lambda a: 1 / (C * (dS * math.sqrt(PI * a)) ** m), a0, af,
                          epsabs=0, epsrel=1e-12)[0]
        else:
            cycles = paris_cycles(pos, a0, af, C, m, dS)
        print(f"    {{{pos}, {a0}, {af}, {C}, {m}, {dS}, {cycles:.17g}}},")
    print("};\n")
    print("struct MorrowCase {\n    double amplitude, meanStress, cycles;\n};")
    print("// SFP 930, B -0.106, EFP 0.26, C -0.47, E 202000.")
    print("inline constexpr MorrowCase kMorrowCycles[] = {")
    for eps, mean in [(0.02, 0.0), (0.005, 0.0), (0.003, 150.0), (0.0015, -100.0)]:
        print(f"    {{{eps}, {mean}, {morrow_cycles(eps, mean, 930, -0.106, 0.26, -0.47, 202000):.17g}}},")
    print("};\n\n} // namespace fatigue::reference")


main()
