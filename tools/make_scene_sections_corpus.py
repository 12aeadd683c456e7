#!/usr/bin/env python3
"""Writes the seeds of the scene_sections fuzz target into
tests/fuzz/corpus/scene_sections/. Each seed is 16 switch bytes (the header
fields the sections read, then bit 0 append and bit 1 down-sampling) and the
file from the added objects on, laid out byte by byte. Deterministic."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus", "scene_sections")
END = struct.pack("<I", 0xFFFFFFFF)


def switches(added=0, packing=0, pack_mode=0, texts=0, second=0, byte_table=0, lights=0, skeletons=0,
             bone_sets=0, morph=0, skin=0, textures=0, j2k=0, bumps=0, extra=0, mode=0):
    return bytes([added, packing, pack_mode, texts, second, byte_table, lights, skeletons, bone_sets, morph,
                  skin, textures, j2k, bumps, extra, mode])


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def packed(content):
    d = deflate(content)
    return struct.pack("<II", len(d), len(content)) + d


def triangle_plain(form_c):
    """One added object of forms B and C: a triangle with text and a tag record."""
    b = b"CRATE".ljust(128, b"\0") + struct.pack("<II6fII", 3, 1, 1, 2, 3, 4, 5, 6, 7, 0)
    b += b"INIT X\0" + struct.pack("<I9f", 2, *range(9)) + END
    for v in range(3):
        b += struct.pack("<5f", v, v * v, 0, 0.25 * v, 0.5)
    b += struct.pack("<4I", 0, 1, 2, 9 | (3 << 16) if form_c else 9)
    return b


def triangle_quantised():
    b = b"CRATE".ljust(64, b"\0") + struct.pack("<HH6fHH", 3, 1, 1, 2, 3, 4, 5, 6, 7, 2)
    b += b"\1"  # second texture flag
    for v in range(3):
        b += struct.pack("<2f", 0.25 * v, 0.5)
    for key in range(2):
        b += struct.pack("<6f", 10 * key, 0, 0, 10 * key + 2, 4, 8)
        b += struct.pack("<9H", 65535, 0, 32768, 0, 65535, 0, 0, 0, 65535)
    b += struct.pack("<5H", 0, 1, 2, 9, 3)
    return b


def png(w, h):
    raw = b"".join(b"\0" + bytes((x * 16) & 255 for x in range(w) for _ in range(3)) for _ in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def object_data():
    b = struct.pack("<I", 1) + struct.pack("<8f", 1, 2, 3, 0.5, 0.5, 0.5, 0.1, 100)  # one light
    b += struct.pack("<III6f", 1, 0, 1, 1, 2, 3, 0, 0, 0) + END  # an empty skeleton for object 1
    b += struct.pack("<II", 0, 2) + struct.pack("<3fII", 0, 0, 0, 1, 1) + struct.pack("<3fI", 1, 0, 0, 0) + END
    morph = struct.pack("<III", 0, 4, 2) + b"".join(
        struct.pack("<3f", v, v * v, k * (v % 2)) for k in range(2) for v in range(4)) + END
    skin = struct.pack("<II", 1, 5) + struct.pack("<4I4f", 300, 21, 22, 0, 0.5, 0.25, 0.25, 0) * 5 + END
    return b + packed(morph) + packed(skin)


def materials():
    picture = png(4, 4)
    b = struct.pack("<III", 3, 50 | 3 << 8 | (8 | 4 << 4) << 16, len(picture)) + picture + END
    heights = bytes((x * 3) & 255 for x in range(16))
    b += struct.pack("<III", 3, 4, 4) + heights + END
    extra = bytes(range(10))
    delta = bytes([extra[0]] + [(extra[i] - extra[i - 1]) & 255 for i in range(1, len(extra))])
    d = deflate(delta)
    return b + struct.pack("<II", len(extra), len(d)) + d


SEEDS = {
    "added_direct": switches(added=1, texts=1) + struct.pack("<I", 1) + triangle_plain(True),
    "added_packed": switches(added=1, pack_mode=1, texts=1, byte_table=1) +
                    packed(struct.pack("<I", 1) + triangle_plain(False)) + bytes(1024),
    "added_quantised_keys": switches(added=1, packing=3, second=1) + packed(struct.pack("<H", 1) + triangle_quantised()),
    "object_data": switches(lights=1, skeletons=2, bone_sets=1, morph=1, skin=1) + object_data(),
    "materials": switches(textures=1, bumps=1, extra=1, mode=2) + materials(),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
