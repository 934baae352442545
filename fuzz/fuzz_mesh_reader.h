// The body shared by the fuzz targets of the STL, OBJ, PLY and OFF readers.
//
// Each input is read as a whole file of the target's format from an
// exact-size copy (a read past it is an AddressSanitizer report). A refusal
// must give a reason and leave no mesh; a mesh read must have every index in
// range and finite coordinates, and the writable formats' own image of it
// must read back to the same vertex list and faces.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mesh/mesh_format.h"

inline void fuzzMeshReader(MeshFileKind kind, const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  MeshGeometry mesh;
  std::string reason;
  if (!readMeshImage(bytes.data(), size, kind, &mesh, &reason)) {
    FUZZ_CHECK(!reason.empty() && mesh.positions.empty() && mesh.faces.empty());
    return;
  }
  const int32_t vertices = (int32_t)mesh.positions.size(), faces = (int32_t)mesh.faces.size();
  fuzzCheckFacesInRange(mesh.faces.data(), faces, vertices);
  for (const Vec3& p : mesh.positions) FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  if (kind == stl) return;  // STL writes corners, not the vertex list
  const MeshView view{mesh.positions.data(), vertices, mesh.faces.data(), faces};
  const std::vector<uint8_t> image = kind == obj ? objImage(view) : plyImage(view);
  MeshGeometry back;
  FUZZ_CHECK(readMeshImage(image.data(), image.size(), kind == obj ? obj : ply, &back, &reason));
  FUZZ_CHECK(back.positions.size() == mesh.positions.size() && back.faces.size() == mesh.faces.size());
  FUZZ_CHECK(std::memcmp(back.positions.data(), mesh.positions.data(), mesh.positions.size() * sizeof(Vec3)) == 0);
  FUZZ_CHECK(std::memcmp(back.faces.data(), mesh.faces.data(), mesh.faces.size() * sizeof(Face)) == 0);
}
