# Writes the seed inputs of the csg_boolean fuzz target: two overlapping
# tetrahedra, a flat pair of coplanar squares, and a pair with NaN and huge
# coordinates. Coordinate byte b reads (b % 16) * 0.25 + (b // 16) * 1e-5;
# bytes 248..255 are NaN, inf, -inf, 1e30, -1e30, 1e-7, 0.1, 0.100001.
import os

here = os.path.dirname(os.path.abspath(__file__))


def mesh(points, faces):
    out = [len(points) - 1, len(faces)]
    for p in points:
        out += list(p) + [0]
    for f in faces:
        out += list(f)
    return out


tetra = [(0, 0, 0), (8, 0, 0), (0, 8, 0), (0, 0, 8)]
tetra_faces = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]
square = [(0, 0, 0), (8, 0, 0), (8, 8, 0), (0, 8, 0)]
square_faces = [(0, 1, 2), (0, 2, 3)]
seeds = {
    "tetrahedra": mesh(tetra, tetra_faces) + mesh(tetra, tetra_faces) + [2, 1, 1, 2, 2, 2, 2, 1, 0, 1, 0],
    "coplanar_squares": mesh(square, square_faces) + mesh(square, square_faces) + [1, 0, 1, 4, 4, 0, 1, 0, 0],
    "special_values": mesh([(248, 0, 0), (251, 8, 0), (0, 8, 253)], [(0, 1, 2)])
    + mesh(tetra, tetra_faces) + [2, 1, 0, 255, 254, 0, 3, 1],
}
for name, values in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(bytes(values))
