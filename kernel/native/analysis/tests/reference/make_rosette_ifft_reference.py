#!/usr/bin/python3
# Makes rosette_reference.inc and inverse_fft_reference.inc, the reference
# values of the rosette and inverse FFT tests. Run once with Debian's
# python3-numpy and python3-scipy; the output is committed.
#
# Rosette: the strain state of each reading is found by solving the three
# gauge equations eps(theta) = n.E.n with numpy.linalg.solve (no rosette
# formula), principal values and directions by numpy.linalg.eigh of the strain
# and stress tensors, stresses by the plane-stress stiffness matrix, von Mises
# from the principal stresses, rotated components as n.T.n and m.T.n.
#
# Inverse FFT: records x, their lines as the FFT analysis writes them
# (scipy.fft.rfft(x) / (n/2)), and the record scipy.fft.irfft gives back.
import numpy as np
from scipy import fft

rng = np.random.default_rng(20261213)
ANGLES = [-30.0, 0.0, 22.5, 45.0, 90.0, 135.0]
GAUGES = {"Rectangular": [0.0, 45.0, 90.0], "Delta": [0.0, 60.0, 120.0]}


def unit(theta):
    t = np.radians(theta)
    return np.array([np.cos(t), np.sin(t)]), np.array([-np.sin(t), np.cos(t)])


def strain_tensor(kind, a, b, c):
    if kind == "None":
        exx, eyy, gxy = a, b, c
    else:
        rows = []
        for theta in GAUGES[kind]:
            n, _ = unit(theta)
            # n.E.n = exx n0^2 + eyy n1^2 + gxy n0 n1
            rows.append([n[0] ** 2, n[1] ** 2, n[0] * n[1]])
        exx, eyy, gxy = np.linalg.solve(np.array(rows), np.array([a, b, c]))
    return np.array([[exx, gxy / 2], [gxy / 2, eyy]])


def principal(t):
    values, vectors = np.linalg.eigh(t)
    v = vectors[:, 1]
    angle = np.degrees(np.arctan2(v[1], v[0]))
    # A direction, not a vector: into (-90, 90].
    while angle <= -90:
        angle += 180
    while angle > 90:
        angle -= 180
    return values[1], values[0], angle


def text(v):
    return repr(float(v))


cases = []
for kind, modulus, poisson, scale, units in [
    ("Rectangular", 200000.0, 0.3, 1e-6, "ue"),
    ("Delta", 29000.0, 0.29, 1e-6, "uE"),
    ("None", 70000.0, 0.33, 1.0, "mm/mm"),
]:
    for _ in range(4):
        strains = rng.uniform(-1500, 1500, 3) * (1 if scale != 1 else 1e-6)
        a, b, c = strains
        e = strain_tensor(kind, a, b, c)
        exx, eyy, gxy = e[0, 0], e[1, 1], 2 * e[0, 1]
        e1, e2, etheta = principal(e)
        stiff = modulus / (1 - poisson**2) * np.array(
            [[1, poisson, 0], [poisson, 1, 0], [0, 0, (1 - poisson) / 2]])
        sxx, syy, txy = stiff @ (np.array([exx, eyy, gxy]) * scale)
        s = np.array([[sxx, txy], [txy, syy]])
        s1, s2, stheta = principal(s)
        seq = np.sqrt(0.5 * ((s1 - s2) ** 2 + s1**2 + s2**2))
        ezz = -poisson / (1 - poisson) * (exx + eyy)
        rotations = []
        for theta in ANGLES:
            n, m = unit(theta)
            rotations.append([n @ e @ n, 2 * (m @ e @ n), n @ s @ n, m @ s @ n])
        cases.append((kind, modulus, poisson, units, (a, b, c),
                      [exx, eyy, gxy, e1, e2, etheta, seq, sxx, syy, txy, ezz, s1, s2, stheta],
                      rotations))

with open("rosette_reference.inc", "w") as out:
    out.write("// Made by make_rosette_ifft_reference.py; do not edit.\n")
    out.write("// Angles of the rotated components, degrees.\n")
    out.write("const double kRosetteAngles[] = {" + ", ".join(text(a) for a in ANGLES) + "};\n")
    out.write("// type, modulus, Poisson's ratio, strain units, gauges a b c; then Exx Eyy Gxy E1\n")
    out.write("// E2 E-THETA Seq Sxx Syy Txy Ezz S1 S2 S-THETA; then per angle Etheta Gtheta\n")
    out.write("// Stheta Ttheta.\n")
    out.write("const RosetteReference kRosetteReference[] = {\n")
    for kind, modulus, poisson, units, gauges, values, rotations in cases:
        out.write(f"    {{RosetteType::{kind}, {text(modulus)}, {text(poisson)}, \"{units}\",\n")
        out.write("     {" + ", ".join(text(g) for g in gauges) + "},\n")
        out.write("     {" + ", ".join(text(v) for v in values) + "},\n")
        out.write("     {" + ", ".join("{" + ", ".join(text(v) for v in r) + "}" for r in rotations) + "}},\n")
    out.write("};\n")

with open("inverse_fft_reference.inc", "w") as out:
    out.write("// Made by make_rosette_ifft_reference.py; do not edit.\n")
    out.write("// Records, their lines as the FFT analysis writes them, and scipy.fft.irfft\n")
    out.write("// of the lines times n/2.\n")
    for n in (2, 16, 250, 1024):
        x = rng.normal(0.0, 3.0, n) + 0.5
        lines = fft.rfft(x) / (n // 2)
        back = fft.irfft(lines * (n // 2), n)
        out.write(f"const double kRecord{n}[] = {{" + ", ".join(text(v) for v in x) + "};\n")
        out.write(f"const double kLines{n}[] = {{" +
                  ", ".join(text(v.real) + ", " + text(v.imag) for v in lines) + "};\n")
        out.write(f"const double kIrfft{n}[] = {{" + ", ".join(text(v) for v in back) + "};\n")
    out.write("struct InverseFftCase {\n    std::size_t n;\n    const double *record, *lines, *irfft;\n};\n")
    out.write("const InverseFftCase kInverseFftCases[] = {\n")
    for n in (2, 16, 250, 1024):
        out.write(f"    {{{n}, kRecord{n}, kLines{n}, kIrfft{n}}},\n")
    out.write("};\n")
