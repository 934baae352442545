// Wavefront OBJ reader on the tinyobjloader parser, whose streaming form
// hands over each "v" line's coordinates and each "f" line's raw indices in
// file order. The vertices are kept as listed; an index i > 0 names vertex
// i - 1, an index i < 0 the vertex |i| places back from the last one listed
// so far; 0, or one past the vertices, refuses the file. A face of n >= 3
// corners becomes a fan of n - 2 triangles; faces of fewer corners, lines,
// points, normals, texture coordinates, groups and materials are not kept
// (no material file is opened). A UTF-16 text (told by its byte-order mark)
// is read as the 8-bit text of its characters below 256.
#include <cmath>
#include <limits>
#include <streambuf>
#include <istream>

#include <tiny_obj_loader.h>

#include "mesh/mesh_geometry.h"

namespace {

// The file's bytes as a stream, read in place.
struct ByteStream : std::streambuf {
  ByteStream(const uint8_t* data, size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(begin, begin, begin + size);
  }
};

struct ObjReading {
  MeshGeometry* mesh;
  std::string reason;  // the first fault found; later lines are not looked at
  int64_t faceLines = 0;
};

void takeVertex(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z, tinyobj::real_t) {
  ObjReading& reading = *static_cast<ObjReading*>(user);
  if (!reading.reason.empty()) return;
  const Vec3 p{(float)x, (float)y, (float)z};
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
    reading.reason = "vertex " + groupedDecimal(reading.mesh->positions.size() + 1) +
                     " has a coordinate that is not a finite number";
    return;
  }
  if (reading.mesh->positions.size() >= (size_t)std::numeric_limits<int32_t>::max()) {
    reading.reason = "more vertices than one mesh can hold";
    return;
  }
  reading.mesh->positions.push_back(p);
}

void takeFace(void* user, tinyobj::index_t* corners, int count) {
  ObjReading& reading = *static_cast<ObjReading*>(user);
  ++reading.faceLines;
  if (!reading.reason.empty()) return;
  const int64_t listed = (int64_t)reading.mesh->positions.size();
  int32_t first = 0, previous = 0;
  for (int k = 0; k < count; ++k) {
    const int64_t raw = corners[k].vertex_index;
    const int64_t index = raw > 0 ? raw - 1 : listed + raw;
    if (raw == 0 || index < 0 || index >= listed) {
      reading.reason = "face " + groupedDecimal((uint64_t)reading.faceLines) + ": vertex index " + std::to_string(raw) +
                       " does not name one of the " + groupedDecimal((uint64_t)listed) + " vertices listed before it";
      return;
    }
    if (k == 0) first = (int32_t)index;
    if (k >= 2) {
      if (reading.mesh->faces.size() >= (size_t)std::numeric_limits<int32_t>::max()) {
        reading.reason = "more faces than one mesh can hold";
        return;
      }
      reading.mesh->faces.push_back(Face{first, previous, (int32_t)index});
    }
    previous = (int32_t)index;
  }
}

// The characters of a UTF-16 text with a byte-order mark, those above 255
// as '?'; false for any other text.
bool narrowUtf16(const uint8_t* data, size_t size, std::vector<uint8_t>* narrow) {
  if (size < 2 || !((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) return false;
  const bool bigEndian = data[0] == 0xFE;
  narrow->reserve(size / 2);
  for (size_t at = 2; at + 1 < size; at += 2) {
    const unsigned code = bigEndian ? (unsigned)data[at] << 8 | data[at + 1] : (unsigned)data[at + 1] << 8 | data[at];
    narrow->push_back(code < 256 ? (uint8_t)code : (uint8_t)'?');
  }
  return true;
}

}  // namespace

bool readObjMesh(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  mesh->positions.clear();
  mesh->faces.clear();
  std::vector<uint8_t> narrow;
  if (narrowUtf16(data, size, &narrow)) {
    data = narrow.data();
    size = narrow.size();
  }
  ObjReading reading{mesh, {}};
  tinyobj::callback_t callback;
  callback.vertex_cb = takeVertex;
  callback.index_cb = takeFace;
  ByteStream bytes(data, size);
  std::istream stream(&bytes);
  std::string warning, error;
  const bool parsed = tinyobj::LoadObjWithCallback(stream, callback, &reading, nullptr, &warning, &error);
  if (!parsed || !reading.reason.empty()) {
    *reason = !reading.reason.empty() ? reading.reason : error.substr(0, error.find('\n'));
    if (reason->empty()) *reason = "the OBJ text cannot be read";
    return false;
  }
  return true;
}
