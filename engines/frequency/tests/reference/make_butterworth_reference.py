#!/usr/bin/python3
"""Makes butterworth_reference.inc: SciPy's Butterworth designs as second-order
sections, evaluated at chosen frequencies, for the Morvath core tests.

Run once with python3-scipy and python3-numpy; the output is committed, so the
tests need no Python. scipy.signal.butter(N, Wn, btype, output='sos') uses the
digital design the engine uses (fs = 2, prewarp 4*tan(pi*Wn/2), bilinear
transform), so its response is the reference for every order 1..10 and
cutoffs from 0.001 to 0.99 of the Nyquist frequency.

For each design the file holds the frequencies (fractions of Nyquist), the
complex response there (sosfreqz), and the point where the gain is exactly 1
in theory: DC for low-pass and band-stop, Nyquist for high-pass, and for
band-pass the digital image of the analogue centre sqrt(u1*u2).
"""
import numpy as np
from scipy import signal

LOW_HIGH = [0.001, 0.002, 0.005, 0.01, 0.05, 0.3, 0.7, 0.95, 0.99]
BANDS = [(0.001, 0.002), (0.005, 0.05), (0.01, 0.011), (0.2, 0.5), (0.6, 0.99),
         (0.9, 0.95)]
TYPES = [(0, "lowpass"), (1, "highpass"), (2, "bandpass"), (3, "bandstop")]

rows = []
for code, btype in TYPES:
    cutoffs = [(c, 0.0) for c in LOW_HIGH] if code < 2 else BANDS
    for order in range(1, 11):
        for c1, c2 in cutoffs:
            wn = c1 if code < 2 else [c1, c2]
            sos = signal.butter(order, wn, btype=btype, output="sos")
            if code == 0 or code == 3:
                unit = 0.0
            elif code == 1:
                unit = 1.0
            else:
                u1, u2 = 4 * np.tan(np.pi * c1 / 2), 4 * np.tan(np.pi * c2 / 2)
                unit = 2 / np.pi * np.arctan(np.sqrt(u1 * u2) / 4)
            points = sorted(set(np.round(np.concatenate((
                np.geomspace(1e-4, 0.999, 20), [c1, unit] + ([c2] if c2 else []))), 15)))
            _, h = signal.sosfreqz(sos, worN=np.pi * np.asarray(points))
            _, g = signal.sosfreqz(sos, worN=[np.pi * unit])
            rows.append((code, order, c1, c2, unit, abs(g[0]), points, h))

with open("butterworth_reference.inc", "w") as fh:
    fh.write("// Made by make_butterworth_reference.py; do not edit.\n#pragma once\n"
             "#include <vector>\nnamespace butterworth_reference {\n"
             "struct Design {\n    int passType;\n    unsigned order;\n"
             "    double cutoff1, cutoff2;\n    double unitPoint, unitGain;\n"
             "    std::vector<double> points, re, im;\n};\n"
             "inline const std::vector<Design> kDesigns{\n")
    for code, order, c1, c2, unit, gain, points, h in rows:
        def vec(v):
            return "{" + ", ".join("%.17g" % x for x in v) + "}"
        fh.write("    {%d, %d, %.17g, %.17g, %.17g, %.17g, %s, %s, %s},\n" %
                 (code, order, c1, c2, unit, gain, vec(points), vec(h.real), vec(h.imag)))
    fh.write("};\n}  // namespace butterworth_reference\n")
