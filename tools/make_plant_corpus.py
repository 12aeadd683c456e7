#!/usr/bin/env python3
"""Writes the seed corpus of the plant fuzz target (tests/fuzz/corpus/plants):
parameter records as tests/fuzz/geometry/plants.cpp reads them."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, '..', 'tests', 'fuzz', 'corpus', 'plants')
os.makedirs(out, exist_ok=True)

NAN = float('nan')
INF = float('inf')


def record(last, shape, child, radius, density, card, segments, angle, lowest, first_card, scale, start,
           variant, mode):
    return (struct.pack('<ifffffiififi', last, shape, child, radius, density, card, segments, angle, lowest,
                        first_card, scale, start) + bytes([variant, mode]))


seeds = {
    'small_tree': record(3, 0.0, 0.5, 0.1, 0.4, 0.3, 8, 30, 0.5, 2, 1.0, 0, 0, 0),
    'light_bending': record(4, 1.0, 0.6, 0.05, 0.6, 0.2, 6, 25, 0.3, 3, 2.0, 7, 1, 1),
    'single_leaf': record(0, 0.0, 0.5, 0.1, 0.0, 1.0, 8, 30, 0.5, 1, 1.0, 0, 0, 0),
    'out_of_range': record(10, NAN, -1.0, INF, NAN, -0.5, 0x7FFFFFFF, 4, NAN, -3, NAN, -5, 1, 1),
    'dense_deep': record(9, 0.0, 0.9, 0.01, 100.0, 0.1, 20, 60, 0.1, 9, 1.0, 123456789, 0, 0),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
