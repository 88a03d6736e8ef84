#!/usr/bin/env python3
"""The character loops of basic_bench's BasicCharacterLoop in Python, for
scale: the same texts (100 KB and 1 MB of ASCII and of text past ASCII), the
same work per character. Python's str indexes in constant time; the Mid
statement is a list's item set, as Python has no text changed in place."""
import time

ASCII = "Temp 12.5 um/m, "
PAST_ASCII = "Größe µm/m ü Temp°C ไทย 😀, "


def text(kilobytes, ascii):
    unit = ASCII if ascii else PAST_ASCII
    return unit * (kilobytes * 1000 // len(unit.encode("utf-8")))


def mid_loop(s):
    n = 0
    for i in range(len(s)):
        c = s[i]
        if c == "µ":
            n += 1
    return n


def len_guarded(s):
    n = 0
    i = 0
    while i < len(s):
        c = s[i]
        if c == "µ":
            n += 1
        i += 1
    return n


def mid_statement(s):
    chars = list(s)
    for i in range(len(chars)):
        chars[i] = chars[i].upper()
    return len("".join(chars))


def asc_mid(s):
    n = 0
    for i in range(len(s)):
        n += ord(s[i])
    return n


def mid_statement_width(s):
    chars = list(s)
    for i in range(len(chars)):
        chars[i] = "x"
    return len("".join(chars))


def building(s):
    # t += c copies t each time here (over 45 s for 1 MB): Python builds
    # text in a list, so the loop does, its length kept beside it.
    parts, n = [], 0
    while n < len(s):
        parts.append(s[n])
        n += 1
    return len("".join(parts))


def instr_each(s):
    n = 0
    i = s.find(",")
    while i >= 0:
        n += 1
        i = s.find(",", i + 1)
    return n


LOOPS = [("Mid", mid_loop), ("Len-guarded", len_guarded), ("Mid statement", mid_statement),
         ("Asc(Mid())", asc_mid), ("Mid statement, other width", mid_statement_width),
         ("t = t & Mid(), Len-guarded", building), ("InStr from each comma", instr_each)]

for name, loop in LOOPS:
    for kilobytes in (100, 1000):
        for ascii in (True, False):
            s = text(kilobytes, ascii)
            start = time.perf_counter()
            loop(s)
            ms = (time.perf_counter() - start) * 1000
            kind = "ASCII" if ascii else "past ASCII"
            print(f"{name}, {kilobytes} KB {kind}: {ms:.1f} ms ({len(s)} characters)")
