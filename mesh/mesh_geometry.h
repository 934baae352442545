// A mesh as a file reader gives it and a writer takes it: positions and
// triangles in the file's own order and indexing, apart from the current
// mesh, so readers and writers work on any mesh and keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh_store.h"

struct MeshGeometry {
  std::vector<Vec3> positions;
  std::vector<Face> faces;
};

// A mesh to be written: vertexCount positions and faceCount triangles whose
// indices lie in 0 .. vertexCount - 1.
struct MeshView {
  const Vec3* positions;
  int32_t vertexCount;
  const Face* faces;
  int32_t faceCount;
};

// Readers of the mesh file formats. Each takes the file's bytes (exactly
// `size` of them are read, no terminator is needed), fills `mesh` and gives
// true, or gives false with `reason` saying what is wrong ("STL facet count
// 1000 needs 50,084 bytes, file has 684"). Every index is checked against the
// vertex count and every coordinate for being finite; a count is trusted
// only as far as the data can hold its records. Polygons become fans of
// triangles (v0, vi, vi+1); the vertex list is kept as the file gives it,
// unreferenced and repeated vertices included.
bool readStlMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason);
bool readObjMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason);
bool readPlyMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason);
bool readOffMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason);

// Byte images of the writable formats, in face and vertex order, nothing
// renumbered: binary STL (three corners per face, the facet normal
// computed), Wavefront OBJ (coordinates with 9 significant digits, which
// read back to the same float), binary little-endian PLY.
std::vector<uint8_t> stlImage(const MeshView& mesh);
std::vector<uint8_t> objImage(const MeshView& mesh);
std::vector<uint8_t> plyImage(const MeshView& mesh);

// 1234567 -> "1,234,567", for the readers' reasons.
std::string groupedDecimal(uint64_t value);
