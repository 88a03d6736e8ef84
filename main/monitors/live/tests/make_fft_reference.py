#!/usr/bin/python3
"""Reference spectra for the live spectrum's tests, made once with numpy.

A signal of 768 samples goes into a live spectrum in blocks of 256 (its
default block size); each block completes a spectrum of the newest 512
samples, the first ones padded with the zeros a new spectrum starts from.
numpy's FFT of the same 512 samples gives the magnitudes the live spectrum
must match. Writes fft_reference.txt beside this script:

    samples <n>          then n lines, one sample each
    spectrum <k>         then 512 lines, the magnitudes of spectrum k
"""
import os

import numpy as np

N, BLOCK, TOTAL = 512, 256, 768

i = np.arange(TOTAL)
# Two tones (one on a bin, one between bins), an offset and a ramp, so that
# every bin holds something and leakage is in the result.
signal = (3.0 * np.cos(2 * np.pi * 37 * i / N) + 0.5 * np.sin(2 * np.pi * 101.3 * i / N)
          + 0.25 + 0.001 * i)

out = [f"samples {TOTAL}"]
out += [repr(float(v)) for v in signal]
history = np.zeros(N)
for k in range(TOTAL // BLOCK):
    block = signal[k * BLOCK:(k + 1) * BLOCK]
    history = np.concatenate([history[BLOCK:], block])
    out.append(f"spectrum {k + 1}")
    out += [repr(float(v)) for v in np.abs(np.fft.fft(history))]

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "fft_reference.txt"), "w") as f:
    f.write("\n".join(out) + "\n")
