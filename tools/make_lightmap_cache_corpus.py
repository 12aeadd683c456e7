#!/usr/bin/env python3
# Seeds of the lightmap cache fuzz target: cache files in the engine's layout
# (per material in use: index, picture width and height, RGBA bytes, bump
# width and height, height bytes; 32-bit little-endian words) for a World with
# materials 0, 5 and 127 in use: a good file, a wrong index, one cut short and
# one stating a picture far past its end.
import os
import struct
import sys


def entry(n, width, height, bump_width, bump_height, seed):
    picture = bytes((seed + k) & 255 for k in range(width * height * 4))
    bump = bytes((seed * 3 + k) & 255 for k in range(bump_width * bump_height))
    return struct.pack('<3i', n, width, height) + picture + struct.pack('<2i', bump_width, bump_height) + bump


def main():
    root = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, '..', 'tests', 'fuzz', 'corpus', 'lightmap_cache')
    os.makedirs(out, exist_ok=True)
    seeds = {
        'three_entries': entry(0, 2, 2, 2, 2, 1) + entry(5, 1, 3, 4, 1, 9) + entry(127, 1, 1, 1, 1, 4),
        'index_mismatch': entry(1, 1, 1, 1, 1, 1) + entry(5, 1, 1, 1, 1, 2) + entry(127, 1, 1, 1, 1, 3),
        'size_past_end': struct.pack('<3i', 0, 100000, 100000) + b'\x01\x02',
        'cut_short': entry(0, 2, 2, 2, 2, 1)[:30],
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
