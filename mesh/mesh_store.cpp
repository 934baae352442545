// The mesh store: the current mesh's counts and arrays, allocated together
// from page memory (zero-filled, page aligned) with the capacities that leave
// spare bytes after the last record, and the preparation that rebuilds every
// derived array after a change of the geometry.
#include "mesh/mesh_store.h"

#include <immintrin.h>

#include <cfloat>

#include "platform/platform.h"
#include "core/vecmath.h"

MeshStore meshStore;

namespace {

template <typename T>
void releaseArray(T*& array, size_t& capacity) {
  if (array) pageFree(array, capacity);
  array = nullptr;
  capacity = 0;
}

// Puts a fresh array in place of an array of the store.
template <typename T>
void replaceArray(T*& array, size_t& capacity, void* fresh, size_t bytes) {
  releaseArray(array, capacity);
  array = static_cast<T*>(fresh);
  capacity = bytes;
}

}  // namespace

void* allocateMeshArray(size_t bytes) {
  void* memory = pageAlloc(bytes);
  if (!memory) platformMessageBox("Memory fail.");
  return memory;
}

// Every new array is had before any old one is let go: when one cannot be
// had, the new ones go back and the store stays exactly as it was, so the
// mesh in it can still be drawn.
bool allocateMeshStore(MeshStore& mesh, MeshStoreMode mode) {
  if (mesh.vertexCount < 0 || mesh.faceCount < 0) return false;
  const size_t bytes[9] = {vertexPositionsBytes(mesh.vertexCount), faceVerticesBytes(mesh.faceCount),
                           edgeListBytes(mesh.faceCount),          faceArrayBytes(mesh.faceCount),
                           vertexArrayBytes(mesh.vertexCount),     vertexArrayBytes(mesh.vertexCount),
                           vertexArrayBytes(mesh.vertexCount),     faceArrayBytes(mesh.faceCount),
                           texCoordBytes(mesh.vertexCount)};
  void* fresh[9] = {};
  const int first = mode == meshStoreWhole ? 0 : 2;
  for (int k = first; k < 9; ++k) {
    fresh[k] = allocateMeshArray(bytes[k]);
    if (fresh[k]) continue;
    for (int j = first; j < k; ++j) pageFree(fresh[j], bytes[j]);
    return false;
  }
  if (mode == meshStoreWhole) {
    replaceArray(mesh.vertexPositions, mesh.vertexPositionsCapacity, fresh[0], bytes[0]);
    replaceArray(mesh.faceVertices, mesh.faceVerticesCapacity, fresh[1], bytes[1]);
  }
  replaceArray(mesh.edgeList, mesh.edgeListCapacity, fresh[2], bytes[2]);
  replaceArray(mesh.faceNormals, mesh.faceNormalsCapacity, fresh[3], bytes[3]);
  replaceArray(mesh.vertexNormals, mesh.vertexNormalsCapacity, fresh[4], bytes[4]);
  replaceArray(mesh.viewVertexPositions, mesh.viewVertexPositionsCapacity, fresh[5], bytes[5]);
  replaceArray(mesh.viewVertexNormals, mesh.viewVertexNormalsCapacity, fresh[6], bytes[6]);
  replaceArray(mesh.viewFaceNormals, mesh.viewFaceNormalsCapacity, fresh[7], bytes[7]);
  replaceArray(mesh.vertexTexCoords, mesh.vertexTexCoordsCapacity, fresh[8], bytes[8]);
  return true;
}

// Room for the records and the 16 spare bytes that vector loads read past
// the last one; the operations that install their own arrays size them by
// their own rules, so the capacities above are not required.
bool meshStoreHoldsCounts(const MeshStore& mesh) {
  if (mesh.vertexCount < 0 || mesh.faceCount < 0) return false;
  const size_t vertices = (size_t)mesh.vertexCount, faces = (size_t)mesh.faceCount, spare = 16;
  const struct {
    const void* array;
    size_t capacity, bytes;
  } arrays[] = {
      {mesh.vertexPositions, mesh.vertexPositionsCapacity, vertices * sizeof(Vec3) + spare},
      {mesh.faceVertices, mesh.faceVerticesCapacity, faces * sizeof(Face) + spare},
      {mesh.edgeList, mesh.edgeListCapacity, faces * 3 * sizeof(Edge) + spare},
      {mesh.faceNormals, mesh.faceNormalsCapacity, faces * sizeof(Vec3) + spare},
      {mesh.vertexNormals, mesh.vertexNormalsCapacity, vertices * sizeof(Vec3) + spare},
      {mesh.viewVertexPositions, mesh.viewVertexPositionsCapacity, vertices * sizeof(Vec3) + spare},
      {mesh.viewVertexNormals, mesh.viewVertexNormalsCapacity, vertices * sizeof(Vec3) + spare},
      {mesh.viewFaceNormals, mesh.viewFaceNormalsCapacity, faces * sizeof(Vec3) + spare},
      {mesh.vertexTexCoords, mesh.vertexTexCoordsCapacity, vertices * 4 + spare},
  };
  for (const auto& a : arrays)
    if (!a.array || a.capacity < a.bytes) return false;
  return true;
}

void releaseMeshStore(MeshStore& mesh, MeshStoreMode mode) {
  if (mode == meshStoreWhole) {
    releaseArray(mesh.vertexPositions, mesh.vertexPositionsCapacity);
    releaseArray(mesh.faceVertices, mesh.faceVerticesCapacity);
  }
  releaseArray(mesh.edgeList, mesh.edgeListCapacity);
  releaseArray(mesh.faceNormals, mesh.faceNormalsCapacity);
  releaseArray(mesh.vertexNormals, mesh.vertexNormalsCapacity);
  releaseArray(mesh.viewVertexPositions, mesh.viewVertexPositionsCapacity);
  releaseArray(mesh.viewVertexNormals, mesh.viewVertexNormalsCapacity);
  releaseArray(mesh.viewFaceNormals, mesh.viewFaceNormalsCapacity);
  releaseArray(mesh.vertexTexCoords, mesh.vertexTexCoordsCapacity);
}

bool allocateMeshStore(MeshStoreMode mode) { return allocateMeshStore(meshStore, mode); }
bool meshStoreHoldsCounts() { return meshStoreHoldsCounts(meshStore); }
void releaseMeshStore(MeshStoreMode mode) { releaseMeshStore(meshStore, mode); }

void installGeometry(MeshStore& mesh, Vec3* positions, size_t positionBytes, Face* faces, size_t faceBytes) {
  if (mesh.vertexPositions != positions) {
    releaseArray(mesh.vertexPositions, mesh.vertexPositionsCapacity);
    mesh.vertexPositions = positions;
    mesh.vertexPositionsCapacity = positions ? positionBytes : 0;
  }
  if (mesh.faceVertices != faces) {
    releaseArray(mesh.faceVertices, mesh.faceVerticesCapacity);
    mesh.faceVertices = faces;
    mesh.faceVerticesCapacity = faces ? faceBytes : 0;
  }
}

void installGeometry(Vec3* positions, size_t positionBytes, Face* faces, size_t faceBytes) {
  installGeometry(meshStore, positions, positionBytes, faces, faceBytes);
}

// Bounding box of the finite vertices, then (v - centre) * s with s the fast
// reciprocal of the largest half-extent; vertices with a coordinate that is
// not finite keep their values. A half-extent is (hi - lo) / 2, or hi / 2 -
// lo / 2 where hi - lo overflows. Beyond 2^125 the reciprocal would flush to
// 0 and below 2^-120 it would overflow, so there the offsets and the
// half-extent are first scaled by an exact power of two. A mesh whose
// vertices all coincide (largest half-extent 0) is only moved to the origin,
// so it stays finite.
int32_t fitMeshToUnitCube(Vec3* vertices, int32_t count) {
  if (count <= 0) return 0;
  __m128 lo = _mm_set1_ps(FLT_MAX), hi = _mm_set1_ps(-FLT_MAX);
  int32_t setAside = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!finitePosition(vertices[i])) {
      ++setAside;
      continue;
    }
    __m128 v = loadVec3(&vertices[i].x);
    lo = _mm_min_ps(lo, v);
    hi = _mm_max_ps(hi, v);
  }
  if (setAside == count) return setAside;
  const __m128 halfFactor = _mm_set1_ps(0.5f);
  const __m128 extent = _mm_sub_ps(hi, lo);
  const __m128 fits = _mm_cmpeq_ps(_mm_sub_ps(extent, extent), _mm_setzero_ps());
  const __m128 halves = _mm_sub_ps(_mm_mul_ps(hi, halfFactor), _mm_mul_ps(lo, halfFactor));
  __m128 half = _mm_or_ps(_mm_and_ps(fits, _mm_mul_ps(extent, halfFactor)), _mm_andnot_ps(fits, halves));
  __m128 centre = _mm_sub_ps(hi, half);
  alignas(16) float h[4];
  _mm_store_ps(h, half);
  float r = h[0];
  if (h[1] > r) r = h[1];
  if (h[2] > r) r = h[2];
  float prescale = 1.0f;
  if (r >= 0x1p125f) prescale = 0x1p-64f;
  if (r > 0.0f && r < 0x1p-120f) prescale = 0x1p64f;
  float s = r > 0.0f ? approxReciprocal1(r * prescale) : 1.0f;
  __m128 scale = _mm_set1_ps(s);
  const bool scaled = prescale != 1.0f;
  const __m128 pre = _mm_set1_ps(prescale);
  for (int32_t i = 0; i < count; ++i) {
    if (!finitePosition(vertices[i])) continue;
    __m128 offset = _mm_sub_ps(loadVec3(&vertices[i].x), centre);
    if (scaled) offset = _mm_mul_ps(offset, pre);
    storeVec3(&vertices[i].x, _mm_mul_ps(offset, scale));
  }
  return setAside;
}

int32_t countNonFiniteVertices(const Vec3* vertices, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += !finitePosition(vertices[i]);
  return n;
}
