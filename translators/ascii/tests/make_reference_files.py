#!/usr/bin/python3
"""Writes the text files of the tests as other tools write them: pandas
exports with a decimal comma (German and French settings), with a UTF-8
byte-order mark (a spreadsheet's "CSV UTF-8"), with missing values as empty
fields or NaN, and values written as ".5" (the Str() of a VB-family script).
Each file NAME has NAME.values beside it: the values it holds, one line per
point, written by Python with 17 significant digits and a point. Run once; the
files are committed beside this script.

The corpus that follows them: files as pandas and numpy write them (with and
without index and header, whole numbers and decimals, comma, tab and blank
separators, decimal commas, whole-number first rows; padded comma files as printf and
numpy.savetxt write them with width formats; UTF-16 text with its byte-order
mark), whose values are those pandas.read_csv or numpy.loadtxt reads back from
the file written; a time column in points beside values with decimal commas;
German exports with thousands marks, which the program refuses or reads up to
their first such number; and semicolon files, which the program refuses (they
have no values file)."""
import math
import os

import numpy as np
import pandas as pd

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")


def frame(rows=200):
    i = np.arange(rows)
    return pd.DataFrame({
        "t": 0.01 * (i + 1),
        "a": -80.1931 + 0.37 * np.sin(i / 7.0),
        "b": -0.540131 * np.cos(i / 11.0),
    }).round(6)


def values(name, df):
    rows = df.itertuples(index=False) if isinstance(df, pd.DataFrame) else df
    with open(os.path.join(HERE, name + ".values"), "w", newline="\n") as f:
        for row in rows:
            f.write(" ".join(repr(float(v)) for v in row) + "\n")


def read_back(name, **options):
    """The values of a written file as pandas.read_csv reads them."""
    return pd.read_csv(os.path.join(HERE, name), float_precision="round_trip",
                       **options).to_numpy(dtype=float)


def export(name, df, **options):
    df.to_csv(os.path.join(HERE, name), header=False, index=False, **options)
    values(name, df)


def vb_str(x):
    # Str() of the VB family: a blank for the sign, no 0 before the point.
    if x == 0:
        return " 0"
    text = repr(float(x))
    if text.endswith(".0"):
        text = text[:-2]
    sign = "-" if text.startswith("-") else " "
    text = text.lstrip("-")
    if text.startswith("0."):
        text = text[1:]
    return sign + text


def main():
    os.makedirs(HERE, exist_ok=True)
    df = frame()
    # German/French spreadsheet settings: tab or blank between the fields,
    # a comma for the decimal mark; and a single column of such values.
    export("decimal_comma_tab.txt", df, sep="\t", decimal=",")
    export("decimal_comma_blank.txt", df, sep=" ", decimal=",")
    # A one-column export of a German spreadsheet (its ";" never shows): with
    # nothing but a comma in its lines, the comma separates two whole numbers.
    df[["a"]].to_csv(os.path.join(HERE, "decimal_comma_one.txt"), header=False, index=False,
                     sep=";", decimal=",")
    values("decimal_comma_one.txt", read_back("decimal_comma_one.txt", header=None))
    # The same from a spreadsheet's "Unicode text" with a byte-order mark.
    export("decimal_comma_bom.txt", df, sep="\t", decimal=",", encoding="utf-8-sig")
    # "CSV UTF-8": a byte-order mark before the first (data) line.
    export("bom.csv", df, encoding="utf-8-sig")
    # A VB-family script's Print # of Str() values: ".5" for 0.5.
    half = pd.DataFrame({"x": [0.5 * (k + 1) for k in range(200)],
                         "y": [-0.25 * k for k in range(200)]})
    with open(os.path.join(HERE, "leading_point.txt"), "w", newline="\r\n") as f:
        for x, y in half.itertuples(index=False):
            f.write(vb_str(x) + " " + vb_str(y) + "\n")
    values("leading_point.txt", half)
    # Missing values: pandas writes them as empty fields, or as na_rep.
    gap = df.copy()
    gap.loc[50, "a"] = math.nan
    gap.to_csv(os.path.join(HERE, "missing_empty.csv"), header=False, index=False)
    gap.to_csv(os.path.join(HERE, "missing_nan.txt"), header=False, index=False, sep="\t",
               na_rep="NaN")
    values("missing_empty.csv", df.iloc[:50])
    values("missing_nan.txt", df.iloc[:50])
    inf = df.copy()
    inf.loc[120, "b"] = math.inf
    inf.to_csv(os.path.join(HERE, "infinite.txt"), header=False, index=False, sep="\t")
    values("infinite.txt", df.iloc[:120])
    # A comment line in the middle of the data, as a logger writes at a restart.
    path = os.path.join(HERE, "comment.txt")
    df.iloc[:80].to_csv(path, header=False, index=False, sep="\t")
    with open(path, "a", newline="\n") as f:
        f.write("# logger restarted\n")
    df.iloc[80:].to_csv(path, header=False, index=False, sep="\t", mode="a")
    values("comment.txt", df.iloc[:80])
    corpus()


def german(x):
    """x as a German spreadsheet writes it with thousands marks: 4.709,15."""
    return "{:,.2f}".format(x).replace(",", " ").replace(".", ",").replace(" ", ".")


def counts(rows=200):
    """Whole numbers as a logger's converter gives them."""
    i = np.arange(rows)
    return pd.DataFrame({"sample": i, "adc": (3323 + 977 * np.sin(i / 5.0)).astype(int)})


def at_rest(rows=200, still=30):
    """A rig at rest for its first rows (whole numbers), then moving."""
    i = np.arange(rows)
    moving = i >= still
    return pd.DataFrame({
        "t": np.where(moving, 0.01 * i, np.floor(0.01 * i)),
        "force": np.where(moving, (12.5 * np.sin(i / 9.0)).round(4), 0.0),
        "travel": np.where(moving, (-0.731 * np.cos(i / 13.0)).round(5), 1.0),
    })


def corpus():
    df = frame()
    whole = counts()
    rest = at_rest()
    # pandas' comma files: header and index as each call writes them.
    cases = [
        ("pandas_int_header.csv", whole, dict(index=False), dict()),
        ("pandas_int_index.csv", whole, dict(), dict()),
        ("pandas_int_bare.csv", whole, dict(index=False, header=False), dict(header=None)),
        ("pandas_float_index.csv", df, dict(), dict()),
        ("pandas_whole_first.csv", rest, dict(index=False, float_format="%g"), dict()),
        # Tabs and blanks between whole numbers, decimals and decimal commas.
        ("pandas_int_tab.txt", whole, dict(index=False, sep="\t"), dict(sep="\t")),
        ("pandas_int_blank.txt", whole, dict(index=False, header=False, sep=" "),
         dict(header=None, sep=" ")),
        ("pandas_rest_tab_comma.txt", rest, dict(index=False, sep="\t", decimal=",",
                                                  float_format="%g"),
         dict(sep="\t", decimal=",")),
        ("pandas_rest_blank_comma.txt", rest, dict(index=False, header=False, sep=" ",
                                                    decimal=",", float_format="%g"),
         dict(header=None, sep=" ", decimal=",")),
        ("pandas_float_index_tab_comma.txt", df, dict(sep="\t", decimal=","),
         dict(sep="\t", decimal=",")),
    ]
    for name, data, write, read in cases:
        data.to_csv(os.path.join(HERE, name), **write)
        values(name, read_back(name, **read))
    # Series.to_csv: the index and the values, under a header.
    for name, series in [("pandas_series_int.csv", whole["adc"].rename(None)),
                         ("pandas_series_float.csv", df["a"].rename("adc"))]:
        series.to_csv(os.path.join(HERE, name))
        values(name, read_back(name))
    # numpy.savetxt: blanks and full precision by default, or commas.
    grid = df.to_numpy()
    for name, options in [("numpy_savetxt.txt", dict()),
                          ("numpy_savetxt_comma.csv", dict(delimiter=",", fmt="%.6f")),
                          ("numpy_savetxt_int.csv", dict(delimiter=",", fmt="%d"))]:
        data = whole.to_numpy() if name.endswith("_int.csv") else grid
        np.savetxt(os.path.join(HERE, name), data, **options)
        values(name, np.loadtxt(os.path.join(HERE, name), delimiter=options.get("delimiter")))
    # Padded comma files: blanks after the commas of some lines, none in
    # others (printf's "%8.3f,%8.3f", savetxt's "%4d" with a wider last row,
    # a hand-made comma-space file with one line that lacks the blank).
    padded = [(1.5, 2.25), (1234.5, 5678.25)] + [(0.125 * k, -3.5 * k) for k in range(2, 200)]
    with open(os.path.join(HERE, "printf_padded_comma.csv"), "w", newline="\n") as f:
        for x, y in padded:
            f.write("%8.3f,%8.3f\n" % (x, y))
    wide = np.array([[k, 3 * k] for k in range(199)] + [[1000, 2000]])
    with open(os.path.join(HERE, "numpy_savetxt_width_int.csv"), "w") as f:
        np.savetxt(f, wide, fmt="%4d", delimiter=",")
    with open(os.path.join(HERE, "comma_blank_uneven.csv"), "w", newline="\n") as f:
        for k in range(200):
            f.write("%d,%d\n" % (k, k + 1) if k == 2 else "%d, %d\n" % (k, k + 1))
    for name in ["printf_padded_comma.csv", "numpy_savetxt_width_int.csv",
                 "comma_blank_uneven.csv"]:
        values(name, np.loadtxt(os.path.join(HERE, name), delimiter=","))
    # UTF-16 text with its byte-order mark (Python's "utf-16", a spreadsheet's
    # or PowerShell's "Unicode text"), little- and big-endian, with a header,
    # without one, and with decimals and tabs.
    for name, data, write, read in [
            ("utf16_header.csv", whole, dict(index=False, encoding="utf-16"),
             dict(encoding="utf-16")),
            ("utf16_bare.csv", whole, dict(index=False, header=False, encoding="utf-16"),
             dict(header=None, encoding="utf-16")),
            ("utf16_decimals.txt", df, dict(index=False, sep="\t", encoding="utf-16"),
             dict(sep="\t", encoding="utf-16")),
    ]:
        data.to_csv(os.path.join(HERE, name), **write)
        values(name, read_back(name, **read))
    # Big-endian: the same text as utf16_decimals.txt, with the other mark.
    with open(os.path.join(HERE, "utf16_decimals.txt"), "rb") as f:
        text = f.read().decode("utf-16")
    with open(os.path.join(HERE, "utf16_big_endian.txt"), "wb") as f:
        f.write(b"\xfe\xff" + text.encode("utf-16-be"))
    values("utf16_big_endian.txt", read_back("utf16_big_endian.txt", sep="\t", encoding="utf-16"))
    # German exports with thousands marks ("4.709,15"): no reading takes such
    # a number whole. Marked from the second line: refused, with no values;
    # from line 31 on: the data end there, and the values are those before.
    for name, still in [("decimal_comma_thousands.txt", 1),
                        ("decimal_comma_thousands_late.txt", 30)]:
        loads = [834.88 if k == 0 else 125.5 + 0.25 * k if k < still else 4709.15 + 3 * (k - still)
                 for k in range(200)]
        rows = [(german(x), str(k)) for k, x in enumerate(loads)]
        with open(os.path.join(HERE, name), "w", newline="\r\n") as f:
            for row in rows:
                f.write("\t".join(row) + "\n")
        if still > 1:
            values(name, [(float(x.replace(".", "").replace(",", ".")), float(k))
                          for x, k in rows[:still]])
    # A time column written with points beside values with decimal commas,
    # as a logger's time stamps and a German spreadsheet's columns pasted
    # together: each field is one number.
    mixed = [(0.001 * (k + 1), -80.1931 + 0.37 * math.sin(k / 7.0), 1.5 * k) for k in range(200)]
    with open(os.path.join(HERE, "time_points_values_decimal_comma.txt"), "w",
              newline="\n") as f:
        for t, a, b in mixed:
            f.write("%.3f\t%s\t%s\n" % (t, ("%.4f" % a).replace(".", ","),
                                         ("%g" % b).replace(".", ",")))
    values("time_points_values_decimal_comma.txt",
           [(float("%.3f" % t), float("%.4f" % a), float("%g" % b)) for t, a, b in mixed])
    # Semicolon files: refused, with no values.
    df.to_csv(os.path.join(HERE, "semicolon_decimal_comma.csv"), index=False, sep=";",
              decimal=",")
    whole.to_csv(os.path.join(HERE, "semicolon_point.csv"), index=False, header=False, sep=";")


if __name__ == "__main__":
    main()
