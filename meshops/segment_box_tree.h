// A binary tree of boxes over faces for segment queries: the face tree of the
// collided-edge search and the inside-edge smoothing, and the shadow tree of
// the ray-cast shadows.
//
// The user gives every face it wants searched a padded box and a centre (the
// padding is the user's: it is what makes the tree's answers equal to a scan
// of all faces). The build splits the faces at the median centre along the
// axis of the centres' largest spread (ties broken by face number), down to
// leaves of at most four faces, and lays the nodes out in pre-order: the left
// child follows its node, the right child comes after the left subtree. That
// layout follows from the face counts alone, so with fourWorkers the four
// subtrees under the top two splits are built side by side into their own
// node ranges and the tree is the same as the one built on one thread. Each
// node keeps the lowest face number below it.
//
// The walk tests a segment interval O + s D, s in [sLo, sHi], against the node
// boxes (each widened by a margin) and hands every leaf it meets to the
// user's leaf test.
//
// Build arrays and the tree come from page memory.
#pragma once

#include <immintrin.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>

struct alignas(16) SegmentBoxNode {
  float lo[4], hi[4];  // fourth lanes -FLT_MAX, FLT_MAX: neutral in the slab test
  int32_t first;       // leaf: first position in leafFaces
  int16_t count;       // leaf: number of faces; 0 for an inner node
  int16_t axis;        // inner: the split axis
  int32_t right;       // inner: the right child (the left one follows the node)
  int32_t minFace;     // lowest face number below
};

struct SegmentBoxTree {
  SegmentBoxNode* nodes = nullptr;
  int32_t nodeCount = 0;
  int32_t* leafFaces = nullptr;  // the boxed faces, grouped by leaf
  int32_t faceCount = 0;         // boxed faces
  size_t nodesBytes = 0, leafFacesBytes = 0;
};

// A boxed face during the build: its centre and number, moved as one record
// by the median splits.
struct SegmentBoxItem {
  float centre[3];
  int32_t face;
};

struct SegmentBoxBuild {
  __m128* boxes = nullptr;  // padded lo, hi per face number
  SegmentBoxItem* items = nullptr;
  int32_t itemCount = 0;
  size_t boxesBytes = 0, itemsBytes = 0;
};

// Takes the build arrays for faces 0 .. faces - 1; false (nothing kept) when
// their memory cannot be had.
bool startSegmentBoxBuild(int32_t faces, SegmentBoxBuild* build);

// Enters face `face` with its padded box (fourth lanes ignored) and centre.
inline void addSegmentBox(SegmentBoxBuild* build, int32_t face, __m128 lo, __m128 hi, const float centre[3]) {
  build->boxes[(size_t)face * 2] = lo;
  build->boxes[(size_t)face * 2 + 1] = hi;
  SegmentBoxItem& item = build->items[build->itemCount++];
  item.centre[0] = centre[0];
  item.centre[1] = centre[1];
  item.centre[2] = centre[2];
  item.face = face;
}

// Builds the tree over the entered faces and gives the build arrays back.
// False when the tree's memory cannot be had (the tree is then empty).
bool finishSegmentBoxBuild(SegmentBoxBuild* build, bool fourWorkers, SegmentBoxTree* tree);
void releaseSegmentBoxBuild(SegmentBoxBuild* build);
void releaseSegmentBoxTree(SegmentBoxTree* tree);

// The segment as the slab test wants it.
struct SegmentInterval {
  __m128 origin;   // fourth lane 0
  __m128 inverse;  // 1 / D per axis (0 on a flat axis, 1 in the fourth lane)
  __m128 margin;   // the widening of every box (fourth lane 0)
  __m128 flatLanes;  // all ones on the flat axes
  float sLo, sHi;
  int flatMask;  // the axes along which D is 0 or too small for a finite 1 / D
  bool negative[3];
};

// origin and direction have 0 in their fourth lanes and are finite.
SegmentInterval makeSegmentInterval(__m128 origin, __m128 direction, float sLo, float sHi, float margin);

// True when the interval meets the node's box widened by the margin. Along a
// flat axis the segment's coordinate stays at the origin's, so the box is
// met along all of it or not at all.
inline bool segmentMeetsBox(const SegmentInterval& s, const SegmentBoxNode& n) {
  const __m128 lo = _mm_sub_ps(_mm_load_ps(n.lo), s.margin), hi = _mm_add_ps(_mm_load_ps(n.hi), s.margin);
  const __m128 t1 = _mm_mul_ps(_mm_sub_ps(lo, s.origin), s.inverse);
  const __m128 t2 = _mm_mul_ps(_mm_sub_ps(hi, s.origin), s.inverse);
  __m128 tNear = _mm_min_ps(t1, t2), tFar = _mm_max_ps(t1, t2);
  if (s.flatMask != 0) {
    const __m128 outside = _mm_or_ps(_mm_cmplt_ps(s.origin, lo), _mm_cmpgt_ps(s.origin, hi));
    if (_mm_movemask_ps(outside) & s.flatMask) return false;
    tNear = _mm_or_ps(_mm_andnot_ps(s.flatLanes, tNear), _mm_and_ps(s.flatLanes, _mm_set1_ps(-FLT_MAX)));
    tFar = _mm_or_ps(_mm_andnot_ps(s.flatLanes, tFar), _mm_and_ps(s.flatLanes, _mm_set1_ps(FLT_MAX)));
  }
  tNear = _mm_max_ps(tNear, _mm_shuffle_ps(tNear, tNear, _MM_SHUFFLE(2, 3, 0, 1)));
  tNear = _mm_max_ps(tNear, _mm_shuffle_ps(tNear, tNear, _MM_SHUFFLE(1, 0, 3, 2)));
  tFar = _mm_min_ps(tFar, _mm_shuffle_ps(tFar, tFar, _MM_SHUFFLE(2, 3, 0, 1)));
  tFar = _mm_min_ps(tFar, _mm_shuffle_ps(tFar, tFar, _MM_SHUFFLE(1, 0, 3, 2)));
  const float nearS = _mm_cvtss_f32(tNear), farS = _mm_cvtss_f32(tFar);
  return (nearS > s.sLo ? nearS : s.sLo) <= (farS < s.sHi ? farS : s.sHi);
}

// Hands every leaf whose box the interval meets to leaf(node), which returns
// true to end the walk; true when it did. Without faceBound the child nearer
// to the origin along the split axis is visited first. With faceBound (the
// search for the first face in face order, *faceBound the best face found so
// far, lowered by the leaf test) subtrees whose lowest face is not below
// *faceBound are skipped and the child holding the lower face number is
// visited first.
template <class Leaf>
bool walkSegmentBoxTree(const SegmentBoxTree& tree, const SegmentInterval& s, const int32_t* faceBound, Leaf&& leaf) {
  if (tree.nodeCount == 0) return false;
  int32_t stack[128];
  int top = 0;
  int32_t index = 0;
  for (;;) {
    const SegmentBoxNode& n = tree.nodes[index];
    if ((faceBound == nullptr || n.minFace < *faceBound) && segmentMeetsBox(s, n)) {
      if (n.count == 0) {
        int32_t first = index + 1, second = n.right;
        if (faceBound != nullptr ? tree.nodes[second].minFace < tree.nodes[first].minFace : s.negative[n.axis]) {
          first = n.right;
          second = index + 1;
        }
        stack[top++] = second;
        index = first;
        continue;
      }
      if (leaf(n)) return true;
    }
    if (top == 0) return false;
    index = stack[--top];
  }
}
