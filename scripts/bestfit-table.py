#!/usr/bin/env python3
"""Prints the rows of kBestFit in src/winapi/cp1252.cpp from the probe's answer to "ansi"
(wine build/tests/winprobe.exe ansi | scripts/bestfit-table.py): every UTF-16 code unit that
Wine's WideCharToMultiByte turns into a byte other than "?" without being that byte's own
character in Windows-1252."""
import sys

exact = set()
for b in range(256):
    try:
        exact.add(ord(bytes([b]).decode("cp1252")))
    except UnicodeDecodeError:
        exact.add(b)  # the five undefined bytes stand for U+0081 and the like
rows = []
for line in sys.stdin:
    parts = line.split()
    if len(parts) != 2 or parts[0] in ("pair", "end"):
        continue
    unit, byte = int(parts[0], 16), int(parts[1], 16)
    if unit not in exact and byte != 0x3F:
        rows.append("{0x%04X, 0x%02X}," % (unit, byte))
for i in range(0, len(rows), 8):
    print("    " + " ".join(rows[i : i + 8]))
