#!/usr/bin/env python3
"""Independent check of butterworth_lowpass_4.flt: a 4th-order digital
Butterworth low pass at 0.1 of the Nyquist frequency, designed the textbook
way (analog prototype poles, prewarped cutoff, bilinear transform; the steps
of scipy.signal.butter) with the standard library only. Prints the
denominator and numerator columns as the file holds them and fails when they
differ from the file by more than 1e-12."""
import cmath
import functools
import math
import operator
import pathlib
import sys

ORDER, CUTOFF, FS = 4, 0.1, 2.0


def poly(roots):
    coeffs = [1 + 0j]
    for r in roots:
        coeffs = [a - r * b for a, b in zip(coeffs + [0], [0] + coeffs)]
    return [c.real for c in coeffs]


warped = 2 * FS * math.tan(math.pi * CUTOFF / FS)
analog = [warped * cmath.exp(1j * math.pi * (2 * k + ORDER - 1) / (2 * ORDER))
          for k in range(1, ORDER + 1)]
digital = [(2 * FS + p) / (2 * FS - p) for p in analog]
gain = (warped ** ORDER / functools.reduce(operator.mul, [2 * FS - p for p in analog])).real
a = poly(digital)
b = [gain * c for c in poly([-1] * ORDER)]

stored = pathlib.Path(__file__).with_name("butterworth_lowpass_4.flt").read_text().split()
stored = [float(x) for x in stored]
worst = 0.0
for i, (den, num) in enumerate(zip(a, b)):
    print(f"{den!r}\t{num!r}")
    worst = max(worst, abs(den - stored[2 * i]), abs(num - stored[2 * i + 1]))
print(f"largest difference from the file: {worst:.3g}")
sys.exit(0 if worst <= 1e-12 else 1)
