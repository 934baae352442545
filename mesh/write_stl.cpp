// Binary STL image: an 80-byte header (text that does not start with
// "solid", so no reader takes it for ASCII), the uint32 face count, then per
// face the unit normal of its corners (zero for a degenerate face), the
// three corners as float32 x, y, z and a zero attribute word.
#include <cmath>
#include <cstring>

#include "mesh/mesh_geometry.h"

namespace {

// The facet normal, worked out in double and rounded once.
Vec3 facetNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  const double u[3] = {(double)b.x - a.x, (double)b.y - a.y, (double)b.z - a.z};
  const double v[3] = {(double)c.x - a.x, (double)c.y - a.y, (double)c.z - a.z};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0) || !std::isfinite(length)) return Vec3{0, 0, 0};
  return Vec3{(float)(n[0] / length), (float)(n[1] / length), (float)(n[2] / length)};
}

}  // namespace

std::vector<uint8_t> stlImage(const MeshView& mesh) {
  std::vector<uint8_t> image(84 + (size_t)mesh.faceCount * 50, 0);
  static const char text[] = "binary STL written by Taminel";
  char header[80];
  std::memset(header, ' ', sizeof header);
  std::memcpy(header, text, sizeof text - 1);
  std::memcpy(image.data(), header, sizeof header);
  const uint32_t count = (uint32_t)mesh.faceCount;
  std::memcpy(image.data() + 80, &count, 4);
  uint8_t* at = image.data() + 84;
  for (int32_t f = 0; f < mesh.faceCount; ++f, at += 50) {
    const Face& face = mesh.faces[f];
    const Vec3 corners[3] = {mesh.positions[face.a], mesh.positions[face.b], mesh.positions[face.c]};
    const Vec3 normal = facetNormal(corners[0], corners[1], corners[2]);
    std::memcpy(at, &normal, 12);
    std::memcpy(at + 12, corners, 36);  // float32 little-endian, like the store
  }
  return image;
}
