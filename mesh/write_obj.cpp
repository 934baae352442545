// Wavefront OBJ image: a comment line with the counts, one "v x y z" line
// per vertex and one "f a b c" line (1-based) per face. Coordinates carry 9
// significant digits, which read back to the same float32.
#include <charconv>
#include <cstring>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"

namespace {

char* putText(char* at, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(at, text, length);
  return at + length;
}

char* putFloat(char* at, float value) {
  *at++ = ' ';
  return std::to_chars(at, at + 32, value, std::chars_format::general, 9).ptr;
}

char* putIndex(char* at, int32_t index) {
  *at++ = ' ';
  return std::to_chars(at, at + 16, (int64_t)index + 1).ptr;
}

}  // namespace

std::vector<uint8_t> objImage(const MeshView& mesh) {
  // A vertex line takes at most 2 + 3 x 17 bytes, a face line 2 + 3 x 12.
  std::vector<uint8_t> image(128 + (size_t)mesh.vertexCount * 56 + (size_t)mesh.faceCount * 40);
  char* start = (char*)image.data();
  char* at = start;
  at = putText(at, "# written by Taminel: ");
  at = std::to_chars(at, at + 16, mesh.vertexCount).ptr;
  at = putText(at, " vertices, ");
  at = std::to_chars(at, at + 16, mesh.faceCount).ptr;
  at = putText(at, " faces\n");
  progressTotal((uint64_t)mesh.vertexCount + (uint64_t)mesh.faceCount);
  ProgressCounter counter;
  for (int32_t v = 0; v < mesh.vertexCount && !counter.tick(); ++v) {
    *at++ = 'v';
    at = putFloat(at, mesh.positions[v].x);
    at = putFloat(at, mesh.positions[v].y);
    at = putFloat(at, mesh.positions[v].z);
    *at++ = '\n';
  }
  for (int32_t f = 0; f < mesh.faceCount && !counter.tick(); ++f) {  // asked to stop: not written
    *at++ = 'f';
    at = putIndex(at, mesh.faces[f].a);
    at = putIndex(at, mesh.faces[f].b);
    at = putIndex(at, mesh.faces[f].c);
    *at++ = '\n';
  }
  image.resize((size_t)(at - start));
  return image;
}
