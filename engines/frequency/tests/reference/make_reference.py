#!/usr/bin/env python3
"""Makes scipy_reference.inc, the reference values of the Morvath core tests.

Run once with python3-scipy and python3-numpy; the output is committed, so the
tests need no Python. Every value here comes from SciPy/NumPy routines or from
the closed-form formulas below, never from the engine itself.

How each reference is made to follow the engine's own conventions:
- Signals: a 32-bit linear congruential generator (the same integers in C++),
  rounded to float32 as the kernel hands samples over as floats.
- Butterworth: scipy.signal.butter(N, Wn, btype) with the default digital
  design (fs = 2, prewarp 4*tan(pi*Wn/2)), which is the engine's design; the
  coefficients are compared unnormalised (a[0] = 1 in both).
- Zero-phase filtering: the engine filters forwards and then filters the
  reversed result from zero state (no padding, no initial conditions), so the
  reference is lfilter(b, a, lfilter(b, a, x)[::-1])[::-1], not filtfilt's
  padded default.
- FIR: scipy.signal.firwin(L, cutoff, window='boxcar', pass_zero=..., scale=False)
  gives the ideal truncated impulse response; it is multiplied by the engine's
  window written in closed form (its Hanning equals 2*hann(L+2)[1:-1], checked
  below), then scaled to unit gain as the engine does (DC for low-pass and
  band-stop, Nyquist for high-pass, band centre for band-pass).
- Autopower: scipy.signal.welch with the engine's window as an array, no
  detrending, scaling='spectrum', one-sided. welch divides by (sum w)^2 and
  doubles every line but DC and Nyquist; the engine divides every line by
  (N/2)^2. So engine = welch * (sum w)^2 / (N/2)^2, halved off DC and Nyquist.
- FFT analysis: numpy.fft.rfft of the windowed first N samples, divided by N/2.
- FRF: coherence from scipy.signal.coherence (scale-free) and H1 = csd(x, y) /
  welch(x) with the same window, segment and overlap (csd's conj(X)*Y is the
  engine's cross spectrum; the scale cancels in the ratio).
"""
import numpy as np
from scipy import signal

out = []


def arr(name, values):
    values = np.asarray(values, dtype=float).ravel()
    body = ", ".join("%.17g" % v for v in values)
    out.append("inline const std::vector<double> %s{%s};" % (name, body))


def lcg(n, seed):
    state = seed
    x = np.empty(n)
    for i in range(n):
        state = (1664525 * state + 1013904223) % 2**32
        x[i] = state / 2**32 - 0.5
    return x


def engine_signal(n, seed):
    """Broadband noise plus two tones, rounded to float32."""
    j = np.arange(n)
    x = lcg(n, seed) + 0.8 * np.sin(2 * np.pi * 0.05 * j) + 0.3 * np.cos(2 * np.pi * 0.21 * j)
    return x.astype(np.float32).astype(float)


def engine_window(code, n):
    k = np.arange(n, dtype=float)
    if code == 1:
        return 1.0 - np.cos((k + 1) * 2 * np.pi / (n + 1))
    if code == 2:
        return 1.0 - 0.857504 * np.cos(k * 2 * np.pi / (n - 1))
    if code == 3:
        a = [0.9994484, 0.955728, 0.539289, 0.091581]
        w = np.full(n, a[0])
        for p in (1, 2, 3):
            w += 2 * a[p] * np.cos(p * np.pi + k * 2 * np.pi * p / (n - 1))
        return w
    return np.ones(n)


assert np.allclose(engine_window(1, 37), 2 * signal.windows.hann(39)[1:-1], atol=1e-14)

# Butterworth designs: (pass type code, btype, Wn).
designs = [(0, "lowpass", 0.3), (1, "highpass", 0.3), (2, "bandpass", [0.2, 0.5]),
           (3, "bandstop", [0.2, 0.5])]
for code, btype, wn in designs:
    for order in range(1, 11):
        b, a = signal.butter(order, wn, btype=btype)
        arr("kButter%d_%d_b" % (code, order), b)
        arr("kButter%d_%d_a" % (code, order), a)

# Zero-phase filtering with an order-4 low-pass at 0.1.
b, a = signal.butter(4, 0.1)
for n in (1, 2, 7, 8191, 8192, 8193, 20000):
    x = engine_signal(n, 7)
    y = signal.lfilter(b, a, signal.lfilter(b, a, x)[::-1])[::-1]
    idx = sorted(set(list(range(min(n, 12))) + list(range(max(0, n - 12), n)) +
                     list(range(0, n, 101))))
    arr("kZeroPhase%d_index" % n, idx)
    arr("kZeroPhase%d_value" % n, y[idx])

# FIR designs: (name, pass type, order, cutoffs, window code).
firs = [("Low20Hanning", 0, 20, [0.3], 1), ("Low7Uniform", 0, 7, [0.45], 0),
        ("High30Hamming", 1, 30, [0.4], 2), ("Band40FlatTop", 2, 40, [0.2, 0.5], 3),
        ("Stop31Hanning", 3, 31, [0.25, 0.6], 1)]
for name, pass_type, order, cut, window in firs:
    length = order + 1
    if pass_type in (1, 3) and length % 2 == 0:
        length += 1
    pass_zero = {0: True, 1: False, 2: False, 3: True}[pass_type]
    h = signal.firwin(length, cut if len(cut) > 1 else cut[0], window="boxcar",
                      pass_zero=pass_zero, scale=False)
    h = h * engine_window(window, length)
    if pass_type in (0, 3):
        h = h / h.sum()
    elif pass_type == 1:
        h = h / abs(np.polyval(h, -1.0))
    else:
        centre = np.exp(1j * np.pi * (cut[0] + cut[1]) / 2)
        h = h / abs(np.polyval(h, centre))
    arr("kFir%s" % name, h)

# Autopower: 5003 samples, requested block 1021 (-> 1020), 50 % overlap, Hanning.
x = engine_signal(5003, 11)
n = 1020
w = engine_window(1, n)
f, pxx = signal.welch(x, fs=1000.0, window=w, nperseg=n, noverlap=n - 510, detrend=False,
                      scaling="spectrum", return_onesided=True)
ap = pxx * w.sum() ** 2 / (n / 2) ** 2
ap[1:-1] /= 2
arr("kAutoPowerSignal", x)
arr("kAutoPower", ap)

# FFT analysis of 1021 samples (-> 1020), FlatTop.
x = engine_signal(1021, 5)
spectrum = np.fft.rfft(x[:1020] * engine_window(3, 1020)) / 510
arr("kFftSignal", x)
arr("kFftRe", spectrum.real)
arr("kFftIm", spectrum.imag)

# FRF: y is x through a short filter plus independent noise; 3001 samples,
# block 256, 50 % overlap, Hamming.
x = engine_signal(3001, 3)
y = (signal.lfilter([0.5, 0.3, -0.2], [1.0, -0.4], x) + 0.2 * lcg(3001, 99)).astype(np.float32)
y = y.astype(float)
w = engine_window(2, 256)
_, coh = signal.coherence(x, y, window=w, nperseg=256, noverlap=128, detrend=False)
_, pxy = signal.csd(x, y, window=w, nperseg=256, noverlap=128, detrend=False)
_, pxx = signal.welch(x, window=w, nperseg=256, noverlap=128, detrend=False)
h1 = pxy / pxx
arr("kFrfX", x)
arr("kFrfY", y)
arr("kFrfCoherence", coh)
arr("kFrfH1Re", h1.real)
arr("kFrfH1Im", h1.imag)

with open("scipy_reference.inc", "w") as fh:
    fh.write("// Made by make_reference.py; do not edit.\n#pragma once\n#include <vector>\n"
             "namespace scipy_reference {\n")
    fh.write("\n".join(out))
    fh.write("\n}  // namespace scipy_reference\n")
