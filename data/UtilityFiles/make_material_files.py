#!/usr/bin/python3
"""Writes the material database and the weld classes the program ships in the
installation's UtilityFiles folder. Run once by hand after changing it; the
files are committed beside it.

  /usr/bin/python3 make_material_files.py

MaterialDatabase.txt: the materials list of the Material Property Editor and
of the script class MaterialsList. Tab-separated UTF-8 text, CR LF line ends;
lines starting with "#" are comments; the first other line names the columns
(the kernel's property names of a material, and "Group" and "Source"); an
empty cell is a constant the database does not give. Units: MPa, m/cycle and
MPa*sqrt(m).

Every row says where its numbers come from in its "Source" cell:
- Static strengths (SU, SY): the tables named in the row (ASTM minimum
  strengths of hot-rolled and cold-drawn carbon steels as tabulated in
  Shigley's Mechanical Engineering Design, Table A-20; EN 10025-2 minimum
  strengths of structural steels for thicknesses up to 16 mm; typical
  strengths of wrought aluminium alloys from the Aluminum Association's
  Aluminum Standards and Data).
- Elastic constants (E, G, NU): Shigley's Table A-5 for carbon steel
  (207 GPa, 79.3 GPa, 0.292) and for aluminium alloys (71.7 GPa, 26.9 GPa,
  0.333).
- Strain-life and cyclic constants (SFP, B, EFP, C, KP, NP): estimated from
  SU and E by the Uniform Material Law of Baeumel and Seeger (Materials Data
  for Cyclic Loading, Supplement 1, Elsevier 1990), one set of rules for
  unalloyed and low-alloy steels and one for aluminium and titanium alloys.
  They are estimates, not measurements: a material with measured constants
  should be entered from its own test report.
- Shear constants (TFP, B0, GFP, C0) from the tensile ones by the von Mises
  equivalence (TFP = SFP / sqrt 3, GFP = sqrt 3 * EFP, same exponents).
- Stress-life line (SLI, SLS): the elastic part of the strain-life curve on
  cycles, SLI = SFP * 2^B (stress amplitude at one cycle), SLS = B.
- Paris-law constants of the carbon and structural steels (all
  ferritic-pearlitic): Barsom and Rolfe, Fracture and Fatigue Control in
  Structures, da/dN = 6.9e-12 dK^3.0 (m/cycle, MPa*sqrt(m)), threshold
  5.5 ksi*sqrt(in) = 6.04 MPa*sqrt(m) for R <= 0.1. The aluminium alloys
  give no crack-growth constants.
- Critical stress intensity (CSI) of those steels: 100 MPa*sqrt(m), an
  assumed value, not a measurement. These steels are tough above their
  ductile-brittle transition (plane-strain K_IC cannot even be measured on
  ordinary section sizes), so a crack-growth run with it stops the crack
  where K reaches 100 MPa*sqrt(m), which is on the safe side for them at room
  temperature. Near or below the transition, or for a real assessment, enter
  the material's own fracture toughness under Details.

<class>.WLD (WeldClass_B.WLD ... WeldClass_W.WLD): the weld classes of the
S-N curves of BS 7608:1993, Table 8, which are those of BS 5400-10:1980,
Table 8: N * S^m = C0 on the mean curve, with S the stress range in MPa and
sd the standard deviation of log10 N. Each file is a Kelo object file of class
"KELO::Analysis::WeldClass" with the weld-life analysis' parameters:
BS5400Constant = C0^(1/m) (the stress range of the mean curve at one cycle),
BS5400Slope = m, BS5400Delta = 10^(-sd), so that the engine's design curve
d standard deviations below the mean, K_d = BS5400Delta^d * BS5400Constant^m,
is the standard's C0 / 10^(d * sd). The classes are for welded steel: each
file also carries E and SU of the parent steel, taken as S355JR of the
database (E 207000 MPa, SU 470 MPa; BS 5400-10 covers bridge steels up to
grade 50, today's S355). For a weld in another steel, change SU under Details.

<material>.MAT and <material>.SLF (AISI_1045_HR, S235JR, S355JR, Al_6061-T6): four
rows of the database as the material files the strain-life and crack-growth
dialogs (*.MAT, class "KELO::Analysis::Material") and the stress-life dialog
(*.SLF, class "KELO::Analysis::SLFMaterial") load; the Material Property
Editor exports any other row. The aluminium alloy has no crack-growth
constants, as in the database.

Component_SuspensionArm.LLF: a load-life component (class
"KELO::Analysis::LLFComponent") for the example recording, whose four strain
gauges record microstrain: its "load" is the nominal strain at a gauge in
microstrain on an arm of S355JR, and its load-life line is that steel's
elastic strain-life line, LLI = SLI / E * 1e6 (microstrain amplitude at one
cycle), LLS = SLS. It shows how a load-life analysis runs; a real
component's curve comes from its own load tests.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

COLUMNS = ["MaterialName", "Group", "E", "G", "NU", "SU", "SY", "SFP", "B", "EFP", "C", "KP",
           "NP", "TFP", "B0", "GFP", "C0", "SLI", "SLS", "CGI", "CGE", "TSI", "CSI", "RRATIO",
           "Source"]

STEEL = {"E": 207000.0, "G": 79300.0, "NU": 0.292}
ALUMINIUM = {"E": 71700.0, "G": 26900.0, "NU": 0.333}

SHIGLEY_A20 = "Su, Sy: ASTM minimum, Shigley Table A-20"
EN10025 = "Su, Sy: EN 10025-2 minimum (t <= 16 mm)"
AA_TYPICAL = "Su, Sy: Aluminum Association typical"
UML = "fatigue constants: Uniform Material Law estimate"
BARSOM = "da/dN: Barsom and Rolfe, ferritic-pearlitic steels"
KIC_ASSUMED = "K critical: assumed 100 (see make_material_files.py)"
# MPa*sqrt(m); see the notes above.
STEEL_CSI = 100.0

# (name, group, Su, Sy, source of Su and Sy)
STEELS = [
    ("AISI 1006 HR", "Steel", 300, 170, SHIGLEY_A20),
    ("AISI 1006 CD", "Steel", 330, 280, SHIGLEY_A20),
    ("AISI 1010 HR", "Steel", 320, 180, SHIGLEY_A20),
    ("AISI 1010 CD", "Steel", 370, 300, SHIGLEY_A20),
    ("AISI 1015 HR", "Steel", 340, 190, SHIGLEY_A20),
    ("AISI 1015 CD", "Steel", 390, 320, SHIGLEY_A20),
    ("AISI 1018 HR", "Steel", 400, 220, SHIGLEY_A20),
    ("AISI 1018 CD", "Steel", 440, 370, SHIGLEY_A20),
    ("AISI 1020 HR", "Steel", 380, 210, SHIGLEY_A20),
    ("AISI 1020 CD", "Steel", 470, 390, SHIGLEY_A20),
    ("AISI 1030 HR", "Steel", 470, 260, SHIGLEY_A20),
    ("AISI 1030 CD", "Steel", 520, 440, SHIGLEY_A20),
    ("AISI 1035 HR", "Steel", 500, 270, SHIGLEY_A20),
    ("AISI 1035 CD", "Steel", 550, 460, SHIGLEY_A20),
    ("AISI 1040 HR", "Steel", 520, 290, SHIGLEY_A20),
    ("AISI 1040 CD", "Steel", 590, 490, SHIGLEY_A20),
    ("AISI 1045 HR", "Steel", 570, 310, SHIGLEY_A20),
    ("AISI 1045 CD", "Steel", 630, 530, SHIGLEY_A20),
    ("AISI 1050 HR", "Steel", 620, 340, SHIGLEY_A20),
    ("AISI 1050 CD", "Steel", 690, 580, SHIGLEY_A20),
    ("AISI 1060 HR", "Steel", 680, 370, SHIGLEY_A20),
    ("AISI 1080 HR", "Steel", 770, 420, SHIGLEY_A20),
    ("AISI 1095 HR", "Steel", 830, 460, SHIGLEY_A20),
    ("S235JR", "Structural steel", 360, 235, EN10025),
    ("S275JR", "Structural steel", 410, 275, EN10025),
    ("S355JR", "Structural steel", 470, 355, EN10025),
]

ALUMINIUMS = [
    ("Al 1100-H14", 124, 117),
    ("Al 2014-T6", 483, 414),
    ("Al 2024-T3", 483, 345),
    ("Al 2024-T4", 469, 324),
    ("Al 3003-H14", 152, 145),
    ("Al 5052-H32", 228, 193),
    ("Al 5083-H321", 317, 228),
    ("Al 6061-T4", 241, 145),
    ("Al 6061-T6", 310, 276),
    ("Al 6063-T6", 241, 214),
    ("Al 7075-T6", 572, 503),
]


def uniform_material_law(su, e, steel):
    """The strain-life and cyclic constants the Uniform Material Law gives."""
    if steel:
        psi = 1.0 if su / e <= 0.003 else 1.375 - 125.0 * su / e
        return {"SFP": 1.5 * su, "B": -0.087, "EFP": 0.59 * psi, "C": -0.58,
                "KP": 1.65 * su, "NP": 0.15}
    return {"SFP": 1.67 * su, "B": -0.095, "EFP": 0.35, "C": -0.69, "KP": 1.61 * su, "NP": 0.11}


def derived(row):
    row["TFP"] = row["SFP"] / math.sqrt(3)
    row["B0"] = row["B"]
    row["GFP"] = math.sqrt(3) * row["EFP"]
    row["C0"] = row["C"]
    row["SLI"] = row["SFP"] * 2 ** row["B"]
    row["SLS"] = row["B"]
    return row


def number(value):
    """Six significant digits, without trailing zeros."""
    return "%.6g" % value


def material_rows():
    rows = []
    for name, group, su, sy, static in STEELS:
        row = dict(STEEL, MaterialName=name, Group=group, SU=su, SY=sy,
                   CGI=6.9e-12, CGE=3.0, TSI=6.04, CSI=STEEL_CSI, RRATIO=0.0,
                   Source="; ".join([static, UML + " (steel)", BARSOM, KIC_ASSUMED]))
        row.update(uniform_material_law(su, STEEL["E"], True))
        rows.append(derived(row))
    for name, su, sy in ALUMINIUMS:
        row = dict(ALUMINIUM, MaterialName=name, Group="Aluminium", SU=su, SY=sy,
                   Source="; ".join([AA_TYPICAL, UML + " (aluminium)"]))
        row.update(uniform_material_law(su, ALUMINIUM["E"], False))
        rows.append(derived(row))
    return rows


def write_database():
    lines = ["# The material database of the Material Property Editor: made by",
             "# make_material_files.py, which says where every number comes from.",
             "\t".join(COLUMNS)]
    for row in material_rows():
        cells = []
        for key in COLUMNS:
            value = row.get(key)
            if value is None:
                cells.append("")
            elif isinstance(value, str):
                cells.append(value)
            else:
                cells.append(number(value))
        lines.append("\t".join(cells))
    with open(os.path.join(HERE, "MaterialDatabase.txt"), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


# BS 7608:1993 Table 8 (= BS 5400-10:1980 Table 8): class, m, C0, sd of log10 N.
WELD_CLASSES = [
    ("B", 4.0, 2.343e15, 0.1821),
    ("C", 3.5, 1.082e14, 0.2041),
    ("D", 3.0, 3.988e12, 0.2095),
    ("E", 3.0, 3.289e12, 0.2509),
    ("F", 3.0, 1.726e12, 0.2183),
    ("F2", 3.0, 1.231e12, 0.2279),
    ("G", 3.0, 0.566e12, 0.1793),
    ("W", 3.0, 0.368e12, 0.1846),
]


# The parent steel of the weld classes (a row of the database).
WELD_PARENT_STEEL = "S355JR"


def write_object_file(file_name, kelo_class, properties):
    """A Kelo object file of one object of kelo_class ("KELO::Analysis::...")."""
    properties = dict(properties, ObjectType=kelo_class.split("::")[-1])
    document = {"format": "Kelo object", "version": 1,
                "object": {"class": kelo_class, "properties": properties,
                           "attributes": {}, "dynamic": {}}}
    with open(os.path.join(HERE, file_name), "w", newline="") as out:
        out.write(json.dumps(document, indent=2, sort_keys=True) + "\n")


def database_row(name):
    return next(row for row in material_rows() if row["MaterialName"] == name)


def rounded(value):
    return float(number(value))


def write_weld_classes():
    parent = database_row(WELD_PARENT_STEEL)
    for name, m, c0, sd in WELD_CLASSES:
        write_object_file("WeldClass_%s.WLD" % name, "KELO::Analysis::WeldClass", {
            "WeldName": "BS 5400 Class " + name,
            "BS5400Constant": rounded(c0 ** (1 / m)),
            "BS5400Slope": m,
            "BS5400Delta": rounded(10 ** -sd),
            "E": parent["E"],
            "SU": float(parent["SU"]),
        })


# The rows shipped as material files: three steels, and an aluminium alloy
# without crack-growth constants.
MATERIAL_FILES = ["AISI 1045 HR", "S235JR", "S355JR", "Al 6061-T6"]
# What each kind of file holds of a row (the analyses' "MatPropList").
MAT_PROPERTIES = ["MaterialName", "E", "G", "NU", "SU", "SY", "SFP", "B", "EFP", "C", "KP", "NP",
                  "TFP", "B0", "GFP", "C0", "SLI", "SLS", "CGI", "CGE", "TSI", "CSI", "RRATIO"]
SLF_PROPERTIES = ["MaterialName", "E", "SU", "SY", "SLI", "SLS"]


def file_properties(row, names):
    """The row's values of names; a constant the row lacks stays out (not given)."""
    properties = {}
    for key in names:
        value = row.get(key)
        if value is not None:
            properties[key] = value if isinstance(value, str) else rounded(value)
    return properties


def write_material_files():
    for name in MATERIAL_FILES:
        row = database_row(name)
        stem = name.replace(" ", "_")
        write_object_file(stem + ".MAT", "KELO::Analysis::Material",
                          file_properties(row, MAT_PROPERTIES))
        slf = file_properties(row, SLF_PROPERTIES)
        slf.update(StressUnits="MPa", SLS2=0.0, FatLimitMode="Zero Slope")
        write_object_file(stem + ".SLF", "KELO::Analysis::SLFMaterial", slf)


def write_components():
    steel = database_row("S355JR")
    write_object_file("Component_SuspensionArm.LLF", "KELO::Analysis::LLFComponent", {
        "ComponentName": "Suspension arm S355JR",
        "LLI": rounded(steel["SLI"] / steel["E"] * 1e6),
        "LLS": steel["SLS"],
    })


if __name__ == "__main__":
    write_database()
    write_weld_classes()
    write_material_files()
    write_components()
