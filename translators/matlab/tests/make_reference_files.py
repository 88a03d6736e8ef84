#!/usr/bin/python3
"""Writes the MAT reference files of the tests with scipy.io.savemat in the
Level-4 format, an independent writer. Run once; the files are committed
beside this script. The value formulas are repeated in the tests."""
import os

import numpy as np
from scipy.io import savemat

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")


def column_matrix(rows, columns):
    # Element (r, c) is 1000 * c + r / 4.
    r = np.arange(rows).reshape(rows, 1)
    c = np.arange(columns).reshape(1, columns)
    return 1000.0 * c + r / 4.0


def save(name, matrices):
    savemat(os.path.join(HERE, name), matrices, format="4")


def main():
    os.makedirs(HERE, exist_ok=True)
    load = np.arange(500) * 0.5 - 100.0
    save("mixed.mat", {"Load": load.reshape(1, 500), "M": column_matrix(500, 3),
                       "Sq": column_matrix(4, 4), "Empty": np.zeros((0, 0)),
                       "Load_Row1": column_matrix(1, 10)})
    save("rows.mat", {"M": column_matrix(3, 500)})
    save("complex.mat", {"Z": np.array([[1 + 2j, 3 - 1j]])})
    save("single.mat", {"S": np.ones((2, 2), dtype=np.float32)})
    # What our writer must give for the channels "Strain gauge #1" (values
    # i / 8 - 3) and an unnamed second channel (values -i).
    save("written.mat", {"Strain_gauge__1": (np.arange(300) / 8.0 - 3.0).reshape(1, 300),
                         "NoName1": (-np.arange(40, dtype=float)).reshape(1, 40)})


if __name__ == "__main__":
    main()
