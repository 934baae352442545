// Binary little-endian PLY image: the header (vertex x, y, z as float, the
// face list as uchar count and int indices), then the vertex records and one
// record per face (3 and its three indices).
#include <cstring>
#include <string>

#include "mesh/mesh_geometry.h"

std::vector<uint8_t> plyImage(const MeshView& mesh) {
  const std::string header = "ply\nformat binary_little_endian 1.0\ncomment written by Taminel\nelement vertex " +
                             std::to_string(mesh.vertexCount) +
                             "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                             std::to_string(mesh.faceCount) + "\nproperty list uchar int vertex_indices\nend_header\n";
  std::vector<uint8_t> image(header.size() + (size_t)mesh.vertexCount * 12 + (size_t)mesh.faceCount * 13);
  uint8_t* at = image.data();
  std::memcpy(at, header.data(), header.size());
  at += header.size();
  if (mesh.vertexCount > 0) std::memcpy(at, mesh.positions, (size_t)mesh.vertexCount * 12);
  at += (size_t)mesh.vertexCount * 12;
  for (int32_t f = 0; f < mesh.faceCount; ++f, at += 13) {
    at[0] = 3;
    std::memcpy(at + 1, &mesh.faces[f], 12);
  }
  return image;
}
