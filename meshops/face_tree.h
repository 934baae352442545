// A bounding-volume tree over the faces of the current mesh for the
// per-edge segment searches of the collided-edge detection and the inside-edge
// smoothing: it answers "does the edge pass through any face that does not
// use its ends" and "which is the first such face in face order" exactly as a
// scan of all faces with segmentHitsTriangle would.
#pragma once

#include <immintrin.h>

#include <cstdint>

// One edge as a segment from p_b towards p_a: O = p_b, D = (p_a - p_b) times
// the approximate reciprocal of its length L.
struct EdgeSegment {
  __m128 origin;
  __m128 direction;
  __m128 end;  // p_a
  float length;
  int32_t a, b;
};

// Builds the tree for the current positions and faces. False after
// "Memory fail." (nothing is kept then).
bool buildFaceTree();
void releaseFaceTree();

// Sets up the segment of edge e of edgeList; false when no face can be hit
// (an edge of length 0.000001 or less, or not finite).
bool makeEdgeSegment(int32_t e, EdgeSegment* segment);
// True when some face that uses neither a nor b is hit.
bool segmentHitsAnyFace(const EdgeSegment& segment);
// True when some face is hit that uses neither a nor b and has no corner at
// the position of p_a or p_b (a face across an unwelded seam has one).
bool segmentHitsAnyFaceOffSeams(const EdgeSegment& segment);
// The lowest-numbered face that uses neither a nor b and is hit, with its
// distance; false when there is none.
bool segmentFirstHit(const EdgeSegment& segment, int32_t* face, float* t);
