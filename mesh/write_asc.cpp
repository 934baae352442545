// ASC writer: the text file of a mesh (`save obj.`: the current mesh as last
// drawn).
//
//   Ambient light color: Red=0.3 Green=0.3 Blue=0.3
//   Named Object: "Object01"
//   Tri-mesh, Vertices:  V Faces:  F
//   Vertex list:
//   Vertex  i:  X:  x Y:  y Z:  z                       (per vertex)
//   Face list:
//   Face f:    A: a  B:  b C: c  AB:1 BC:1 CA:1         (per face, then)
//   Material:"r0g0b255a255"
//
// Lines end in CR LF; the count line and the two list headings end in a
// space before it, the face line in two. Integers are plain decimal;
// coordinates come from formatFixed, whose minus sign takes the place of the
// second space in front of the number. The image is measured line by line
// first, so the page memory for it is exactly the file's size.
#include <cstring>
#include <string>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"
#include "core/format_decimal.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "platform/platform.h"

namespace {

// Longest line: a vertex line with 10-digit numbers and 46-byte coordinates.
constexpr size_t lineCapacity = 256;

char* put(char* at, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(at, text, length);
  return at + length;
}

char* putDecimal(char* at, uint32_t value) {
  formatDecimal(value, at);
  return at + std::strlen(at);
}

size_t headerLines(const MeshView& m, char* line) {
  char* at = line;
  at = put(at, "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n");
  at = put(at, "Named Object: \"Object01\"\r\n");
  at = put(at, "Tri-mesh, Vertices:  ");
  at = putDecimal(at, (uint32_t)m.vertexCount);
  at = put(at, " Faces:  ");
  at = putDecimal(at, (uint32_t)m.faceCount);
  at = put(at, " \r\n");
  at = put(at, "Vertex list: \r\n");
  return (size_t)(at - line);
}

size_t vertexLine(const MeshView& m, char* line, int32_t i) {
  const Vec3& p = m.positions[i];
  char* at = line;
  at = put(at, "Vertex  ");
  at = putDecimal(at, (uint32_t)i);
  at = put(at, ":  X:  ");
  at = formatFixed(p.x, at);
  at = put(at, " Y:  ");
  at = formatFixed(p.y, at);
  at = put(at, " Z:  ");
  at = formatFixed(p.z, at);
  at = put(at, "\r\n");
  return (size_t)(at - line);
}

size_t faceListHeading(char* line) { return (size_t)(put(line, "Face list: \r\n") - line); }

size_t faceLines(const MeshView& m, char* line, int32_t f) {
  const Face& face = m.faces[f];
  char* at = line;
  at = put(at, "Face ");
  at = putDecimal(at, (uint32_t)f);
  at = put(at, ":    A: ");
  at = putDecimal(at, (uint32_t)face.a);
  at = put(at, "  B:  ");
  at = putDecimal(at, (uint32_t)face.b);
  at = put(at, " C: ");
  at = putDecimal(at, (uint32_t)face.c);
  at = put(at, "  AB:1 BC:1 CA:1  \r\n");
  at = put(at, "Material:\"r0g0b255a255\"\r\n");
  return (size_t)(at - line);
}

// Formats every line into `line`; with an image, appends it there. Gives the
// total length.
size_t buildAscImage(const MeshView& m, char* image) {
  char line[lineCapacity];
  size_t total = 0;
  auto emit = [&](size_t length) {
    if (image) std::memcpy(image + total, line, length);
    total += length;
  };
  ProgressCounter counter;
  emit(headerLines(m, line));
  for (int32_t i = 0; i < m.vertexCount && !counter.tick(); ++i) emit(vertexLine(m, line, i));
  emit(faceListHeading(line));
  for (int32_t f = 0; f < m.faceCount && !counter.tick(); ++f) emit(faceLines(m, line, f));
  return total;  // short when asked to stop: nothing is written then
}

}  // namespace

bool saveAscMesh(const char* path, const MeshView& m) {
  if ((m.vertexCount > 0 && m.positions == nullptr) || (m.faceCount > 0 && m.faces == nullptr)) {
    reportUnwritten(path, "the mesh is not there");
    return false;
  }
  announceProgress("Writing ASC file ..");
  progressTotal(2 * ((uint64_t)m.vertexCount + (uint64_t)m.faceCount));
  size_t size = buildAscImage(m, nullptr);
  char* image = (char*)allocateMeshArray(size);
  if (image == nullptr) return false;
  buildAscImage(m, image);
  if (progressSettleCancelled()) {
    pageFree(image, size);
    return false;
  }
  std::string reason;
  bool written = writeWholeFile(path, image, size, &reason);
  pageFree(image, size);
  if (!written) reportUnwritten(path, reason.c_str());
  return written;
}

bool saveAscTo(const MeshStore& mesh, const char* path) { return saveAscMesh(path, viewedMesh(mesh)); }

void saveAsc(const MeshStore& mesh) { saveAscTo(mesh, "object.asc"); }
