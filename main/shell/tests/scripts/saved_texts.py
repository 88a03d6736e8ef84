#!/usr/bin/env python3
"""Reads the texts the program saved, as another tool reads them, and prints
one line per file: "<file>: <texts>". Every text is decoded strictly as
UTF-8, so a lone byte of another code page fails the read.

  Quf     the channel lists' names and the values' units ("name|units")
  .txt    the ASCII keyword header's DM_ChanName and DM_AxisUnits.Dim2
  .mat    the MATLAB 4 matrices' names and their counts of values
  .wav    the channels and frames (with numpy's count of the samples)
  .xml    each element's tag and attributes, as the XML parser reads them
"""
import struct
import sys
import wave
import xml.etree.ElementTree as ET

import numpy as np


def text(raw):
    return raw.split(b"\0", 1)[0].decode("utf-8")


def quf(data):
    u32 = lambda at: struct.unpack_from("<I", data, at)[0]
    u16 = lambda at: struct.unpack_from("<H", data, at)[0]
    texts, at, seen = [], u32(88), set()
    while at and at not in seen:
        seen.add(at)
        header = u32(at + 104)
        dims = u16(header + 56)
        units = text(data[header + 104 + 92 * (dims - 1) + 44:][:32])
        texts.append(text(data[at + 56:at + 88]) + "|" + units)
        at = u32(at + 8)
    return texts


def ascii_header(data):
    texts = []
    for line in data.decode("utf-8").splitlines():
        for key in ("DM_ChanName=", "DM_AxisUnits.Dim2="):
            if line.startswith(key):
                texts.append(line[len(key):])
    return ["|".join(texts)]


def matlab(data):
    texts, at = [], 0
    while at + 20 <= len(data):
        kind, rows, columns, imaginary, length = struct.unpack_from("<5i", data, at)
        name = text(data[at + 20:at + 20 + length])
        at += 20 + length
        values = np.frombuffer(data, "<f8", rows * columns, at)
        at += values.nbytes
        texts.append(f"{name} {values.size}")
    return texts


def wav(path):
    with wave.open(path) as w:
        samples = np.frombuffer(w.readframes(w.getnframes()), "<i2")
        return [f"{w.getnchannels()} channels {w.getnframes()} frames {samples.size} samples"]


def xml(path):
    return [element.tag + " " + " ".join(f"{k}={v}" for k, v in sorted(element.attrib.items()))
            for element in ET.parse(path).getroot().iter()]


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".quf"):
        texts = quf(data)
    elif path.endswith(".txt"):
        texts = ascii_header(data)
    elif path.endswith(".mat"):
        texts = matlab(data)
    elif path.endswith(".wav"):
        texts = wav(path)
    else:
        texts = xml(path)
    print(path.rsplit("/", 1)[-1] + ": " + "; ".join(texts))
