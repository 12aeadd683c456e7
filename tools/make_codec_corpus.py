#!/usr/bin/env python3
"""Writes the seed corpora of the codec fuzz targets (inflate, png, unpack_block)
into tests/fuzz/corpus/. Deterministic: run it again to get the same files."""
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def raw_deflate(data, level, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()


TEXT = b"vertex face light scene texture " * 20 + bytes(range(256))


def inflate_seeds():
    for level in (0, 1, 6, 9):
        stream = raw_deflate(TEXT, level)
        write("inflate", "level%d" % level, struct.pack("<H", len(TEXT)) + stream)
    stream = raw_deflate(TEXT, 6, zlib.Z_FIXED)
    write("inflate", "fixed", struct.pack("<H", len(TEXT)) + stream)
    write("inflate", "cut", struct.pack("<H", 100) + raw_deflate(TEXT, 9))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, colour_type, rows, palette=None):
    head = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head)
    if palette:
        out += chunk(b"PLTE", palette)
    data = zlib.compress(rows, 9)
    out += chunk(b"IDAT", data[: len(data) // 2]) + chunk(b"IDAT", data[len(data) // 2 :])
    return out + chunk(b"IEND", b"")


def png_seeds():
    channels = {0: 1, 2: 3, 3: 1, 6: 4}
    for colour_type, n in channels.items():
        w, h = 5, 4
        rows = b""
        for y in range(h):
            rows += bytes([y % 5]) + bytes((x * 37 + y * 11 + c) & 0xFF for x in range(w) for c in range(n))
        palette = bytes(range(0, 255, 8))[: 3 * 8] if colour_type == 3 else None
        if colour_type == 3:
            rows = b"".join(bytes([0]) + bytes((x + y) % 8 for x in range(w)) for y in range(h))
        write("png", "type%d.png" % colour_type, png(w, h, colour_type, rows, palette))


def unpack_seeds():
    # Each seed: filter, raw size (little-endian u32), then the deflate stream.
    data = bytes((i * 3) & 0xFF for i in range(300))
    for filter_number in range(5):
        write("unpack_block", "filter%d" % filter_number,
              struct.pack("<II", filter_number, len(data)) + raw_deflate(data, 6))


inflate_seeds()
png_seeds()
unpack_seeds()
