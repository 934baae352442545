// 3DS reader: a flat chunk walk over a file image in two passes, a counting
// pass (scan3dsCounts) and a reading pass (read3dsMesh) that copies every
// mesh object's vertices and faces, in file order, into one mesh.
//
// A chunk is a uint16 id and a uint32 length that counts its 6-byte header
// and everything inside it; all numbers are little-endian. The walk enters
// the main chunk (0x4D4D), the editor chunk (0x3D3D), each object (0x4000,
// whose NUL-terminated name is skipped) and its triangle mesh (0x4100), reads
// the vertex list (0x4110: uint16 n, n records of x, y, z float32) and the
// face list (0x4120: uint16 m, m records of uint16 a, b, c and a flags word,
// which is dropped) and steps over every other chunk by its length.
//
// Both passes make the same walk and never read outside the image:
//  - A search that meets a chunk whose length is below 6, or reaches past
//    the end of the walk, ends the walk (what was found so far stands).
//  - The searches for the mesh, vertex list and face list stay inside the
//    current object (its length, when that is at least 6 and inside the
//    walk; otherwise up to the end of the walk, so objects whose inner
//    lengths are 0 still read). An object without a triangle mesh (a light
//    or a camera), or whose mesh lacks a vertex or face list, adds nothing
//    and the walk goes on with the next object.
//  - A vertex or face count whose records would pass the end of the walk,
//    a face index at or above its object's vertex count, or totals beyond
//    the int32 range reject the image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/mesh_store.h"

struct Mesh3dsCounts {
  bool accepted;     // false: not a 3DS image, or a malformed one
  int32_t vertices;  // totals over all mesh objects (0 when rejected)
  int32_t faces;
};

// Counting pass. Also rejects an image whose first word is not 0x4D4D or
// whose main-chunk length differs from `size`.
Mesh3dsCounts scan3dsCounts(const uint8_t* data, size_t size);

struct Mesh3dsRead {
  int32_t vertices;  // numbers of records copied
  int32_t faces;
};

// Reading pass: copies the vertices to positions[0 ..] and the faces, with
// each object's indices raised by the number of vertices of the objects
// before it, to faces[0 ..]. Checks only the first word; the walk ends at the
// main-chunk length or at `size`, whichever comes first. The destinations
// must have room for the totals that scan3dsCounts gave for this image.
Mesh3dsRead read3dsMesh(const uint8_t* data, size_t size, Vec3* positions, Face* faces);
