// 3DS writer: the binary file of a mesh (`save obj.`: the current mesh as
// last drawn).
//
// Little-endian chunks, each a uint16 id and a uint32 length that counts its
// 6-byte header and everything inside it:
//
//   0x4D4D main (length = file size S)
//     0x3D3D editor
//       0x4000 object: an empty name (one 0 byte), then
//         0x4100 triangle mesh
//           0x4110 vertex list: uint16 n, n records of x, y, z float32
//           0x4120 face list: uint16 m, m records of uint16 a, b, c, flags 0
//       ... further objects
//
// A mesh of at most 65535 vertices and 65535 faces is one object holding all
// vertices in order and the faces with their indices' low 16 bits:
// S = 41 + 12V + 8F. A larger mesh is split into several objects, each with
// at most 65535 vertices and 65535 faces and its own vertex list: the faces
// are taken in order and an object is closed when the next face would not
// fit; each object lists the vertices its faces use, in order of first use,
// so a vertex shared across an object border is repeated. Vertices that no
// face uses follow in objects of their own without faces. Read back, the
// objects form one mesh with every face, in order, on the same positions.
#include <cstring>
#include <string>
#include <vector>

#include "core/progress.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_store.h"
#include "mesh/mesh_writers.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t objectLimit = 65535;  // vertices and faces per object
constexpr uint64_t headerBytes = 6;
constexpr uint64_t vertexRecordBytes = 12;
constexpr uint64_t faceRecordBytes = 8;

struct ObjectPlan {
  int32_t firstFace;  // faces firstFace .. firstFace + faces - 1; none for a vertex-only object
  uint32_t faces;
  uint32_t vertices;
};

uint64_t meshChunkBytes(const ObjectPlan& object) {
  return headerBytes + (8 + vertexRecordBytes * object.vertices) + (8 + faceRecordBytes * object.faces);
}
uint64_t objectChunkBytes(const ObjectPlan& object) { return headerBytes + 1 + meshChunkBytes(object); }

uint8_t* put16(uint8_t* at, uint32_t value) {
  at[0] = (uint8_t)value;
  at[1] = (uint8_t)(value >> 8);
  return at + 2;
}
uint8_t* put32(uint8_t* at, uint32_t value) {
  for (int k = 0; k < 4; ++k) at[k] = (uint8_t)(value >> (8 * k));
  return at + 4;
}
uint8_t* putHeader(uint8_t* at, uint16_t id, uint64_t length) { return put32(put16(at, id), (uint32_t)length); }
uint8_t* putVertex(uint8_t* at, const Vec3& p) {
  std::memcpy(at, &p, 12);  // float32 x, y, z, little-endian like the store
  return at + 12;
}
uint8_t* putFace(uint8_t* at, uint32_t a, uint32_t b, uint32_t c) {
  at = put16(at, a & 0xFFFF);
  at = put16(at, b & 0xFFFF);
  at = put16(at, c & 0xFFFF);
  return put16(at, 0);
}

// The object headers down to the vertex count; gives where the vertex
// records start. The face list follows the vertex records.
uint8_t* putObjectStart(uint8_t* at, const ObjectPlan& object) {
  at = putHeader(at, 0x4000, objectChunkBytes(object));
  *at++ = 0;  // empty name
  at = putHeader(at, 0x4100, meshChunkBytes(object));
  at = putHeader(at, 0x4110, 8 + vertexRecordBytes * object.vertices);
  return put16(at, object.vertices);
}
uint8_t* putFaceListStart(uint8_t* at, const ObjectPlan& object) {
  at = putHeader(at, 0x4120, 8 + faceRecordBytes * object.faces);
  return put16(at, object.faces);
}

// Scratch per vertex for the split: the object that last listed it (-1:
// none yet) and its index there.
struct VertexSlot {
  int32_t object;
  uint32_t local;
};

// Greedy split of the faces in order, then the vertices no face uses.
void planSplit(const MeshView& m, VertexSlot* slots, std::vector<ObjectPlan>* objects) {
  for (int32_t v = 0; v < m.vertexCount; ++v) slots[v].object = -1;
  ObjectPlan current{0, 0, 0};
  int32_t id = 0;
  for (int32_t f = 0; f < m.faceCount; ++f) {
    const int32_t corners[3] = {m.faces[f].a, m.faces[f].b, m.faces[f].c};
    uint32_t added = 0;
    for (int k = 0; k < 3; ++k) {
      bool repeated = (k > 0 && corners[k] == corners[0]) || (k > 1 && corners[k] == corners[1]);
      if (!repeated && slots[corners[k]].object != id) ++added;
    }
    if (current.faces == objectLimit || current.vertices + added > objectLimit) {
      objects->push_back(current);
      current = ObjectPlan{f, 0, 0};
      ++id;
    }
    for (int k = 0; k < 3; ++k) {
      if (slots[corners[k]].object != id) {
        slots[corners[k]].object = id;
        ++current.vertices;
      }
    }
    ++current.faces;
  }
  if (current.faces > 0) objects->push_back(current);

  uint32_t unused = 0;
  for (int32_t v = 0; v < m.vertexCount; ++v) unused += slots[v].object < 0;
  for (; unused > 0; unused -= unused < objectLimit ? unused : objectLimit) {
    objects->push_back(ObjectPlan{m.faceCount, 0, unused < objectLimit ? unused : objectLimit});
  }
}

uint8_t* putSplitObject(const MeshView& m, uint8_t* at, const ObjectPlan& object, int32_t id, VertexSlot* slots,
                        int32_t* nextUnused) {
  at = putObjectStart(at, object);
  uint8_t* vertexAt = at;
  uint8_t* faceAt = putFaceListStart(at + vertexRecordBytes * object.vertices, object);
  if (object.faces == 0) {
    for (uint32_t n = 0; n < object.vertices; ++*nextUnused) {
      if (slots[*nextUnused].object != -1) continue;
      vertexAt = putVertex(vertexAt, m.positions[*nextUnused]);
      ++n;
    }
    return faceAt;
  }
  uint32_t listed = 0;
  for (uint32_t n = 0; n < object.faces; ++n) {
    const Face& face = m.faces[object.firstFace + n];
    const int32_t corners[3] = {face.a, face.b, face.c};
    uint32_t local[3];
    for (int k = 0; k < 3; ++k) {
      VertexSlot& slot = slots[corners[k]];
      if (slot.object != id) {
        slot.object = id;
        slot.local = listed++;
        vertexAt = putVertex(vertexAt, m.positions[corners[k]]);
      }
      local[k] = slot.local;
    }
    faceAt = putFace(faceAt, local[0], local[1], local[2]);
  }
  return faceAt;
}

}  // namespace

bool save3dsMesh(const char* path, const MeshView& m) {
  if ((m.vertexCount > 0 && m.positions == nullptr) || (m.faceCount > 0 && m.faces == nullptr)) {
    reportUnwritten(path, "the mesh is not there");
    return false;
  }
  announceProgress("Writing 3DS file ..");
  bool single = (uint32_t)m.vertexCount <= objectLimit && (uint32_t)m.faceCount <= objectLimit;
  std::vector<ObjectPlan> objects;
  VertexSlot* slots = nullptr;
  size_t slotBytes = (size_t)m.vertexCount * sizeof(VertexSlot);
  if (single) {
    objects.push_back(ObjectPlan{0, (uint32_t)m.faceCount, (uint32_t)m.vertexCount});
  } else {
    slots = (VertexSlot*)allocateMeshArray(slotBytes);
    if (slots == nullptr) return false;
    planSplit(m, slots, &objects);
  }

  uint64_t size = 2 * headerBytes;
  for (const ObjectPlan& object : objects) size += objectChunkBytes(object);
  uint8_t* image = size <= UINT32_MAX ? (uint8_t*)allocateMeshArray((size_t)size) : nullptr;
  if (image == nullptr) {
    if (slots) pageFree(slots, slotBytes);
    if (size > UINT32_MAX) reportUnwritten(path, "the mesh is too large for 3DS's 32-bit chunk lengths");
    return false;
  }

  uint8_t* at = putHeader(image, 0x4D4D, size);
  at = putHeader(at, 0x3D3D, size - headerBytes);
  if (single) {
    const ObjectPlan& object = objects[0];
    at = putObjectStart(at, object);
    for (int32_t v = 0; v < m.vertexCount; ++v) at = putVertex(at, m.positions[v]);
    at = putFaceListStart(at, object);
    for (int32_t f = 0; f < m.faceCount; ++f) {
      const Face& face = m.faces[f];
      at = putFace(at, (uint32_t)face.a, (uint32_t)face.b, (uint32_t)face.c);
    }
  } else {
    for (int32_t v = 0; v < m.vertexCount; ++v) slots[v].object = slots[v].object >= 0 ? -2 : -1;
    int32_t nextUnused = 0;
    for (size_t o = 0; o < objects.size(); ++o) at = putSplitObject(m, at, objects[o], (int32_t)o, slots, &nextUnused);
    pageFree(slots, slotBytes);
  }

  if (progressSettleCancelled()) {
    pageFree(image, (size_t)size);
    return false;
  }
  std::string reason;
  bool written = writeWholeFile(path, image, (size_t)size, &reason);
  pageFree(image, (size_t)size);
  if (!written) reportUnwritten(path, reason.c_str());
  return written;
}

bool save3dsTo(const MeshStore& mesh, const char* path) { return save3dsMesh(path, viewedMesh(mesh)); }

void save3ds(const MeshStore& mesh) { save3dsTo(mesh, "object.3ds"); }
