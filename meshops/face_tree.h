// A bounding-box tree over the faces of a mesh for the
// per-edge segment searches of the collided-edge detection and the inside-edge
// smoothing: it answers "does the edge pass through any face that does not
// use its ends" and "which is the first such face in face order" exactly as a
// scan of all faces with segmentHitsTriangle would.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "mesh/mesh_store.h"
#include "meshops/segment_box_tree.h"

// One edge as a segment from p_b towards p_a: O = p_b, D = (p_a - p_b) times
// the approximate reciprocal of its length L.
struct EdgeSegment {
  __m128 origin;
  __m128 direction;
  __m128 end;  // p_a
  float length;
  int32_t a, b;
};

// The tree over the faces of one mesh, which it reads while it is searched
// (positions and faces must stay as they were at the build).
struct FaceTree {
  const MeshStore* mesh = nullptr;
  SegmentBoxTree boxes;
};

// Builds the tree for the mesh's positions and faces. False after
// "Memory fail." (nothing is kept then).
bool buildFaceTree(const MeshStore& mesh, FaceTree* tree);
void releaseFaceTree(FaceTree* tree);

// Sets up the segment of edge e of the mesh's edgeList; false when no face
// can be hit (an edge of length 0.000001 or less, or not finite).
bool makeEdgeSegment(const MeshStore& mesh, int32_t e, EdgeSegment* segment);
// True when some face that uses neither a nor b is hit.
bool segmentHitsAnyFace(const FaceTree& tree, const EdgeSegment& segment);
// True when some face is hit that uses neither a nor b and has no corner at
// the position of p_a or p_b (a face across an unwelded seam has one).
bool segmentHitsAnyFaceOffSeams(const FaceTree& tree, const EdgeSegment& segment);
// The lowest-numbered face that uses neither a nor b and is hit, with its
// distance; false when there is none.
bool segmentFirstHit(const FaceTree& tree, const EdgeSegment& segment, int32_t* face, float* t);
