// Face tree for the segment searches. Faces fall into two groups:
// - never hit: E1 = V1 - V0 or E2 = V2 - V0 is exactly zero, so the test's
//   determinant is 0 (or not a number) and every comparison fails; or a
//   corner is not finite, so E1 or E2 is not, the determinant is infinite or
//   not a number, its reciprocal 0 or not a number, and no distance t passes
//   t > 0.000001;
// - the rest go into the segment box tree (meshops/segment_box_tree.h), with
//   their centroids as centres.
// A face's box is padded by 0.004 of its extents plus 0.00001 of its largest
// coordinate, the segment is taken from -0.001 L to 1.002 L, and every box is
// widened for it by 1e-6 of L plus the largest coordinate of O: the test
// accepts barycentric coordinates down to -0.0001 and sums up to 1.0001,
// computed with a reciprocal of relative error 3.7e-4 and a direction whose
// length is 1 only to that error. Its near-parallel guard (|det| at least
// 1e-4 |E1| |E2|) leaves only crossings whose determinant is far above its
// rounding; for those the test's rounding amounts to moving the segment by a
// few float steps of its length and coordinates (measured: under 2e-7 of
// them), so every face it accepts passes within the widening of the segment
// and the tree finds exactly the faces a scan of all faces would, also for a
// segment that grazes a face far from where it started. Each node keeps its
// lowest face number, so the search for the first face in face order skips
// subtrees that cannot improve on a hit already found. Above 4,096 faces the
// tree is built on four workers.
//
// The tree comes from page memory.
#include "meshops/face_tree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "core/vecmath.h"

namespace {

inline bool uses(const Face& f, int32_t v) { return f.a == v || f.b == v || f.c == v; }

inline __m128 position(const MeshStore& mesh, int32_t v) { return loadVec3(&mesh.vertexPositions[v].x); }

inline bool samePosition(__m128 p, __m128 q) { return (_mm_movemask_ps(_mm_cmpeq_ps(p, q)) & 7) == 7; }

// With offSeams, faces with a corner at the position of either end are
// skipped too.
inline bool hitsFace(const MeshStore& mesh, const EdgeSegment& s, int32_t f, float* t, bool offSeams) {
  const Face& g = mesh.faceVertices[f];
  if (uses(g, s.a) || uses(g, s.b)) return false;
  const __m128 v0 = position(mesh, g.a), v1 = position(mesh, g.b), v2 = position(mesh, g.c);
  if (offSeams)
    for (__m128 v : {v0, v1, v2})
      if (samePosition(v, s.origin) || samePosition(v, s.end)) return false;
  return segmentHitsTriangle4(s.origin, s.direction, s.length, v0, v1, v2, t);
}

// A face that can be hit: neither edge from V0 exactly zero, every corner
// finite.
bool canBeHit(const MeshStore& mesh, const Face& g) {
  const __m128 v0 = position(mesh, g.a), v1 = position(mesh, g.b), v2 = position(mesh, g.c);
  const __m128 zero = _mm_setzero_ps();
  const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
  if ((_mm_movemask_ps(_mm_cmpeq_ps(e1, zero)) & 7) == 7 || (_mm_movemask_ps(_mm_cmpeq_ps(e2, zero)) & 7) == 7)
    return false;  // the determinant is 0
  return finiteCorners(mesh.vertexPositions, g);
}

// The segment O + s D, s from -0.001 L to 1.002 L, with the boxes widened by
// 1e-6 of L plus the largest coordinate of O.
SegmentInterval edgeInterval(const EdgeSegment& s) {
  alignas(16) float o[4];
  _mm_store_ps(o, s.origin);
  const float largest = std::max({std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2])});
  return makeSegmentInterval(s.origin, s.direction, -0.001f * s.length, 1.002f * s.length,
                             1e-6f * (s.length + largest));
}

bool searchAnyHit(const FaceTree& tree, const EdgeSegment& s, bool offSeams) {
  const SegmentInterval interval = edgeInterval(s);
  const MeshStore& mesh = *tree.mesh;
  const int32_t* leafFaces = tree.boxes.leafFaces;
  return walkSegmentBoxTree(tree.boxes, interval, nullptr, [&](const SegmentBoxNode& leaf) {
    float t;
    for (int32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
      if (hitsFace(mesh, s, leafFaces[i], &t, offSeams)) return true;
    return false;
  });
}

}  // namespace

bool buildFaceTree(const MeshStore& mesh, FaceTree* tree) {
  releaseFaceTree(tree);
  const int32_t faces = mesh.faceCount > 0 ? mesh.faceCount : 0;
  SegmentBoxBuild build;
  if (!startSegmentBoxBuild(faces, &build)) {
    platformMessageBox("Memory fail.");
    return false;
  }
  for (int32_t f = 0; f < faces; ++f) {
    const Face& g = mesh.faceVertices[f];
    if (!canBeHit(mesh, g)) continue;
    const Vec3 p[3] = {mesh.vertexPositions[g.a], mesh.vertexPositions[g.b], mesh.vertexPositions[g.c]};
    double maxAbs = 0;
    for (const Vec3& q : p)
      maxAbs = std::max({maxAbs, std::fabs((double)q.x), std::fabs((double)q.y), std::fabs((double)q.z)});
    float lo[3], hi[3], centre[3];
    float extent = 0;
    for (int k = 0; k < 3; ++k) {
      const float c0 = (&p[0].x)[k], c1 = (&p[1].x)[k], c2 = (&p[2].x)[k];
      lo[k] = std::min({c0, c1, c2});
      hi[k] = std::max({c0, c1, c2});
      extent += hi[k] - lo[k];
      centre[k] = (c0 + c1 + c2) * (1.0f / 3.0f);
    }
    const float pad = 0.004f * extent + 0.00001f * (float)maxAbs + 1e-30f;
    addSegmentBox(&build, f, _mm_setr_ps(lo[0] - pad, lo[1] - pad, lo[2] - pad, 0.0f),
                  _mm_setr_ps(hi[0] + pad, hi[1] + pad, hi[2] + pad, 0.0f), centre);
  }
  if (!finishSegmentBoxBuild(&build, true, &tree->boxes)) {
    platformMessageBox("Memory fail.");
    return false;
  }
  tree->mesh = &mesh;
  return true;
}

void releaseFaceTree(FaceTree* tree) {
  releaseSegmentBoxTree(&tree->boxes);
  tree->mesh = nullptr;
}

bool makeEdgeSegment(const MeshStore& mesh, int32_t e, EdgeSegment* segment) {
  const int32_t a = mesh.edgeList[e].lower, b = mesh.edgeList[e].higher;
  const __m128 pa = position(mesh, a), pb = position(mesh, b);
  const __m128 d = _mm_sub_ps(pa, pb);
  const float length = _mm_cvtss_f32(_mm_sqrt_ss(dot4(d, d)));
  if (!(length > 0.000001f && length <= FLT_MAX)) return false;
  segment->origin = pb;
  segment->end = pa;
  segment->direction = _mm_mul_ps(d, _mm_set1_ps(approxReciprocal1(length)));
  segment->length = length;
  segment->a = a;
  segment->b = b;
  return true;
}

bool segmentHitsAnyFace(const FaceTree& tree, const EdgeSegment& s) { return searchAnyHit(tree, s, false); }

bool segmentHitsAnyFaceOffSeams(const FaceTree& tree, const EdgeSegment& s) { return searchAnyHit(tree, s, true); }

bool segmentFirstHit(const FaceTree& tree, const EdgeSegment& s, int32_t* face, float* t) {
  int32_t best = INT32_MAX;
  float bestT = 0.0f;
  const SegmentInterval interval = edgeInterval(s);
  const MeshStore& mesh = *tree.mesh;
  const int32_t* leafFaces = tree.boxes.leafFaces;
  walkSegmentBoxTree(tree.boxes, interval, &best, [&](const SegmentBoxNode& leaf) {
    float hit;
    for (int32_t i = leaf.first; i < leaf.first + leaf.count; ++i) {
      const int32_t f = leafFaces[i];
      if (f < best && hitsFace(mesh, s, f, &hit, false)) {
        best = f;
        bestT = hit;
      }
    }
    return false;
  });
  if (best == INT32_MAX) return false;
  *face = best;
  *t = bestT;
  return true;
}
