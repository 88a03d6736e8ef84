#!/usr/bin/python3
"""Writes the text files of the tests as other tools write them: pandas
exports with a decimal comma (German and French settings), with a UTF-8
byte-order mark (a spreadsheet's "CSV UTF-8"), with missing values as empty
fields or NaN, and values written as ".5" (the Str() of a VB-family script).
Each file NAME has NAME.values beside it: the values it holds, one line per
point, written by Python with 17 significant digits and a point. Run once; the
files are committed beside this script."""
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
    with open(os.path.join(HERE, name + ".values"), "w", newline="\n") as f:
        for row in df.itertuples(index=False):
            f.write(" ".join(repr(float(v)) for v in row) + "\n")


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
    # (a one-column export of a German spreadsheet: its ";" never shows)
    export("decimal_comma_one.txt", df[["a"]], sep=";", decimal=",")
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


if __name__ == "__main__":
    main()
