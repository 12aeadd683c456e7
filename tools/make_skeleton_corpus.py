#!/usr/bin/env python3
"""Writes the seed blocks of the skeleton_read fuzz target into
tests/fuzz/corpus/skeleton_read/. Each seed is a layout byte (0 full,
1 reduced) and one skeleton block. Deterministic."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus", "skeleton_read")
IDENTITY = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]


def block(full, hierarchy, bind=1):
    """hierarchy: one (parent id, [child ids]) per bone."""
    n = len(hierarchy)
    b = struct.pack("<II3f3f", n, bind, 1.0, 2.0, 3.0, 0.0, 90.0, 0.0)
    b += b"".join(struct.pack("<3f", k, 0.5, -k) for k in range(n))  # pivots
    b += b"".join(struct.pack("<3f", 0, 10.0 * k, 0) for k in range(n))  # Euler
    if full:
        b += struct.pack("<3f", 0, 0, 0) * n + struct.pack("<3f", 1, 1, 1) * n
    b += struct.pack("<4f", 1, 0, 0, 0) * n
    for parent, children in hierarchy:
        ids = children + [-1] * (16 - len(children))
        b += struct.pack("<18i", len(children), parent, *ids)
    b += b"".join(struct.pack("<3f", 0, key, 0) for _ in range(n) for key in range(128))
    if full:
        b += struct.pack("<3f", 0, 0, 0) * (128 * n) + struct.pack("<3f", 1, 1, 1) * (128 * n)
    b += struct.pack("<4f", 1, 0, 0, 0) * (128 * n)
    b += struct.pack("<16f", *IDENTITY) * n
    return b


SEEDS = {
    "two_bones_full": b"\0" + block(True, [(-1, [1]), (0, [])]),
    "two_bones_reduced": b"\1" + block(False, [(-1, [1]), (0, [])]),
    "second_root": b"\1" + block(False, [(-1, [1]), (0, []), (-1, [])], bind=0),
    "empty": b"\0" + block(True, []),
    "cycle": b"\1" + block(False, [(-1, []), (2, [2]), (1, [1])]),
    "short": b"\0" + block(True, [(-1, [1]), (0, [])])[:5000],
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
