// One entry for every reader: a file image of a known format into the
// file's vertices and faces, or the reason it is no mesh.
#include "core/progress.h"
#include "mesh/mesh_format.h"
#include "mesh/read_3ds.h"
#include "mesh/read_asc.h"

namespace {

// Built byte by byte, so the result does not depend on the host's byte order or on alignment. The
// casts come before the shifts so that a top byte of 0x80 or more does not shift into an int's
// sign bit.
uint32_t little32(const uint8_t* at) { return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24; }

bool read3ds(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  // The size test comes first: it covers the two id bytes and the four length bytes that little32
  // reads below.
  if (size < 6 || data[0] != 0x4D || data[1] != 0x4D) {
    *reason = "3DS files start with the chunk id 0x4D4D";
    return false;
  }
  const Mesh3dsCounts counts = scan3dsCounts(data, size);
  if (!counts.accepted) {
    // The scan reports only acceptance, so the cause is worked out again here from the length
    // field.
    if (little32(data + 2) != size)
      *reason = "3DS main chunk gives " + groupedDecimal(little32(data + 2)) + " bytes, file has " + groupedDecimal(size);
    else
      *reason = "3DS vertex or face list reaches past its chunk, or a face names a vertex its object lacks";
    return false;
  }
  // Sized before the reading pass, which writes through bare pointers and cannot grow the vectors.
  mesh->positions.resize((size_t)counts.vertices);
  mesh->faces.resize((size_t)counts.faces);
  progressTotal((uint64_t)counts.faces);
  read3dsMesh(data, size, mesh->positions.data(), mesh->faces.data());
  return true;
}

bool readAsc(const uint8_t* data, size_t size, MeshGeometry* mesh, std::string* reason) {
  const AscCounts counts = scanAscCounts(data, size);
  if (!counts.accepted) {
    *reason = "ASC text without a count line and whole vertex and face lists";
    return false;
  }
  mesh->positions.resize((size_t)counts.vertices);
  mesh->faces.resize((size_t)counts.faces);
  // walkAsc ticks once per vertex and once per face: 8 vertices and 12 faces make 20.
  progressTotal((uint64_t)counts.vertices + (uint64_t)counts.faces);
  return readAscMesh(data, size, mesh->positions.data(), mesh->faces.data());
}

}  // namespace

// Pass `reason` in empty: text already there survives a failure that sets none of its own.
bool readMeshImage(const uint8_t* data, size_t size, MeshFileKind kind, MeshGeometry* mesh, std::string* reason) {
  bool read = false;
  try {
    switch (kind) {
      case threeDs: read = read3ds(data, size, mesh, reason); break;
      case asc: read = readAsc(data, size, mesh, reason); break;
      case stl: read = readStlMesh(data, size, mesh, reason); break;
      case obj: read = readObjMesh(data, size, mesh, reason); break;
      case ply: read = readPlyMesh(data, size, mesh, reason); break;
      case off: read = readOffMesh(data, size, mesh, reason); break;
    }
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
    read = false;
  }
  // A reader can succeed with no vertices, as OFF does for counts "0 0 0". Vertices without faces
  // are accepted.
  if (read && mesh->positions.empty()) {
    *reason = std::string(meshFileKindName(kind)) + " file without a single vertex";
    read = false;
  }
  if (!read) {
    // A reader may fail midway, say at a bad OFF face after all positions are stored, so partial
    // results are dropped.
    mesh->positions = {};
    mesh->faces = {};
    if (reason->empty()) *reason = "not a mesh file";
  }
  return read;
}
