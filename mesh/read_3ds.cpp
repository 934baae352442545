// 3DS chunk walk, shared by the counting and the reading pass.
//
// The walk moves through the chunk tree in file order: a search for an id
// looks at the chunk header at the current position and, when the id differs,
// steps over that chunk by its length; it only goes into a chunk where a step
// enters it by skipping its 6-byte header. So both passes visit exactly the
// same objects, and the reading pass writes exactly the records that the
// counting pass totalled.
#include "core/progress.h"
#include "mesh/read_3ds.h"

#include <bit>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "3DS records are copied as they lie in the file");
static_assert(sizeof(Vec3) == 12 && sizeof(Face) == 12);

namespace {

constexpr uint16_t mainChunkId = 0x4D4D;
constexpr uint16_t editorChunkId = 0x3D3D;
constexpr uint16_t objectChunkId = 0x4000;
constexpr uint16_t triangleMeshChunkId = 0x4100;
constexpr uint16_t vertexListChunkId = 0x4110;
constexpr uint16_t faceListChunkId = 0x4120;

constexpr size_t headerBytes = 6;
constexpr size_t vertexRecordBytes = 12;
constexpr size_t faceRecordBytes = 8;
constexpr size_t notFound = std::numeric_limits<size_t>::max();

uint16_t read16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t read32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }

// Searches for a chunk with the given id from `position`, never looking at a
// header that does not lie wholly before `limit`. Gives its offset, or
// notFound when the search reaches the limit, meets a chunk too short to
// step over, or one whose length runs past the limit.
size_t findChunk(const uint8_t* data, size_t position, size_t limit, uint16_t id) {
  while (position < limit && limit - position >= headerBytes) {
    if (read16(data + position) == id) return position;
    uint32_t length = read32(data + position + 2);
    if (length < headerBytes || length > limit - position) return notFound;
    position += length;
  }
  return notFound;
}

enum class WalkEnd { finished, rejected };

struct WalkTotals {
  int32_t vertices = 0;
  int32_t faces = 0;
};

// Walks the image up to `end` (<= its size). With `copy` set the records are
// copied to the destinations as they are found.
WalkEnd walkChunks(const uint8_t* data, size_t end, bool copy, Vec3* positions, Face* faces, WalkTotals* totals) {
  size_t editor = findChunk(data, headerBytes, end, editorChunkId);
  if (editor == notFound) return WalkEnd::finished;
  size_t position = editor + headerBytes;
  for (;;) {
    size_t object = findChunk(data, position, end, objectChunkId);
    if (object == notFound) return WalkEnd::finished;  // the normal end of the file
    uint32_t objectLength = read32(data + object + 2);
    size_t objectEnd = (objectLength >= headerBytes && objectLength <= end - object) ? object + objectLength : end;
    // An object that cannot be read is stepped over as a whole; when its
    // extent is unknown that ends the walk.
    position = objectEnd;

    size_t name = object + headerBytes;
    const void* nameEnd = std::memchr(data + name, 0, objectEnd - name);
    if (nameEnd == nullptr) continue;
    size_t afterName = (size_t)((const uint8_t*)nameEnd - data) + 1;

    size_t mesh = findChunk(data, afterName, objectEnd, triangleMeshChunkId);
    if (mesh == notFound) continue;
    size_t vertexList = findChunk(data, mesh + headerBytes, objectEnd, vertexListChunkId);
    if (vertexList == notFound) continue;
    if (end - vertexList < headerBytes + 2) return WalkEnd::rejected;
    uint32_t n = read16(data + vertexList + headerBytes);
    size_t vertexRecords = vertexList + headerBytes + 2;
    if ((end - vertexRecords) / vertexRecordBytes < n) return WalkEnd::rejected;
    size_t afterVertices = vertexRecords + n * vertexRecordBytes;

    size_t faceList = findChunk(data, afterVertices, objectEnd, faceListChunkId);
    if (faceList == notFound) continue;
    if (end - faceList < headerBytes + 2) return WalkEnd::rejected;
    uint32_t m = read16(data + faceList + headerBytes);
    size_t faceRecords = faceList + headerBytes + 2;
    if ((end - faceRecords) / faceRecordBytes < m) return WalkEnd::rejected;
    const uint8_t* faceBytes = data + faceRecords;
    for (uint32_t f = 0; f < m; f++) {
      const uint8_t* record = faceBytes + f * faceRecordBytes;
      if (read16(record) >= n || read16(record + 2) >= n || read16(record + 4) >= n) return WalkEnd::rejected;
    }
    if (n > (uint32_t)(std::numeric_limits<int32_t>::max() - totals->vertices) ||
        m > (uint32_t)(std::numeric_limits<int32_t>::max() - totals->faces))
      return WalkEnd::rejected;

    if (copy) {
      if (n > 0) std::memcpy(positions + totals->vertices, data + vertexRecords, n * vertexRecordBytes);
      Face* out = faces + totals->faces;
      int32_t base = totals->vertices;
      ProgressCounter counter(65536);
      for (uint32_t f = 0; f < m; f++) {
        if (counter.tick()) return WalkEnd::rejected;  // asked to stop: the load is dropped
        const uint8_t* record = faceBytes + f * faceRecordBytes;
        out[f] = Face{base + read16(record), base + read16(record + 2), base + read16(record + 4)};
      }
    }
    totals->vertices += (int32_t)n;
    totals->faces += (int32_t)m;
    position = faceRecords + m * faceRecordBytes;
  }
}

}  // namespace

Mesh3dsCounts scan3dsCounts(const uint8_t* data, size_t size) {
  Mesh3dsCounts rejected{false, 0, 0};
  if (size < headerBytes || read16(data) != mainChunkId || read32(data + 2) != size) return rejected;
  WalkTotals totals;
  if (walkChunks(data, size, false, nullptr, nullptr, &totals) == WalkEnd::rejected) return rejected;
  return Mesh3dsCounts{true, totals.vertices, totals.faces};
}

Mesh3dsRead read3dsMesh(const uint8_t* data, size_t size, Vec3* positions, Face* faces) {
  if (size < headerBytes || read16(data) != mainChunkId) return Mesh3dsRead{0, 0};
  size_t end = read32(data + 2);
  if (end > size) end = size;
  WalkTotals totals;
  walkChunks(data, end, true, positions, faces, &totals);
  return Mesh3dsRead{totals.vertices, totals.faces};
}
