// Writers of a mesh, in face and vertex order, nothing sorted or renumbered.
// Each builds the whole file image in memory and writes it at once, through
// a temporary file renamed over the target, so an existing file is either
// replaced whole or left as it was.
//
// Failures are shown: "Memory fail." when the image cannot be had, and
// "Cannot write PATH." with a second line "PATH: REASON" when the file
// cannot be written (also for a mesh too large for the format, or a store
// whose arrays are missing).
#pragma once

#include <cstddef>

#include "mesh/mesh_geometry.h"
#include "mesh/mesh_store.h"

// `save obj.`: MESH as last drawn (viewVertexPositions) into the
// working directory. Writes "object.asc".
void saveAsc(const MeshStore& mesh);
// Writes "object.3ds". Leaves vertexCount and faceCount as they were.
void save3ds(const MeshStore& mesh);

// The same into the file at `path`; true when it was written.
bool saveAscTo(const MeshStore& mesh, const char* path);
bool save3dsTo(const MeshStore& mesh, const char* path);

// MESH as last drawn: its viewVertexPositions and faceVertices.
MeshView viewedMesh(const MeshStore& mesh);

// Any mesh into the file at `path`.
bool saveAscMesh(const char* path, const MeshView& mesh);
bool save3dsMesh(const char* path, const MeshView& mesh);
// In the format of the name's extension: .stl (binary), .obj, .ply (binary
// little-endian), .3ds or .asc, any case. A name with another ending is
// refused ("Cannot write PATH." and the endings it could have).
bool saveMeshFile(const char* path, const MeshView& mesh);

// Shows "Cannot write PATH." and, below it, "PATH: REASON".
void reportUnwritten(const char* path, const char* reason);

// Writes a coordinate at `destination`: the truncated integer part of the
// absolute value, ".", and 1 to 6 truncated fraction digits, the exact digits
// of the float32, stopping after a digit when the rest of the fraction is 0
// (2 -> "2.0", 0.1f -> "0.100000", 1/3 -> "0.333333"). When the sign bit is
// set (also for -0.0) the byte before `destination`, the space in front of
// the number, becomes "-". A non-finite value is written as 0.0. Writes at
// most 46 bytes, no terminator; gives the position after the last one.
char* formatFixed(float value, char* destination);
