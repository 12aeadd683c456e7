#!/usr/bin/env python3
"""Writes the seed corpora of the tracker-module fuzz targets (mod_loader,
xm_loader) into tests/fuzz/corpus/: tiny songs with looped and one-shot
samples and a spread of effects. Deterministic: run it again for the same files."""
import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sine(length, amplitude):
    return [int(round(amplitude * math.sin(2 * math.pi * i / length))) for i in range(length)]


def mod(channels, rows, loop):
    """rows: list of (row, channel, period, sample, effect, parameter) in one 64-row pattern."""
    out = bytearray(b"seed song".ljust(20, b"\0"))
    data = sine(32, 100)
    for k in range(31):
        if k == 0:
            out += b"sample".ljust(22, b"\0") + struct.pack(">HBBHH", 16, 0, 64, 0, 16 if loop else 1)
        else:
            out += bytes(30)
    out += bytes([1, 127]) + bytes(128)
    out += {4: b"M.K.", 6: b"6CHN", 8: b"8CHN"}[channels]
    cells = [[0, 0, 0, 0] for _ in range(64 * channels)]
    for row, channel, period, sample, effect, parameter in rows:
        cells[row * channels + channel] = [
            (sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, parameter]
    for cell in cells:
        out += bytes(cell)
    out += bytes((v & 0xFF) for v in data)
    return bytes(out)


def xm(rows, sixteen, loop_type, envelope):
    channels = 2
    out = bytearray(b"Extended Module: " + b"seed".ljust(20, b"\0") + b"\x1a" + b"writer".ljust(20, b"\0"))
    out += struct.pack("<HIHHHHHHHH", 0x104, 276, 1, 0, channels, 1, 1, 0, 4, 125)
    out += bytes(256)
    cells = bytearray()
    for r in range(8):
        for c in range(channels):
            cell = rows.get((r, c))
            cells += bytes(cell) if cell else b"\x80"
    out += struct.pack("<IBHH", 9, 0, 8, len(cells)) + cells
    out += struct.pack("<I", 263) + b"inst".ljust(22, b"\0") + b"\0" + struct.pack("<HI", 1, 40)
    out += bytes(96)
    points = [(0, 64), (4, 32), (8, 48), (16, 0)] + [(0, 0)] * 8
    out += b"".join(struct.pack("<HH", x, y) for x, y in points) * 2
    out += bytes([4, 4, 1, 0, 2, 1, 0, 2, envelope, envelope, 0, 0, 0, 0]) + struct.pack("<HH", 256, 0)
    out += bytes(20)
    data = sine(24, 20000 if sixteen else 90)
    width = 2 if sixteen else 1
    out += struct.pack("<IIIBbBBbB", len(data) * width, 4 * width, 16 * width, 64, 0,
                       loop_type | (0x10 if sixteen else 0), 128, 0, 0) + b"smp".ljust(22, b"\0")
    previous = 0
    for v in data:
        out += struct.pack("<h" if sixteen else "<b", v - previous) if sixteen else bytes([(v - previous) & 0xFF])
        previous = v
    return bytes(out)


write("mod_loader", "plain", mod(4, [(0, 0, 428, 1, 0, 0), (8, 1, 320, 1, 0xC, 0x20)], True))
write("mod_loader", "effects", mod(8, [(0, 0, 428, 1, 0xF, 3), (1, 0, 0, 0, 0x1, 4), (2, 1, 381, 1, 0x3, 8),
                                      (3, 2, 214, 1, 0x0, 0x47), (4, 3, 0, 0, 0xE, 0x62), (5, 0, 0, 0, 0xD, 0x10),
                                      (6, 1, 285, 1, 0x4, 0x88), (7, 2, 0, 0, 0xE, 0xD2)], False))
# A MOD the reader would take, carrying another format's mark: refused before any reading.
write("mod_loader", "foreign_mark", b"IMPM" + mod(4, [(0, 0, 428, 1, 0, 0)], True)[4:])
write("xm_loader", "forward", xm({(0, 0): [49, 1, 0x40, 0, 0], (2, 1): [61, 1, 0, 0xA, 0x20], (4, 0): [97, 0, 0, 0, 0]},
                                 True, 1, 0))
write("xm_loader", "pingpong_envelopes", xm({(0, 0): [37, 1, 0, 0x8, 0x40], (1, 1): [50, 1, 0, 0xE, 0x84],
                                             (3, 0): [0, 0, 0, 0x3, 0x10], (5, 1): [62, 1, 0, 0xF, 0x21]},
                                            False, 2, 7))
# Vibrato held over rows and notes struck again under it.
write("xm_loader", "vibrato_notes", xm({(0, 0): [49, 1, 0, 0x4, 0x3F], (1, 0): [0, 0, 0, 0x4, 0x00],
                                        (2, 0): [49, 1, 0, 0x4, 0x00], (3, 1): [52, 1, 0, 0x7, 0x8F]},
                                       True, 1, 5))
