// Rebuilding the derived arrays after a change of the geometry.
#pragma once

#include <cstdint>

#include "mesh/mesh_store.h"

// What rebuildDerivedArrays does besides the normals and texture coordinates.
struct DerivedArrayOptions {
  int texProjection = 0;      // a TexProjection
  bool skipEdges = false;     // the faces are unchanged: the edge table stays
  bool stopWhenAsked = false;  // a change asked to stop (core/progress.h) leaves the rest
  // The edge table these faces had (keptEdgeCount records), copied in place
  // of a new one when the store's table has room for it, so that putting a
  // mesh back needs no memory for its edges.
  const Edge* keptEdges = nullptr;
  int32_t keptEdgeCount = 0;
};

// Face and vertex normals, texture coordinates and the edge table of the
// store MESH, its positions as they are (not fitted again: a mesh put back
// by undo or by a failed change is already fitted, or deliberately not).
// The store must hold the counts (meshStoreHoldsCounts).
void rebuildDerivedArrays(MeshStore& mesh, const DerivedArrayOptions& options);

// Fit MESH, then rebuildDerivedArrays by `texProjection` (a TexProjection), with
// the edge table unless skipEdges. Does nothing when the store does not hold
// the counts or the change was asked to stop.
void prepareMesh(MeshStore& mesh, bool skipEdges, int texProjection);
