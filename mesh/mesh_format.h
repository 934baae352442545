// The mesh file formats and how a file's format is told: by its content
// where the content is plain about it, by its name's extension otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/mesh_geometry.h"

enum MeshFileKind { threeDs, asc, stl, obj, ply, off };

// The reader for these bytes. In this order: "ply" on the first line; the
// OFF keyword; a 3DS main chunk whose length is the file size; a binary
// STL's size rule (84 + 50 x its facet count); "solid" followed by "facet"
// (ASCII STL); an OBJ statement ("v ", "f ", "o ", "g " ...) as the first
// word after comments; then the extension (.3ds .asc .stl .obj .ply .off,
// any case); then a first word 0x4D4D (3DS) or an ASC count line
// ("Vertices"). False when nothing fits.
bool meshFileKindOf(const uint8_t* data, size_t size, const char* path, MeshFileKind* kind);

// The format a file name's extension asks for; false when there is none
// that this system writes or reads.
bool meshFileKindOfName(const char* path, MeshFileKind* kind);

// "STL", "OBJ" ...
const char* meshFileKindName(MeshFileKind kind);

// Reads a file image of the given format: the file's vertices and faces, or
// false with the reason. A file without a single vertex is refused too.
bool readMeshImage(const uint8_t* data, size_t size, MeshFileKind kind, MeshGeometry* mesh, std::string* reason);
