#!/usr/bin/env python3
"""Writes the seed corpus of the device_draw fuzz target
(tests/fuzz/corpus/device_draw/). Each seed is the byte sequence the target
reads, in its order: vertex format, program, lane width and draw count,
primitive, counts, the three transforms, viewport, render states, lights
and material, constants, texture, indices, vertices, stage and sampler
states. Deterministic. Inputs
the fuzzer found are kept beside these seeds under names of their own."""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz", "corpus", "device_draw")

# The target's table of special floats, its lattice and its raw-bits marker.
NAN, INF = float("nan"), float("inf")
SPECIAL = [NAN, INF, -INF, 1e30, -1e30, 3e38, -3e29, 3e9, -3e9, 0.0, -0.0, 1e-40, -1e-40, 1.0, -1.0, 0.5, 1e-7,
           2.0, 100.0, 2147483648.0, -2147483904.0, 65536.0]
RAW_BITS = 0xF8
LATTICE_ZERO = 136

# Table positions in the target.
FMT_SCREEN, FMT_SCREEN_TEXTURED, FMT_XYZ_DIFFUSE, FMT_LIT, FMT_TWO_SETS, FMT_VOLUME = 0, 1, 2, 3, 4, 5
FMT_DECL_COLOR, FMT_DECL_TWEEN, FMT_DECL_SCREEN, FMT_DECL_PACKED = 6, 7, 8, 9
NO_PROGRAM, PROG_TRANSFORM, PROG_RELATIVE, PROG_SCALAR, PROG_CLIP = 0, 1, 2, 3, 4
POINTS, LINES, LINE_STRIP, TRIANGLES, STRIP, FAN = 0, 1, 2, 3, 4, 5
INDEXED, WIDE = 0x40, 0x80
IDENTITY, PERSPECTIVE, FULL, SCALE_MOVE = 0, 1, 2, 3
# kStates positions.
LIGHTING, CULLMODE, ZENABLE, FILLMODE, LASTPIXEL, ALPHABLEND = 0, 1, 2, 5, 7, 8
DEPTHBIAS, SLOPEBIAS, FOGENABLE, FOGSTART, FOGEND, SPECULAR, TWEEN_FACTOR, VERTEXBLEND = 15, 16, 17, 20, 21, 24, 30, 29
D3DCULL_NONE, D3DVBF_TWEENING = 1, 255
LIGHT_POINT, LIGHT_SPOT, LIGHT_DIRECTIONAL = 0, 1, 2
# kStageStates positions, and the operations they take.
STAGE0_OP, STAGE1_OP, BUMP00, BUMP11, LOD_BIAS0, MIPFILTER0 = 0, 1, 6, 9, 14, 13
D3DTOP_MODULATE, D3DTOP_BUMPENVMAP, D3DTEXF_LINEAR = 4, 22, 2


def same(a, b):
    return struct.pack("<f", a) == struct.pack("<f", b) or (math.isnan(a) and math.isnan(b))


def num(x, scale=1.0):
    """The bytes that make the target read x (the screen lattice when scale is 40)."""
    for i, s in enumerate(SPECIAL):
        if same(x, s):
            return [i]
    step = round(x / (0.125 * scale))
    if len(SPECIAL) <= step + LATTICE_ZERO < RAW_BITS and same(step * 0.125 * scale, x):
        return [step + LATTICE_ZERO]
    return [RAW_BITS] + list(struct.pack("<f", x))


def nums(values, scale=1.0):
    return [b for v in values for b in num(v, scale)]


def word(w):
    return list(struct.pack("<I", w))


def header(fmt, program, primitive, primitives, vertices=None, narrow_lanes=False, draws=1):
    out = [fmt, program, (1 if narrow_lanes else 0) | (draws - 1) << 1, primitive, primitives - 1]
    return out + ([vertices - 1] if vertices is not None else [])


def matrix(mode, values=()):
    return [mode] + nums(values)


def viewport(x=0, y=0, w=0, h=0, min_z=0.0, max_z=1.0):
    """Bytes 0 give the plain viewport; other small bytes are taken as they are."""
    return [x, y, w, h] + nums([min_z, max_z])


def states(*pairs):
    """(state index, value bytes) pairs."""
    out = [len(pairs)]
    for index, value in pairs:
        out += [index] + value
    return out


def light(kind, diffuse, position, direction, rng, attenuation=(1.0, 0.0, 0.0), theta=0.5, phi=1.0):
    return ([kind] + nums(diffuse) + nums([0, 0, 0, 0]) + nums([0.125, 0.125, 0.125, 1.0]) + nums(position) +
            nums(direction) + nums([rng, 1.0]) + nums(attenuation) + nums([theta, phi]))


def material(diffuse=(1, 1, 1, 1), ambient=(0.5, 0.5, 0.5, 1), power=8.0):
    return [1] + nums(diffuse) + nums(ambient) + nums([1, 1, 1, 1]) + nums([0, 0, 0, 0]) + nums([power])


def constants(start, rows):
    return [start, len(rows)] + nums([v for row in rows for v in row])


def seeds():
    plain_rest = states() + [0, 0] + constants(0, []) + [0]
    color = word(0xFF20C040)
    yield "screen_triangles", (
        header(FMT_SCREEN, NO_PROGRAM, TRIANGLES, 2, draws=2) + matrix(IDENTITY) * 3 + viewport() + plain_rest +
        nums([40, 40], 40) + nums([0.5, 1]) + color + nums([600, 80], 40) + nums([0.5, 1]) + color +
        nums([80, 440], 40) + nums([0.5, 1]) + color + nums([600, 440], 40) + nums([0.25, 0.5]) + color +
        nums([320, 40], 40) + nums([0, 1]) + word(0x80FF0000) + nums([40, 440], 40) + nums([1, 1]) + color)
    # A lit strip seen through the perspective, 16-bit indices.
    lit = (header(FMT_LIT, NO_PROGRAM, STRIP | INDEXED, 2, vertices=4) + matrix(SCALE_MOVE, [1, 1, 1, 0, 0, 5]) +
           matrix(IDENTITY) + matrix(PERSPECTIVE) + viewport() +
           states((SPECULAR, [1]), (CULLMODE, [D3DCULL_NONE])) +
           [1] + light(LIGHT_POINT, [1, 0.75, 0.5, 1], [0, 2, 2], [0, 0, 1], 20.0) + material() +
           constants(0, []) + [0] + [0, 1, 2, 3])
    for x, y in [(-2, -2), (-2, 2), (2, -2), (2, 2)]:
        lit += nums([x, y, 0, 0, 0, -1]) + word(0xFFFFFFFF) + word(0xFF404040) + nums([x / 4, y / 4])
    yield "perspective_lit_strip", lit
    # The transform program with its matrix in c0-c3, a fan with 32-bit indices and the texture.
    fan = (header(FMT_DECL_COLOR, PROG_TRANSFORM, FAN | INDEXED | WIDE, 3, vertices=5, narrow_lanes=True, draws=3) + matrix(IDENTITY) * 3 +
           viewport() + states((ZENABLE, [0]), (CULLMODE, [D3DCULL_NONE])) + [0, 0] +
           constants(0, [[0.5, 0, 0, 0], [0, 0.5, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]) + [0x83] + [0, 1, 2, 3, 4])
    for x, y in [(0, 0), (-1, -1), (1, -1), (1, 1), (-1, 1)]:
        fan += nums([x, y, 0.5]) + word(0xFF8080FF) + nums([x * 2, y * 2])
    yield "program_fan", fan
    # a0 loaded from c4.x picks the colour and texture coordinates read relatively.
    rel = (header(FMT_DECL_COLOR, PROG_RELATIVE, TRIANGLES, 1) + matrix(IDENTITY) * 3 + viewport() + states() +
           [0, 0] + constants(0, [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1], [2.5, 0, 0, 0],
                                  [0, 0, 0, 0], [0, 0, 0, 0], [1, 0, 0, 1], [0.5, 0.5, 0, 1]]) + [1])
    for x, y in [(-1, -1), (0, 1), (1, -1)]:
        rel += nums([x, y, 0.25]) + word(0xFFFFFFFF) + nums([0, 0])
    yield "relative_address", rel
    # The scalar program with fog and point size, over a tweened declaration's normals.
    scalar = (header(FMT_DECL_TWEEN, PROG_SCALAR, TRIANGLES, 1) + matrix(IDENTITY) * 3 + viewport() +
              states((FOGENABLE, [1]), (FOGSTART, num(0.0)), (FOGEND, num(1.0))) + [0, 0] +
              constants(0, [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1], [1, 1, 1, 0],
                            [0.5, 0.5, 0, 8], [1, 1, 1, 1], [2, 0, 0, 0]]) + [0x81])
    for x, y in [(-1, -1), (0, 1), (1, -1)]:
        scalar += nums([x, y, 0.5, 1, 0, 0, 1, x, y, 0.5])
    yield "scalar_program", scalar
    # Lines and points on the screen, the last pixel drawn.
    lines = (header(FMT_SCREEN_TEXTURED, NO_PROGRAM, LINE_STRIP, 3) + matrix(IDENTITY) * 3 + viewport() +
             states((LASTPIXEL, [1])) + [0, 0] + constants(0, []) + [0])
    for x, y in [(10, 10), (630, 20), (320, 470), (10, 10)]:
        lines += nums([x, y], 40) + nums([0.5, 1]) + word(0xFFFFFF00) + word(0) + nums([0, 0])
    yield "screen_lines", lines
    # Shorts: positions as they are, normals and texture coordinates scaled to [-1, 1] and [0, 1].
    packed = (header(FMT_DECL_PACKED, NO_PROGRAM, TRIANGLES, 1) + matrix(SCALE_MOVE, [0.01, 0.01, 0.01, 0, 0, 0]) +
              matrix(IDENTITY) * 2 + viewport() + states((LIGHTING, [0]), (CULLMODE, [D3DCULL_NONE])) + [0, 0] +
              constants(0, []) + [1])
    for x, y in [(-90, -90), (0, 90), (90, -90)]:
        packed += list(struct.pack("<4h2H2h", x, y, 50, 1, 0x8000, 0xFFFF, 0, -32767))
    yield "packed_declaration", packed
    # Stage 0 bump-maps stage 1's coordinates through a matrix of 1e30 and
    # infinity; the linear mip filter under a bias of 3e9.
    bump = (header(FMT_SCREEN_TEXTURED, NO_PROGRAM, TRIANGLES, 1) + matrix(IDENTITY) * 3 + viewport() + states() +
            [0, 0] + constants(0, []) + [0x81])
    for x, y, u, v in [(20, 20, 0, 0), (620, 20, 8, 0), (20, 460, 0, 8)]:
        bump += nums([x, y], 40) + nums([0.5, 1]) + word(0xFFFFFFFF) + word(0) + nums([u, v])
    bump += [6, STAGE0_OP, D3DTOP_BUMPENVMAP, STAGE1_OP, D3DTOP_MODULATE, BUMP00] + num(1e30) + [BUMP11] + num(INF)
    bump += [MIPFILTER0, D3DTEXF_LINEAR, LOD_BIAS0] + num(3e9)
    yield "bump_and_lod", bump
    points = header(FMT_XYZ_DIFFUSE, NO_PROGRAM, POINTS, 3) + matrix(IDENTITY) * 3 + viewport() + plain_rest
    for x in (-0.5, 0, 0.5):
        points += nums([x, x, 0.5]) + word(0xFFFFFFFF)
    yield "points", points
    # Hostile values where a frame reads them: a depth range of NaN, a depth
    # bias of infinity, a 1e30 projection, a NaN world, vertices of 3e9.
    hostile = (header(FMT_XYZ_DIFFUSE, NO_PROGRAM, TRIANGLES, 2) + matrix(SCALE_MOVE, [NAN, 1, 1, 0, 0, 0]) +
               matrix(IDENTITY) + matrix(FULL, [1e30, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]) +
               viewport(min_z=NAN, max_z=NAN) + states((DEPTHBIAS, num(INF)), (SLOPEBIAS, num(3e38))) +
               [0, 0] + constants(0, []) + [0])
    for v in [(3e9, 0, 0.5), (0, 3e9, 0.5), (-3e9, -3e9, 0.5), (0.5, 0, 1e30), (0, 0.5, -3e29), (INF, 0, 0)]:
        hostile += nums(v) + word(0xFFFF00FF)
    yield "hostile_values", hostile


os.makedirs(OUT, exist_ok=True)
for name, data in seeds():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(bytes(data))
