#!/usr/bin/python3
"""Writes the data files the fatigue engine reads from the installation's
UtilityFiles folder. Run once by hand after changing it; the files are
committed beside it.

  /usr/bin/python3 make_utility_files.py

Files are two-channel data files in the keyword-style text layout of the ASCII
data-mode library: channel 1 holds x, channel 2 the matching y, both
SEQUENTIAL with equal point counts, numbers in the C locale, CR LF line ends.

CASE_<n>.FAB: geometry factors Y(x) of K = Y * S * sqrt(pi * a), for the crack
geometries whose factor the engine looks up in a table (n is the geometry's
position in the crack-growth analysis's geometry list). Only geometries with a
published solution named below are shipped; a tabulated geometry without a file
fails its run with a message naming the geometry.

  CASE_22.FAB  toe crack of a double-sided butt weld in bending. The table is
               the plate solution, an edge crack in a finite plate under pure
               bending, x = a/W:
                 Y = sqrt(tan(t)/t) * (0.923 + 0.199 (1 - sin t)^4) / cos t,
                 t = pi a / (2 W)
               Source: H. Tada, P. C. Paris, G. R. Irwin, The Stress Analysis
               of Cracks Handbook, 3rd ed., ASME Press 2000, single edge crack
               in a strip, pure bending (accuracy 0.5 % for any a/W). The
               engine multiplies it by the weld-toe factor for a/W < 0.1.
  CASE_23.FAB  semicircular surface crack (a/c = 1) in an unwelded plate under
               tension, deepest point, x = a/t (plate thickness t), wide plate:
                 Y = (M1 + M2 x^2 + M3 x^4) / sqrt(Q),
                 M1 = 1.13 - 0.09, M2 = -0.54 + 0.89 / 1.2,
                 M3 = 0.5 - 1 / 1.65, Q = 1 + 1.464
               Source: J. C. Newman Jr., I. S. Raju, An empirical
               stress-intensity factor equation for the surface crack,
               Engineering Fracture Mechanics 15 (1981) 185-192, valid for
               a/t <= 0.8; the table ends there and the engine holds its last
               value beyond.

neuber_kf3.nch: a notch curve (notch strain against nominal strain, both as
strain) computed with Neuber's rule for a notch factor of 3 on the cyclic
stress-strain curve E = 200000, K' = 1200, n' = 0.2 (MPa). It is a computed
example for trying the experimental-notch option, not a measurement.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def number(value):
    return f"{value:.9g}"


def write_two_channel(name, title, x_label, y_label, points):
    lines = [f"DM_TestTitle={title}", "DM_Operator=", "DM_NumLogChans=2", "DM_NumDataModes=1"]
    for channel, label in ((1, x_label), (2, y_label)):
        lines += [
            "",
            f"DM_LogicalChan={channel}",
            "DM_ChanType=SEQUENTIAL",
            "DM_NumberType=FLOAT_64BIT",
            f"DM_ChanName={label}",
            f"DM_NumPoints={len(points)}",
            "DM_NumDims=2",
            "DM_DataMode=1",
            "DM_DataModeType=TIMHIS",
            "DM_AxisLabel.Dim1=point",
            f"DM_AxisLabel.Dim2={label}",
            "DM_AxisUnits.Dim1=",
            "DM_AxisUnits.Dim2=",
            "DM_SampleRate=1",
            "DM_TimeBase=0",
        ]
    lines += ["", "DM_Start="]
    lines += [f"{number(x)}\t{number(y)}" for x, y in points]
    path = os.path.join(HERE, name)
    temporary = path + ".tmp"
    with open(temporary, "w", newline="\r\n", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(temporary, path)


def edge_crack_bending(q):
    if q == 0:
        return 0.923 + 0.199  # the limit of the expression at a = 0
    t = math.pi * q / 2
    return math.sqrt(math.tan(t) / t) * (0.923 + 0.199 * (1 - math.sin(t)) ** 4) / math.cos(t)


def semicircular_surface_crack(x):
    ratio = 1.0
    m1 = 1.13 - 0.09 * ratio
    m2 = -0.54 + 0.89 / (0.2 + ratio)
    m3 = 0.5 - 1 / (0.65 + ratio) + 14 * (1 - ratio) ** 24
    q = 1 + 1.464 * ratio**1.65
    return (m1 + m2 * x**2 + m3 * x**4) / math.sqrt(q)


def neuber_curve(kf, e_modulus, k_prime, n_prime):
    def strain(stress):
        return stress / e_modulus + (stress / k_prime) ** (1 / n_prime)

    def stress_of(target):
        low, high = 0.0, 10 * k_prime
        for _ in range(200):
            middle = (low + high) / 2
            if strain(middle) < target:
                low = middle
            else:
                high = middle
        return (low + high) / 2

    points = []
    for k in range(0, 41):
        nominal = 0.0001 * k  # up to 0.4 % nominal strain
        if nominal == 0:
            points.append((0.0, 0.0))
            continue
        product = kf * kf * stress_of(nominal) * nominal  # Neuber: notch stress * notch strain
        low, high = 0.0, 10 * k_prime
        for _ in range(200):
            middle = (low + high) / 2
            if middle * strain(middle) < product:
                low = middle
            else:
                high = middle
        points.append((nominal, strain((low + high) / 2)))
    return points


def main():
    write_two_channel("CASE_22.FAB", "Edge crack in pure bending (Tada, Paris, Irwin)", "a/W", "Y",
                      [(k / 50, edge_crack_bending(k / 50)) for k in range(0, 46)])
    write_two_channel("CASE_23.FAB", "Semicircular surface crack, tension (Newman, Raju 1981)",
                      "a/t", "Y", [(k / 50, semicircular_surface_crack(k / 50)) for k in range(0, 41)])
    write_two_channel("neuber_kf3.nch", "Neuber notch curve, Kf 3, E 200000 K' 1200 n' 0.2",
                      "nominal strain", "notch strain", neuber_curve(3.0, 200000.0, 1200.0, 0.2))


main()
