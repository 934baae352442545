// The current mesh: counts and flat arrays of fixed-size little-endian
// records, allocated from page memory with spare bytes after the last record
// (vector code reads 16 bytes from 12-byte records).
#pragma once

#include <cstddef>
#include <cstdint>

struct Vec3 {
  float x, y, z;
};
struct Face {
  int32_t a, b, c;
};
struct Edge {
  int32_t lower, higher;
};

// The mesh: counts, the flat arrays and the byte sizes the arrays were
// allocated with (0 when the array is absent), so that operations replacing
// one array can release the old storage.
struct MeshStore {
  int32_t vertexCount = 0;
  int32_t faceCount = 0;
  int32_t edgeCount = 0;
  int32_t mergedVertexCount = 0;  // the last vertices and faces belong to a merged mesh
  int32_t mergedFaceCount = 0;

  Vec3* vertexPositions = nullptr;
  Face* faceVertices = nullptr;
  Edge* edgeList = nullptr;
  Vec3* faceNormals = nullptr;
  Vec3* vertexNormals = nullptr;
  Vec3* viewVertexPositions = nullptr;
  Vec3* viewVertexNormals = nullptr;
  Vec3* viewFaceNormals = nullptr;
  uint32_t* vertexTexCoords = nullptr;  // u in the low 16 bits, v in the high 16 bits

  size_t vertexPositionsCapacity = 0;
  size_t faceVerticesCapacity = 0;
  size_t edgeListCapacity = 0;
  size_t faceNormalsCapacity = 0;
  size_t vertexNormalsCapacity = 0;
  size_t viewVertexPositionsCapacity = 0;
  size_t viewVertexNormalsCapacity = 0;
  size_t viewFaceNormalsCapacity = 0;
  size_t vertexTexCoordsCapacity = 0;
};

// The one current mesh. Written by the mesh readers, the operations of
// meshops/ and the shell's actions; read by the renderer every frame.
extern MeshStore meshStore;

// Capacities in bytes, from the counts at allocation time.
inline size_t vertexPositionsBytes(int32_t vertices) { return (size_t)vertices * 12 + 40; }
inline size_t faceVerticesBytes(int32_t faces) { return (size_t)faces * 12 + 65536; }
inline size_t edgeListBytes(int32_t faces) { return (size_t)faces * 24 + 65536; }
inline size_t faceArrayBytes(int32_t faces) { return (size_t)faces * 12 + 65536; }
inline size_t vertexArrayBytes(int32_t vertices) { return (size_t)vertices * 12 + 65536; }
inline size_t texCoordBytes(int32_t vertices) { return (size_t)vertices * 4 + 20; }

enum MeshStoreMode { meshStoreWhole, keepGeometry };

// Whole: allocates all nine arrays for the current counts. keepGeometry:
// re-allocates the seven derived arrays and leaves vertexPositions and
// faceVertices untouched. Every new array is had before an old one is
// released: when one cannot be had, "Memory fail." is shown, the new ones go
// back and the store keeps its previous arrays (sized for the counts they
// were made for); false then. Without MESH: meshStore.
bool allocateMeshStore(MeshStore& mesh, MeshStoreMode mode);
bool allocateMeshStore(MeshStoreMode mode);
// True when every array of the store is there with room for the current
// counts' records and 16 spare bytes after the last.
bool meshStoreHoldsCounts(const MeshStore& mesh);
bool meshStoreHoldsCounts();
void releaseMeshStore(MeshStore& mesh, MeshStoreMode mode);
void releaseMeshStore(MeshStoreMode mode);

// Installs new position and face arrays (page memory of the given byte
// sizes) in MESH, releasing the old ones. The store remembers the sizes for
// release. Without MESH: in meshStore.
void installGeometry(MeshStore& mesh, Vec3* positions, size_t positionBytes, Face* faces, size_t faceBytes);
void installGeometry(Vec3* positions, size_t positionBytes, Face* faces, size_t faceBytes);
// Allocates page memory of the given size, showing "Memory fail." on failure.
void* allocateMeshArray(size_t bytes);

// True when x, y and z are all finite. A vertex that fails it is set aside:
// the fit leaves it as it is, the transform gives it a not-a-number view
// position, the faces that use it are not drawn, and the repairs that would
// spread its values to other vertices skip them.
inline bool finitePosition(const Vec3& p) { return (p.x - p.x) + (p.y - p.y) + (p.z - p.z) == 0.0f; }
inline bool finiteCorners(const Vec3* positions, const Face& f) {
  return finitePosition(positions[f.a]) && finitePosition(positions[f.b]) && finitePosition(positions[f.c]);
}

// Centres the bounding box of the finite vertices on the origin and scales
// its largest half-extent to 1, in place; the others keep their values.
// Gives the number of those set aside (all of them: nothing moved).
int32_t fitMeshToUnitCube(Vec3* vertices, int32_t count);
int32_t countNonFiniteVertices(const Vec3* vertices, int32_t count);

