#!/usr/bin/env python3
"""Writes the seed corpus of the physics world fuzz target
(tests/fuzz/corpus/physics_world/). Each seed is the byte sequence that the
target's reader takes, in its order: settings, planes, fixed objects, bodies,
links."""
import base64
import os
import sys


def grid(x, lo, hi):
    """The byte whose value on the reader's 256-step grid over [lo, hi] is nearest x."""
    return max(0, min(255, round((x - lo) / (hi - lo) * 255)))


def vec(v, extent):
    return [grid(c, -extent, extent) for c in v]


# Shape codes and mesh kinds of the reader.
BOX, SPHERE, OBB, SPHERE_TREE, CAPSULE, MESH = 1, 2, 3, 4, 5, 6


def settings(rest_frames, adaptive, approximation, events, variant, substeps, gravity, factor,
             tree_level, steps):
    flags = rest_frames | (0 if adaptive else 4) | (approximation << 3) | (events << 4) | (variant << 5)
    return [flags, substeps - 1, grid(gravity, -20, 20), factor - 1, tree_level, steps - 1]


def plane(normal, d, restitution, friction):
    return vec(normal, 1) + [grid(d, -4, 4), grid(restitution, -1, 1), grid(friction, 0, 1)]


def box_fixed(size, pos, cells):
    return [0] + vec(size, 6) + vec(pos, 4) + [grid(0.2, 0, 1), grid(0.3, 0, 1), cells - 1]


def mesh_bytes(vertices, faces):
    out = [len(vertices) - 1, len(faces)]
    for v in vertices:
        out += vec(v, 2)
    for f in faces:
        out += list(f)
    return out


def mesh_fixed(vertices, faces, pos, cells):
    return [1] + mesh_bytes(vertices, faces) + vec(pos, 2) + [grid(0.2, 0, 1), grid(0.3, 0, 1), cells - 1]


def body(shape, pos, size, mass, extra, velocity=(0, 0, 0), spin=(0, 0, 0), static=0, counter=3,
         force=None):
    out = [shape] + vec(pos, 4) + [grid(size, 0.05, 2), grid(mass, 0, 20)] + extra
    out += vec(velocity, 20) + vec(spin, 10) + [grid(0, -1, 1), grid(1, -1, 1), grid(0, -1, 1),
                                                 grid(0.3, -3.2, 3.2)]
    out += [static, counter]
    if force is None:
        out += [1]
    else:
        out += [0] + vec(force[0], 200) + vec(force[1], 4)
    return out


def link(a, b, anchor_a, anchor_b, point, point_link, append):
    out = [a, b] + vec(anchor_a, 1) + vec(anchor_b, 1) + vec(point, 4) + [0 if point_link else 1]
    return out + ([0 if append else 1] if append is not None else [])


def seeds():
    ground = box_fixed((6, 1, 6), (0, 0.5, 0), 8)
    yield "pile", (settings(3, True, 0, 1, 0, 2, 9.81, 4, 0, 8) + [0] + [1] + ground + [4] +
                   body(OBB, (0, -1, 0), 1, 10, [grid(1, 0.05, 2)], force=((0, 98, 0), (0, -1, 0))) +
                   body(OBB, (0.3, -2.2, 0), 1, 10, [grid(1, 0.05, 2)]) +
                   body(BOX, (-1.5, -1, 0), 0.5, 5, [grid(0.5, 0.05, 2), grid(0.5, 0.05, 2)]) +
                   body(SPHERE, (1.5, -1, 0), 0.5, 2, [grid(0.5, 0, 1)]) + [0])
    yield "chain", (settings(0, False, 0, 1, 0, 3, 9.81, 1, 0, 8) + [0, 0, 3] +
                    body(SPHERE, (1, 0, 0), 0.25, 1, [grid(0.5, 0, 1)]) +
                    body(SPHERE, (1.5, 0, 0), 0.25, 1, [grid(0.5, 0, 1)]) +
                    body(CAPSULE, (2, 0, 0), 0.25, 1, [grid(1, 0, 3)]) + [3] +
                    link(0, 0, (0, 0, 0), (0, 0, 0), (1, 0, 0), True, None) +
                    link(0, 1, (0.25, 0, 0), (-0.25, 0, 0), (0, 0, 0), False, True) +
                    link(1, 2, (0.25, 0, 0), (0, 0, -0.5), (0, 0, 0), False, True))
    tree_extra = (vec((-0.3, 0, 0), 0.5) + [grid(0.4, 0.05, 1), 0] + vec((0.3, 0, 0), 0.5) +
                  [grid(0.4, 0.05, 1), 0, 3, 1])
    yield "planes", (settings(1, True, 1, 1, 0, 2, 9.81, 2, 1, 6) +
                     [2] + plane((0, -1, 0), 0, 0.5, 0.3) + plane((0.2, -1, 0), -3, -0.5, 0.1) +
                     [0, 4] +
                     body(SPHERE, (0, -1, 0), 0.5, 2, [grid(0.5, 0, 1)], velocity=(2, 5, 0)) +
                     body(CAPSULE, (1, -2, 0), 0.3, 1, [grid(1.5, 0, 3)], spin=(1, 2, 0)) +
                     body(SPHERE_TREE, (-1, -2, 0), 1, 3, tree_extra) +
                     body(BOX, (2, -0.5, 1), 0.6, 4, [grid(0.4, 0.05, 2), grid(0.8, 0.05, 2)]) + [0])
    flat = [(0, 0, 0), (1, 0, 0), (1, 0, 0), (0, 0, 1), (0, 0, 1)]
    yield "degenerate", (settings(2, True, 1, 0, 0, 1, 9.81, 2, 0, 4) + [0, 1] +
                         mesh_fixed(flat, [(0, 1, 2), (0, 3, 4), (1, 3, 0)], (0, 0.2, 0), 4) + [3] +
                         body(MESH, (0, -1, 0), 0.8, 6, [2] + mesh_bytes(flat, [(0, 1, 3), (2, 2, 2)])) +
                         body(MESH, (0.5, -1, 0), 0.8, 6, [1]) +
                         body(MESH, (-0.5, -1, 0), 0.8, 6, [0]) + [0])
    # An input the target found: a capsule pinned at three points of one chain
    # and linked to itself in a second; its solve grew to NaN within six steps.
    yield "pinned", base64.b64decode(
        "GQG+AQEFAoAAgIC/TJkAgCBAGoCMn4CAgIAAAGEAAAEws4D/gIsAAwEFn0CAIQ0AAAByjJmAgP+AiwADAQRgQIB8"
        "JjOAgF4AzICAXgADAYCAgIADAQG/cJ9IMy5igICAgICAgP+AiwADAQA=")
    # Another: a small heavy ball on long arms to three points out of reach; its
    # position corrections turned it further each sub-step until NaN.
    yield "pinned_far", base64.b64decode(
        "O/////9+Bv//AMAAAAD/lQAAAAAA/4BSAI87I74BAAcAAQD/lf+Cj4AzTAcKAg1ggCENgJOAgCKDg4ODg4ODg4MA"
        "AAAAAAAAAAAAAAAAAAAAAAAAgDIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABMAAcACg==")
    # Another: a tiny box, given a hard spin, six units behind a plane; friction
    # at the arm out to the plane spun it faster each sub-step until NaN.
    yield "deep_behind_plane", base64.b64decode(
        "GYcBvgEBBQKAAICAAP+AUgCPOyO+AQAHAAEA/5X/go+AM0wHCgINYIAhDYCTgIAig8MAAAAAAAAAAAAAACYAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABwn0gzLmKAgICAgICA/4CLAAMBAA==")
    many = []
    for k in range(10):
        many += body(SPHERE, (-3.6 + 0.8 * k, -1 - 0.3 * (k % 2), 0), 0.3, 1, [grid(0.5, 0, 1)],
                     velocity=(((-1) ** k) * 3, 0, 0))
    yield "older", settings(0, True, 1, 1, 2, 1, 9.81, 2, 0, 8) + [0, 1] + ground + [10] + many + [0]
    yield "alternate", settings(3, True, 1, 1, 1, 1, 9.81, 2, 0, 8) + [0, 1] + ground + [10] + many + [0]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus", "physics_world")
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(data))


if __name__ == "__main__":
    main()
