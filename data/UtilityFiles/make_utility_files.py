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
position in the crack-growth analysis's geometry list). x is a/W (the crack
size over the width the analysis is given), except for CASE_13 where it is
a/(a + R). Each table is computed from the published solution named in the
comment above the function that computes it, and main() says which geometry
each file is for; where no solution for the exact joint is known to us the
comment says so and names the one used instead. A table holds at most 51
points, x ascending; beyond its ends the engine holds the end value.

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


# Single edge crack in a strip (H. Tada, P. C. Paris, G. R. Irwin, The Stress
# Analysis of Cracks Handbook, 3rd ed., ASME Press 2000), x = a/W, each within
# 0.5 % for any a/W:
#   tension: Y = sqrt(tan t / t) (0.752 + 2.02 x + 0.37 (1 - sin t)^3) / cos t
#   bending: Y = sqrt(tan t / t) (0.923 + 0.199 (1 - sin t)^4) / cos t
# with t = pi x / 2. At x = 0 both reach their limit 1.122.
def edge_crack_tension(x):
    if x == 0:
        return 0.752 + 0.37
    t = math.pi * x / 2
    return math.sqrt(math.tan(t) / t) * (0.752 + 2.02 * x + 0.37 * (1 - math.sin(t)) ** 3) / math.cos(t)


def edge_crack_bending(x):
    if x == 0:
        return 0.923 + 0.199
    t = math.pi * x / 2
    return math.sqrt(math.tan(t) / t) * (0.923 + 0.199 * (1 - math.sin(t)) ** 4) / math.cos(t)


# Deepest point of a semi-elliptical surface crack of depth a and half-length c
# in a wide plate of thickness t under tension, x = a/t (J. C. Newman Jr.,
# I. S. Raju, An empirical stress-intensity factor equation for the surface
# crack, Engineering Fracture Mechanics 15 (1981) 185-192; a/c <= 1, a/t <= 0.8):
#   Y = (M1 + M2 x^2 + M3 x^4) / sqrt(Q), Q = 1 + 1.464 (a/c)^1.65
#   M1 = 1.13 - 0.09 a/c, M2 = -0.54 + 0.89 / (0.2 + a/c),
#   M3 = 0.5 - 1 / (0.65 + a/c) + 14 (1 - a/c)^24
def surface_crack_tension(x, aspect):
    m1 = 1.13 - 0.09 * aspect
    m2 = -0.54 + 0.89 / (0.2 + aspect)
    m3 = 0.5 - 1 / (0.65 + aspect) + 14 * (1 - aspect) ** 24
    q = 1 + 1.464 * aspect**1.65
    return (m1 + m2 * x**2 + m3 * x**4) / math.sqrt(q)


# Weld-toe magnification factor of a crack at the toe of a fillet-welded
# attachment, the two-dimensional form of BS 7910 (earlier PD 6493:1991),
# Mk = v (a/B)^w and never below 1, for attachment length L over plate
# thickness B:
#   membrane: L/B <= 2: v = 0.51 (L/B)^0.27, w = -0.31
#             L/B > 2:  v = 0.83, w = -0.15 (L/B)^0.46
#   bending:  L/B <= 1: v = 0.45 (L/B)^0.21, w = -0.31
#             L/B > 1:  v = 0.68, w = -0.19 (L/B)^0.21
# The tables take L/B = 1 (attachment plus both weld legs as long as the plate
# is thick): the bending factor then falls to 1 before a/B = 0.1, where the
# engine leaves the table of the toe crack in bending for the plain strip.
WELD_LENGTH_RATIO = 1.0


def toe_factor_membrane(x, ratio=WELD_LENGTH_RATIO):
    v, w = (0.51 * ratio**0.27, -0.31) if ratio <= 2 else (0.83, -0.15 * ratio**0.46)
    return max(1.0, v * x**w)


def toe_factor_bending(x, ratio=WELD_LENGTH_RATIO):
    v, w = (0.45 * ratio**0.21, -0.31) if ratio <= 1 else (0.68, -0.19 * ratio**0.21)
    return max(1.0, v * x**w)


# Bowie's solution for cracks at an open circular hole in an infinite plate
# under uniaxial tension (O. L. Bowie, Analysis of an infinite plate containing
# radial cracks originating at the boundary of an internal circular hole,
# J. Math. Phys. 35 (1956) 60-71), through Newman's polynomial fits in
# lambda = R / (R + a) (J. C. Newman Jr., I. S. Raju, Stress-intensity factor
# equations for cracks in three-dimensional finite bodies subjected to tension
# and bending loads, NASA TM-85793, 1984):
#   one crack:  0.707 - 0.18 l + 6.55 l^2 - 10.54 l^3 + 6.85 l^4
#   two cracks: 1 + 0.358 l + 1.425 l^2 - 1.578 l^3 + 2.156 l^4
def bowie_one_crack(s):
    l = 1 - s
    return 0.707 - 0.18 * l + 6.55 * l**2 - 10.54 * l**3 + 6.85 * l**4


def bowie_two_cracks(s):
    l = 1 - s
    return 1 + 0.358 * l + 1.425 * l**2 - 1.578 * l**3 + 2.156 * l**4


# Two symmetric cracks at a central hole of radius R in a plate of half-width
# b, x = a/b: Bowie's two-crack factor times Newman and Raju's finite-width
# correction (same report as above) for n = 2 through cracks,
#   f_w = sqrt(sec(pi R / (2 b)) sec(pi (R + a) / (2 b))),
# which gives the hole alone the net-section concentration of a finite plate
# and the cracked section the secant correction of a centre crack of
# half-length R + a. The width the analysis is given is read as b: a hole of
# R = 0.5 W only fits a plate whose half-width is W. The table stops where the
# crack tip reaches 0.9 b; the correction loses accuracy beyond.
def hole_two_cracks_finite(x, radius_ratio):
    s = x / (x + radius_ratio)
    correction = math.sqrt(1 / (math.cos(math.pi * radius_ratio / 2) * math.cos(math.pi * (radius_ratio + x) / 2)))
    return bowie_two_cracks(s) * correction


# Penny-shaped (central) crack of radius a in a round bar under bending and
# under torsion. No finite-bar solution for these loads is known to us; the
# tables hold the infinite-body solutions for a penny crack under a stress that
# grows linearly from its centre (Tada, Paris, Irwin, as above; I. N. Sneddon
# for torsion):
#   bending, mode I at the crack-front point farthest from the neutral axis:
#     K = 4 / (3 pi) * sigma(a) sqrt(pi a)
#   torsion, mode III all round the front:
#     K = 4 / (3 pi) * tau(a) sqrt(pi a)
# where sigma(a) = x * the surface bending stress and tau(a) = x * the surface
# shear stress, x = a/W read as crack radius over bar radius, as the
# closed-form penny crack in tension of the analysis reads it. So both give
# Y = 4 x / (3 pi). Neglecting the bar's surface makes Y low for deep cracks
# (the tension solution is 8 % above its infinite-body value at x = 0.5), so the
# tables stop at x = 0.5.
def penny_crack_linear_stress(x):
    return 4 * x / (3 * math.pi)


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


def steps(first, last, count):
    return [first + (last - first) * k / (count - 1) for k in range(count)]


def table(function, xs):
    points = [(x, function(x)) for x in xs]
    assert len(points) <= 51, "the engine reads at most 51 points"
    assert all(a[0] < b[0] for a, b in zip(points, points[1:])), "x must ascend"
    return points


def check_fits():
    """The fits must reproduce Bowie's tabulated values (a/R = 0, 1 and the
    long-crack limits) and the known limits of the other solutions."""
    for s, one, two in ((0.0, 3.39, 3.39), (0.5, 1.37, 1.45), (1.0, 0.707, 1.0)):
        assert abs(bowie_one_crack(s) - one) < 0.015 * one, (s, bowie_one_crack(s))
        assert abs(bowie_two_cracks(s) - two) < 0.025 * two, (s, bowie_two_cracks(s))
    assert abs(edge_crack_tension(1e-9) - 1.122) < 1e-6
    assert abs(edge_crack_bending(1e-9) - 1.122) < 1e-6
    # A shallow semicircular crack: 1.04 / sqrt(2.464), the 0.66 of a shallow crack.
    assert abs(surface_crack_tension(0, 1.0) - 0.6625) < 1e-3


def main():
    check_fits()
    # Shallow toe cracks need the steep weld-toe factor resolved near a = 0.
    toe_depths = steps(0.005, 0.1, 20) + steps(0.125, 0.8, 28)
    # 8, 9: centre (penny-shaped) crack in a rod, bending and torsion: the
    # infinite-body penny crack under a linearly growing stress, above.
    write_two_channel("CASE_8.FAB", "Penny crack, round bar, bending (infinite body)", "a/W", "Y",
                      table(penny_crack_linear_stress, steps(0, 0.5, 26)))
    write_two_channel("CASE_9.FAB", "Penny crack, round bar, torsion (infinite body, mode III)", "a/W", "Y",
                      table(penny_crack_linear_stress, steps(0, 0.5, 26)))
    # 13: one crack at an open hole in tension, x = a/(a + R): Bowie, infinite
    # plate (the width is not used); x = 1 is the long-crack limit 0.707.
    write_two_channel("CASE_13.FAB", "One crack at an open hole, tension (Bowie; Newman fit)", "a/(a+R)", "Y",
                      table(bowie_one_crack, steps(0, 1, 51)))
    # 14, 15: two cracks at a centre hole, R = 0.5 W and 0.25 W, tension:
    # Bowie with the finite-width correction, up to a crack tip at 0.9 W.
    write_two_channel("CASE_14.FAB", "Two cracks at a centre hole R = 0.5 b, tension (Bowie, Newman-Raju)", "a/W",
                      "Y", table(lambda x: hole_two_cracks_finite(x, 0.5), steps(0, 0.4, 41)))
    write_two_channel("CASE_15.FAB", "Two cracks at a centre hole R = 0.25 b, tension (Bowie, Newman-Raju)", "a/W",
                      "Y", table(lambda x: hole_two_cracks_finite(x, 0.25), steps(0, 0.65, 51)))
    # 22: toe crack of a double-sided butt weld in bending: the edge crack in a
    # strip in bending; the engine multiplies it by its own toe factor below
    # a/W = 0.1.
    write_two_channel("CASE_22.FAB", "Edge crack in pure bending (Tada, Paris, Irwin)", "a/W", "Y",
                      table(edge_crack_bending, steps(0, 0.9, 46)))
    # 23: semicircular (a/c = 1) surface crack in an unwelded plate, tension,
    # deepest point, x = a/t, up to the 0.8 limit of the equation.
    write_two_channel("CASE_23.FAB", "Semicircular surface crack, tension (Newman, Raju 1981)",
                      "a/t", "Y", table(lambda x: surface_crack_tension(x, 1.0), steps(0, 0.8, 41)))
    # 25, 26: surface crack at the toe of a double fillet weld in tension,
    # x = a/t: the unwelded surface crack times the membrane toe factor.
    # Which aspect ratio "1" and "2" stand for is not published with the
    # geometry list; 25 takes a semicircular crack (as 23), 26 a crack twice
    # as long as deep (a/c = 0.5), the shape shallow toe cracks tend to take.
    write_two_channel("CASE_25.FAB", "Semicircular toe crack, fillet weld, tension (Newman-Raju, BS 7910 Mk)",
                      "a/t", "Y",
                      table(lambda x: toe_factor_membrane(x) * surface_crack_tension(x, 1.0), toe_depths))
    write_two_channel("CASE_26.FAB", "Toe crack a/c = 0.5, fillet weld, tension (Newman-Raju, BS 7910 Mk)",
                      "a/t", "Y",
                      table(lambda x: toe_factor_membrane(x) * surface_crack_tension(x, 0.5), toe_depths))
    # 27: toe crack of a double fillet weld in bending, x = a/W up to 0.1
    # (the engine uses the plain strip beyond): the edge crack in bending
    # times the bending toe factor.
    write_two_channel("CASE_27.FAB", "Toe crack, fillet weld, bending (Tada, Paris, Irwin; BS 7910 Mk)", "a/W",
                      "Y", table(lambda x: toe_factor_bending(x) * edge_crack_bending(x), steps(0.005, 0.1, 20)))
    # 30, 31: root crack of a one-sided lap weld in tension and in bending. No
    # published solution for this root crack is known to us; the tables hold
    # the closest well-known case, a single edge crack in a strip of the weld's
    # throat width W (x = a/W), in tension and in bending. They leave out the
    # secondary bending that the lap's eccentricity adds in tension.
    write_two_channel("CASE_30.FAB", "Root crack, one-sided lap weld, tension (edge crack, Tada, Paris, Irwin)",
                      "a/W", "Y", table(edge_crack_tension, steps(0, 0.9, 46)))
    write_two_channel("CASE_31.FAB", "Root crack, one-sided lap weld, bending (edge crack, Tada, Paris, Irwin)",
                      "a/W", "Y", table(edge_crack_bending, steps(0, 0.9, 46)))
    write_two_channel("neuber_kf3.nch", "Neuber notch curve, Kf 3, E 200000 K' 1200 n' 0.2",
                      "nominal strain", "notch strain", neuber_curve(3.0, 200000.0, 1200.0, 0.2))


main()
