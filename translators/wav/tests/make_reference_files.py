#!/usr/bin/python3
"""Writes the WAV reference files of the tests with Python's wave module, an
independent writer. Run once; the files are committed beside this script.
The sample formulas are repeated in export_tests.cpp."""
import os
import struct
import wave

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")


def stereo_sample(i):
    return (i * 97) % 65535 - 32767, -((i * 13) % 32768)


def write(name, channels, width, rate, frames):
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames)


def main():
    os.makedirs(HERE, exist_ok=True)
    stereo = b"".join(struct.pack("<hh", *stereo_sample(i)) for i in range(2000))
    write("stereo16.wav", 2, 2, 8000, stereo)
    # 8-bit samples are unsigned: byte i % 256 reads as (i % 256) - 128.
    write("mono8.wav", 1, 1, 11025, bytes(i % 256 for i in range(300)))
    # The same 16-bit mono data with a LIST chunk of odd size (and its pad
    # byte) between the format and the data chunks.
    mono = b"".join(struct.pack("<h", stereo_sample(i)[0]) for i in range(100))
    write("mono16.wav", 1, 2, 1000, mono)
    with open(os.path.join(HERE, "mono16.wav"), "rb") as f:
        plain = f.read()
    listing = b"LIST" + struct.pack("<I", 5) + b"INFOx" + b"\0"
    body = plain[12:36] + listing + plain[36:]
    with open(os.path.join(HERE, "mono16_list.wav"), "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)
    # A recorder that never patched its header: the stereo data with the data
    # chunk's size left 0 (and the RIFF size that of the header alone).
    with open(os.path.join(HERE, "stereo16.wav"), "rb") as f:
        stereo_file = bytearray(f.read())
    assert stereo_file[36:40] == b"data"
    stereo_file[4:8] = struct.pack("<I", 36)
    stereo_file[40:44] = struct.pack("<I", 0)
    with open(os.path.join(HERE, "stereo16_size0.wav"), "wb") as f:
        f.write(stereo_file)
    # An empty recording with a chunk after its data chunk of size 0.
    empty = bytearray(plain[:44])
    empty[40:44] = struct.pack("<I", 0)
    empty += listing
    empty[4:8] = struct.pack("<I", len(empty) - 8)
    with open(os.path.join(HERE, "mono16_empty_list.wav"), "wb") as f:
        f.write(empty)


if __name__ == "__main__":
    main()
