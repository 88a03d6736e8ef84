#!/usr/bin/python3
# The reference of statistics_bench: numpy's mean and std and SciPy's skew and
# kurtosis of each channel of a raw float32 file (channels one after another),
# on the data loaded in memory as doubles. Prints the seconds the statistics
# took (loading excluded) and the means, for the benchmark to compare.
import sys
import time

import numpy as np
from scipy import stats

path, channels, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
total = 0.0
means = []
for c in range(channels):
    x = np.fromfile(path, dtype=np.float32, count=samples, offset=4 * samples * c).astype(np.float64)
    start = time.perf_counter()
    mean = np.mean(x)
    std = np.std(x)
    skew = stats.skew(x)
    kurtosis = stats.kurtosis(x, fisher=False)
    total += time.perf_counter() - start
    means.append(mean)
    del x
print(total, " ".join(repr(float(m)) for m in means))
