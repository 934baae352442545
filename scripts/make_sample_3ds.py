#!/usr/bin/env python3
"""Writes small sample .3ds files for trying out and testing the mesh tools.

    torus.3ds          one object, 64 x 32 segments: 2048 vertices, 4096 faces
    sphere.3ds         one object, 48 x 24 segments: 1106 vertices, 2208 faces
    box_and_dome.3ds   two objects: an open-topped box (8 x 8 quads a side,
                       16 x 16 on the bottom) and a dome that closes it; the
                       box's top rim and the dome's rim are the same 64
                       positions, bit for bit, stored once in each object,
                       so welding joins them into one closed surface

Every face runs counter-clockwise seen from outside. Besides the chunks the
reader takes, the files carry what modelling packages write around them (a
version, a material, mapping coordinates, local axes, material groups,
smoothing groups and a key-frame header), so the reader's stepping over
unknown chunks is exercised too. The output is the same on every run.

Usage: make_sample_3ds.py [output directory, default samples/ beside scripts/]
"""

import math
import os
import struct
import sys


def chunk(chunk_id, *parts):
    body = b"".join(parts)
    return struct.pack("<HI", chunk_id, 6 + len(body)) + body


def cstr(text):
    return text.encode("ascii") + b"\0"


def f32(value):
    """Rounds to float32, so positions that must agree do so exactly."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def material_block(name, rgb):
    return chunk(0xAFFF,
                 chunk(0xA000, cstr(name)),
                 chunk(0xA020, chunk(0x0011, bytes(rgb))))


def mesh_object(name, vertices, faces, material):
    assert len(vertices) <= 0xFFFF and len(faces) <= 0xFFFF
    assert all(0 <= i < len(vertices) for face in faces for i in face)
    vertex_list = chunk(0x4110, struct.pack("<H", len(vertices)),
                        b"".join(struct.pack("<3f", *v) for v in vertices))
    # Planar mapping coordinates from x and y: only there to be stepped over.
    mapping = chunk(0x4140, struct.pack("<H", len(vertices)),
                    b"".join(struct.pack("<2f", (v[0] + 1) / 2, (v[1] + 1) / 2) for v in vertices))
    local_axes = chunk(0x4160, struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0))
    face_records = b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in faces)
    material_group = chunk(0x4130, cstr(material), struct.pack("<H", len(faces)),
                           b"".join(struct.pack("<H", f) for f in range(len(faces))))
    smoothing = chunk(0x4150, b"".join(struct.pack("<I", 1) for _ in faces))
    face_list = chunk(0x4120, struct.pack("<H", len(faces)), face_records, material_group, smoothing)
    return chunk(0x4000, cstr(name), chunk(0x4100, vertex_list, mapping, local_axes, face_list))


def file_image(objects, materials):
    editor = chunk(0x3D3D,
                   chunk(0x3D3E, struct.pack("<I", 3)),
                   *[material_block(name, rgb) for name, rgb in materials],
                   chunk(0x0100, struct.pack("<f", 1.0)),
                   *objects)
    keyframer = chunk(0xB000, chunk(0xB00A, struct.pack("<H", 5), cstr("MAXSCENE"), struct.pack("<I", 100)))
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)), editor, keyframer)


def faces_point_outward(vertices, faces, inner_point):
    """Each face's normal (b - a) x (c - b) points away from inner_point(centroid)."""
    for a, b, c in faces:
        A, B, C = vertices[a], vertices[b], vertices[c]
        u = [B[i] - A[i] for i in range(3)]
        w = [C[i] - B[i] for i in range(3)]
        n = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        centroid = [(A[i] + B[i] + C[i]) / 3 for i in range(3)]
        inner = inner_point(centroid)
        if sum(n[i] * (centroid[i] - inner[i]) for i in range(3)) <= 0:
            return False
    return True


def origin(_):
    return (0.0, 0.0, 0.0)


def torus_core(p, major=1.0):
    r = math.hypot(p[0], p[1])
    return (major * p[0] / r, major * p[1] / r, 0.0)


def quad(faces, a, b, c, d):
    """Two triangles of the quad a b c d, given counter-clockwise."""
    faces.append((a, b, c))
    faces.append((a, c, d))


def torus(segments=64, sides=32, major=1.0, minor=0.4):
    vertices, faces = [], []
    for i in range(segments):
        u = 2 * math.pi * i / segments
        for j in range(sides):
            w = 2 * math.pi * j / sides
            r = major + minor * math.cos(w)
            vertices.append((f32(r * math.cos(u)), f32(r * math.sin(u)), f32(minor * math.sin(w))))
    at = lambda i, j: (i % segments) * sides + j % sides
    for i in range(segments):
        for j in range(sides):
            quad(faces, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1))
    return vertices, faces


def sphere(segments=48, rings=24, radius=1.0):
    vertices = [(0.0, 0.0, f32(radius))]
    for k in range(1, rings):
        t = math.pi * k / rings
        for i in range(segments):
            u = 2 * math.pi * i / segments
            vertices.append((f32(radius * math.sin(t) * math.cos(u)),
                             f32(radius * math.sin(t) * math.sin(u)),
                             f32(radius * math.cos(t))))
    vertices.append((0.0, 0.0, f32(-radius)))
    south = len(vertices) - 1
    at = lambda k, i: 1 + (k - 1) * segments + i % segments
    faces = []
    for i in range(segments):
        faces.append((0, at(1, i), at(1, i + 1)))
        faces.append((south, at(rings - 1, i + 1), at(rings - 1, i)))
    for k in range(1, rings - 1):
        for i in range(segments):
            quad(faces, at(k, i), at(k + 1, i), at(k + 1, i + 1), at(k, i + 1))
    return vertices, faces


def grid(k):
    """k + 1 float32 coordinates from -1 to 1, the same values in every object."""
    return [f32(-1 + 2 * i / k) for i in range(k + 1)]


def square_rim(k):
    """The 4k points of the square's border, counter-clockwise seen from +z."""
    g = grid(k)
    rim = [(g[i], g[0]) for i in range(k)]
    rim += [(g[k], g[j]) for j in range(k)]
    rim += [(g[k - i], g[k]) for i in range(k)]
    rim += [(g[0], g[k - j]) for j in range(k)]
    return rim


def open_box(k=8):
    """The walls (k x k quads each) and the bottom ((2k) x (2k)) of the cube
    -1 .. 1, without its top; the top rim is the last ring of the walls."""
    rim = square_rim(2 * k)
    heights = grid(k)
    vertices, faces = [], []
    ring = len(rim)
    for z in heights:
        vertices.extend((x, y, z) for x, y in rim)
    for level in range(k):
        for i in range(ring):
            a = level * ring + i
            b = level * ring + (i + 1) % ring
            quad(faces, a, b, b + ring, a + ring)
    # Bottom: a grid whose border reuses the walls' lowest ring.
    g = grid(2 * k)
    index = {}
    for i, (x, y) in enumerate(rim):
        index[(x, y)] = i
    for y in g:
        for x in g:
            if (x, y) not in index:
                index[(x, y)] = len(vertices)
                vertices.append((x, y, heights[0]))
    n = len(g)
    for j in range(n - 1):
        for i in range(n - 1):
            # Seen from below (outside) this runs counter-clockwise.
            quad(faces, index[(g[i], g[j])], index[(g[i], g[j + 1])],
                 index[(g[i + 1], g[j + 1])], index[(g[i + 1], g[j])])
    return vertices, faces, rim


def dome(rim, k=16, height=0.9):
    """A cap over the square -1 .. 1 at z = 1: a (k x k) grid lifted by a
    rounded bump that is 0 on the border, whose rim is exactly `rim`."""
    g = grid(k)
    vertices, index = [], {}
    for y in g:
        for x in g:
            on_rim = x in (g[0], g[k]) or y in (g[0], g[k])
            lift = 0.0 if on_rim else height * math.sqrt(max(0.0, (1 - x * x) * (1 - y * y)))
            index[(x, y)] = len(vertices)
            vertices.append((x, y, f32(1.0 + lift)))
    assert all((x, y) in index for x, y in rim)
    faces = []
    for j in range(k):
        for i in range(k):
            quad(faces, index[(g[i], g[j])], index[(g[i + 1], g[j])],
                 index[(g[i + 1], g[j + 1])], index[(g[i], g[j + 1])])
    return vertices, faces


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples")
    os.makedirs(out, exist_ok=True)

    images = {}
    tv, tf = torus()
    assert faces_point_outward(tv, tf, torus_core)
    images["torus.3ds"] = file_image([mesh_object("Torus", tv, tf, "Gold")], [("Gold", (230, 180, 40))])
    sv, sf = sphere()
    assert faces_point_outward(sv, sf, origin)
    images["sphere.3ds"] = file_image([mesh_object("Sphere", sv, sf, "Blue")], [("Blue", (40, 90, 230))])
    bv, bf, rim = open_box()
    dv, df = dome(rim)
    assert faces_point_outward(bv, bf, origin) and faces_point_outward(dv, df, origin)
    top_rim = {v for v in bv if v[2] == 1.0}
    dome_rim = {v for v in dv if v[2] == 1.0}
    assert top_rim == dome_rim and len(top_rim) == len(rim)
    images["box_and_dome.3ds"] = file_image(
        [mesh_object("Box", bv, bf, "Grey"), mesh_object("Dome", dv, df, "Red")],
        [("Grey", (160, 160, 160)), ("Red", (220, 40, 40))])

    for name, image in images.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(image)


if __name__ == "__main__":
    main()
