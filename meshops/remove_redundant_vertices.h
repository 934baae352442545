// Welding of vertices that lie within a tolerance of each other.
#pragma once

#include "mesh/mesh_store.h"

// Welds every vertex of MESH into the first later vertex that is close to it (box
// test with TOLERANCE; with `Norm. care` "on" also matching vertex normals and
// a joining edge of edgeList), follows the chains of welds to their last
// member, drops the faces that become degenerate and packs the surviving
// vertices and faces in order from the start of its vertexPositions and
// faceVertices, lowering its vertexCount and faceCount. Shows
// "Remove redundant vertices .." while it works. When its work memory cannot
// be had it shows "Memory fail." and leaves the mesh as it was.
// The caller runs prepareMesh with edges afterwards.
void removeRedundantVertices(MeshStore& mesh, float tolerance, bool normalCare);
