#!/usr/bin/python3
# Makes statistics_reference.txt, the reference values of the statistics
# tests: each signal's float32 samples, then numpy's and SciPy's statistics of
# them (population variance, biased skewness, Pearson kurtosis). Run once with
# Debian's python3-numpy and python3-scipy; the output is committed.
import numpy as np
from scipy import stats

rng = np.random.default_rng(20261212)
signals = {
    # A small ripple on a large offset: naive power sums lose it.
    "offset_gauss": 1.0e4 + rng.normal(0.0, 0.5, 4099),
    # Strongly skewed, long enough to span several blocks of the reduction.
    "exponential": rng.exponential(3.0, 9001) - 2.0,
    "sine_with_spike": np.concatenate([np.sin(np.arange(1000) * 0.05), [40.0], np.zeros(3)]),
    "single": np.array([7.25]),
}

with open("statistics_reference.txt", "w") as out:
    for name, values in signals.items():
        x = values.astype(np.float32).astype(np.float64)
        out.write(f"signal {name} {len(x)}\n")
        # Shortest texts that read back as the same float32.
        out.write(" ".join(np.format_float_scientific(np.float32(v), unique=True) for v in x) + "\n")
        checks = {
            "mean": np.mean(x),
            "std": np.std(x),
            "variance": np.var(x),
            "rms": np.sqrt(np.mean(x * x)),
            "skewness": stats.skew(x) if np.std(x) > 0 else 0.0,
            "kurtosis": stats.kurtosis(x, fisher=False) if np.std(x) > 0 else 0.0,
            "min": np.min(x),
            "max": np.max(x),
            "argmin": np.argmin(x),
            "argmax": np.argmax(x),
        }
        out.write(" ".join(f"{k}={float(v)!r}" for k, v in checks.items()) + "\n")
