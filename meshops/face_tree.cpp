// Face tree for the segment searches. Faces fall into two groups:
// - never hit: E1 = V1 - V0 or E2 = V2 - V0 is exactly zero, so the test's
//   determinant is 0 (or not a number) and every comparison fails; or a
//   corner is not finite, so E1 or E2 is not, the determinant is infinite or
//   not a number, its reciprocal 0 or not a number, and no distance t passes
//   t > 0.000001;
// - the rest go into a binary tree of boxes split at the median centroid of
//   the longest axis, leaves of at most four faces.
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
// subtrees that cannot improve on a hit already found.
//
// Tree and work arrays come from page memory.
#include "meshops/face_tree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "mesh/mesh_store.h"
#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "core/vecmath.h"
#include "core/worker_fanout.h"

namespace {

constexpr int leafSize = 4;
enum FaceKind { neverHit, boxedFace };
constexpr int stackSize = 128;

struct TreeNode {
  float lo[3], hi[3];
  int32_t first;    // leaf: first position in faceOrder
  int32_t count;    // leaf: number of faces; 0 for an inner node
  int32_t right;    // inner: the right child (the left one follows the node)
  int32_t minFace;  // lowest face number below
};

// A tree face during the build: its centre and number, moved as one record
// by the median splits.
struct BuildItem {
  float centre[3];
  int32_t face;
};

struct FaceTree {
  TreeNode* nodes;
  size_t nodesBytes;
  int32_t nodeCount;
  int32_t* faceOrder;  // tree faces, grouped by leaf
  size_t faceOrderBytes;
  float* boxes;  // build only: padded lo, hi per face
  BuildItem* items;
};
FaceTree tree;

void* takeMemory(size_t bytes, size_t* kept) {
  void* memory = allocateMeshArray(bytes);
  *kept = memory != nullptr ? bytes : 0;
  return memory;
}

// Nodes of a subtree over `faces` faces: the layout is fixed by the counts
// alone, so subtrees can be built side by side into their own index ranges.
// (The two halves of a split differ by at most one face, so the counts for m
// and m + 1 follow from those for m / 2 and m / 2 + 1.)
void subtreeNodePair(int32_t m, int32_t* nodesM, int32_t* nodesNext) {
  if (m + 1 <= leafSize) {
    *nodesM = *nodesNext = 1;
    return;
  }
  if (m <= leafSize) {  // m + 1 faces split into two leaves
    *nodesM = 1;
    *nodesNext = 3;
    return;
  }
  int32_t k, kNext;
  subtreeNodePair(m / 2, &k, &kNext);
  if (m % 2 == 0) {
    *nodesM = 1 + 2 * k;
    *nodesNext = 1 + k + kNext;
  } else {
    *nodesM = 1 + k + kNext;
    *nodesNext = 1 + 2 * kNext;
  }
}

int32_t subtreeNodes(int32_t faces) {
  int32_t nodes, next;
  subtreeNodePair(faces, &nodes, &next);
  return nodes;
}

// The split of items begin .. end - 1 at their median centre along the axis
// of the centres' largest spread; returns the middle.
int32_t splitItems(int32_t begin, int32_t end) {
  float clo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, chi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (int32_t i = begin; i < end; ++i) {
    const float* c = tree.items[i].centre;
    for (int k = 0; k < 3; ++k) {
      clo[k] = std::min(clo[k], c[k]);
      chi[k] = std::max(chi[k], c[k]);
    }
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
  const int32_t middle = begin + (end - begin) / 2;
  std::nth_element(tree.items + begin, tree.items + middle, tree.items + end,
                   [axis](const BuildItem& x, const BuildItem& y) {
                     return x.centre[axis] < y.centre[axis] || (x.centre[axis] == y.centre[axis] && x.face < y.face);
                   });
  return middle;
}

// An inner node's box and lowest face number from its two children.
void joinChildren(int32_t index, int32_t left, int32_t right) {
  TreeNode& inner = tree.nodes[index];
  const TreeNode &l = tree.nodes[left], &r = tree.nodes[right];
  for (int k = 0; k < 3; ++k) {
    inner.lo[k] = std::min(l.lo[k], r.lo[k]);
    inner.hi[k] = std::max(l.hi[k], r.hi[k]);
  }
  inner.minFace = std::min(l.minFace, r.minFace);
  inner.count = 0;
  inner.first = 0;
  inner.right = right;
}

// Builds the subtree over items begin .. end - 1 in pre-order from node
// `index` on; a node's box and lowest face number are those of its children
// (of its faces for a leaf), so only the centres' spread is gathered on the
// way down.
void buildNode(int32_t begin, int32_t end, int32_t index) {
  TreeNode& node = tree.nodes[index];
  if (end - begin <= leafSize) {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    int32_t minFace = INT32_MAX;
    for (int32_t i = begin; i < end; ++i) {
      const int32_t f = tree.items[i].face;
      tree.faceOrder[i] = f;
      const float* box = tree.boxes + (size_t)f * 6;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], box[k]);
        hi[k] = std::max(hi[k], box[3 + k]);
      }
      minFace = std::min(minFace, f);
    }
    for (int k = 0; k < 3; ++k) {
      node.lo[k] = lo[k];
      node.hi[k] = hi[k];
    }
    node.minFace = minFace;
    node.first = begin;
    node.count = end - begin;
    node.right = 0;
    return;
  }
  const int32_t middle = splitItems(begin, end);
  const int32_t right = index + 1 + subtreeNodes(middle - begin);
  buildNode(begin, middle, index + 1);
  buildNode(middle, end, right);
  joinChildren(index, index + 1, right);
}

// The top two levels are split on the calling thread; the four subtrees
// under them are built on four workers, each into its own node range.
struct SubtreeJob {
  int32_t begin, end, index;
};
SubtreeJob subtreeJobs[4];

void buildSubtreeJob(int worker) {
  const SubtreeJob& job = subtreeJobs[worker];
  buildNode(job.begin, job.end, job.index);
}

constexpr int32_t parallelBuildFaces = 4096;

void buildTree(int32_t faces) {
  tree.nodeCount = subtreeNodes(faces);
  if (faces < parallelBuildFaces) {
    buildNode(0, faces, 0);
    return;
  }
  const int32_t middle = splitItems(0, faces);
  const int32_t halves[2][2] = {{0, middle}, {middle, faces}};
  int32_t halfIndex[2] = {1, 1 + subtreeNodes(middle)};
  for (int h = 0; h < 2; ++h) {
    const int32_t begin = halves[h][0], end = halves[h][1];
    const int32_t quarter = splitItems(begin, end);
    const int32_t index = halfIndex[h];
    subtreeJobs[2 * h] = {begin, quarter, index + 1};
    subtreeJobs[2 * h + 1] = {quarter, end, index + 1 + subtreeNodes(quarter - begin)};
  }
  runOnWorkers(buildSubtreeJob, 4);
  for (int h = 0; h < 2; ++h) joinChildren(halfIndex[h], subtreeJobs[2 * h].index, subtreeJobs[2 * h + 1].index);
  joinChildren(0, halfIndex[0], halfIndex[1]);
}

inline bool uses(const Face& f, int32_t v) { return f.a == v || f.b == v || f.c == v; }

inline __m128 position(int32_t v) { return loadVec3(&meshStore.vertexPositions[v].x); }

inline bool samePosition(__m128 p, __m128 q) { return (_mm_movemask_ps(_mm_cmpeq_ps(p, q)) & 7) == 7; }

// With offSeams, faces with a corner at the position of either end are
// skipped too.
inline bool hitsFace(const EdgeSegment& s, int32_t f, float* t, bool offSeams = false) {
  const Face& g = meshStore.faceVertices[f];
  if (uses(g, s.a) || uses(g, s.b)) return false;
  const __m128 v0 = position(g.a), v1 = position(g.b), v2 = position(g.c);
  if (offSeams)
    for (__m128 v : {v0, v1, v2})
      if (samePosition(v, s.origin) || samePosition(v, s.end)) return false;
  return segmentHitsTriangle4(s.origin, s.direction, s.length, v0, v1, v2, t);
}

// The query segment O + s D, s in [sLo, sHi], against the node's box
// widened by `margin`.
struct Ray {
  float o[3], inv[3];
  bool flat[3];  // direction component 0
  float sLo, sHi, margin;
};

inline void makeRay(const EdgeSegment& s, Ray* r) {
  alignas(16) float o[4], d[4];
  _mm_store_ps(o, s.origin);
  _mm_store_ps(d, s.direction);
  for (int k = 0; k < 3; ++k) {
    r->o[k] = o[k];
    r->flat[k] = d[k] == 0.0f;
    r->inv[k] = r->flat[k] ? 0.0f : 1.0f / d[k];
  }
  r->sLo = -0.001f * s.length;
  r->sHi = 1.002f * s.length;
  const float largest = std::max({std::fabs(o[0]), std::fabs(o[1]), std::fabs(o[2])});
  r->margin = 1e-6f * (s.length + largest);
}

inline bool rayMeetsBox(const Ray& r, const TreeNode& n) {
  float sLo = r.sLo, sHi = r.sHi;
  for (int k = 0; k < 3; ++k) {
    const float lo = n.lo[k] - r.margin, hi = n.hi[k] + r.margin;
    if (r.flat[k]) {
      if (r.o[k] < lo || r.o[k] > hi) return false;
      continue;
    }
    float t1 = (lo - r.o[k]) * r.inv[k];
    float t2 = (hi - r.o[k]) * r.inv[k];
    if (t1 > t2) std::swap(t1, t2);
    sLo = std::max(sLo, t1);
    sHi = std::min(sHi, t2);
    if (sLo > sHi) return false;
  }
  return true;
}


}  // namespace

bool buildFaceTree() {
  releaseFaceTree();
  const int32_t faces = meshStore.faceCount > 0 ? meshStore.faceCount : 0;
  size_t boxesBytes = 0, itemsBytes = 0;
  tree.faceOrder = (int32_t*)takeMemory((size_t)faces * 4 + 16, &tree.faceOrderBytes);
  tree.boxes = tree.faceOrder ? (float*)takeMemory((size_t)faces * 24 + 16, &boxesBytes) : nullptr;
  tree.items = tree.boxes ? (BuildItem*)takeMemory((size_t)faces * sizeof(BuildItem) + 16, &itemsBytes) : nullptr;
  if (tree.items == nullptr) {
    if (tree.boxes) pageFree(tree.boxes, boxesBytes);
    releaseFaceTree();
    return false;
  }
  // Faces that can be hit.
  auto classify = [](int32_t f) {
    const Face& g = meshStore.faceVertices[f];
    const __m128 v0 = position(g.a), v1 = position(g.b), v2 = position(g.c);
    const __m128 zero = _mm_setzero_ps();
    const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
    if ((_mm_movemask_ps(_mm_cmpeq_ps(e1, zero)) & 7) == 7 || (_mm_movemask_ps(_mm_cmpeq_ps(e2, zero)) & 7) == 7)
      return neverHit;  // the determinant is 0
    const Vec3 p[3] = {meshStore.vertexPositions[g.a], meshStore.vertexPositions[g.b], meshStore.vertexPositions[g.c]};
    for (const Vec3& q : p)
      if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))) return neverHit;
    return boxedFace;
  };
  int32_t treeFaces = 0;
  for (int32_t f = 0; f < faces; ++f) {
    const int kind = classify(f);
    if (kind == neverHit) continue;
    const Face& g = meshStore.faceVertices[f];
    const Vec3 p[3] = {meshStore.vertexPositions[g.a], meshStore.vertexPositions[g.b], meshStore.vertexPositions[g.c]};
    double maxAbs = 0;
    for (const Vec3& q : p)
      maxAbs = std::max({maxAbs, std::fabs((double)q.x), std::fabs((double)q.y), std::fabs((double)q.z)});
    float* box = tree.boxes + (size_t)f * 6;
    float* centre = tree.items[treeFaces].centre;
    float extent = 0;
    for (int k = 0; k < 3; ++k) {
      const float c0 = (&p[0].x)[k], c1 = (&p[1].x)[k], c2 = (&p[2].x)[k];
      box[k] = std::min({c0, c1, c2});
      box[3 + k] = std::max({c0, c1, c2});
      extent += box[3 + k] - box[k];
      centre[k] = (c0 + c1 + c2) * (1.0f / 3.0f);
    }
    const float pad = 0.004f * extent + 0.00001f * (float)maxAbs + 1e-30f;
    for (int k = 0; k < 3; ++k) {
      box[k] -= pad;
      box[3 + k] += pad;
    }
    tree.items[treeFaces++].face = f;
  }
  const int32_t nodeLimit = treeFaces + 1;
  tree.nodes = (TreeNode*)takeMemory((size_t)nodeLimit * sizeof(TreeNode) + 16, &tree.nodesBytes);
  if (tree.nodes != nullptr && treeFaces > 0) buildTree(treeFaces);
  pageFree(tree.boxes, boxesBytes);
  pageFree(tree.items, itemsBytes);
  tree.boxes = nullptr;
  tree.items = nullptr;
  if (tree.nodes == nullptr) {
    releaseFaceTree();
    return false;
  }
  return true;
}

void releaseFaceTree() {
  if (tree.nodes) pageFree(tree.nodes, tree.nodesBytes);
  if (tree.faceOrder) pageFree(tree.faceOrder, tree.faceOrderBytes);
  tree = FaceTree{};
}

bool makeEdgeSegment(int32_t e, EdgeSegment* segment) {
  const int32_t a = meshStore.edgeList[e].lower, b = meshStore.edgeList[e].higher;
  const __m128 pa = position(a), pb = position(b);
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

namespace {

bool searchAnyHit(const EdgeSegment& s, bool offSeams) {
  float t;
  if (tree.nodeCount == 0) return false;
  Ray ray;
  makeRay(s, &ray);
  int32_t stack[stackSize];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const TreeNode& node = tree.nodes[stack[--top]];
    if (!rayMeetsBox(ray, node)) continue;
    if (node.count > 0) {
      for (int32_t i = node.first; i < node.first + node.count; ++i)
        if (hitsFace(s, tree.faceOrder[i], &t, offSeams)) return true;
      continue;
    }
    const int32_t left = (int32_t)(&node - tree.nodes) + 1;
    stack[top++] = node.right;
    stack[top++] = left;
  }
  return false;
}

}  // namespace

bool segmentHitsAnyFace(const EdgeSegment& s) { return searchAnyHit(s, false); }

bool segmentHitsAnyFaceOffSeams(const EdgeSegment& s) { return searchAnyHit(s, true); }

bool segmentFirstHit(const EdgeSegment& s, int32_t* face, float* t) {
  int32_t best = INT32_MAX;
  float bestT = 0.0f, hit;
  if (tree.nodeCount > 0) {
    Ray ray;
    makeRay(s, &ray);
    int32_t stack[stackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const TreeNode& node = tree.nodes[stack[--top]];
      if (node.minFace >= best || !rayMeetsBox(ray, node)) continue;
      if (node.count > 0) {
        for (int32_t i = node.first; i < node.first + node.count; ++i) {
          const int32_t f = tree.faceOrder[i];
          if (f < best && hitsFace(s, f, &hit)) {
            best = f;
            bestT = hit;
          }
        }
        continue;
      }
      // The subtree holding the lower face number first.
      const int32_t left = (int32_t)(&node - tree.nodes) + 1;
      const int32_t right = node.right;
      if (tree.nodes[left].minFace <= tree.nodes[right].minFace) {
        stack[top++] = right;
        stack[top++] = left;
      } else {
        stack[top++] = left;
        stack[top++] = right;
      }
    }
  }
  if (best == INT32_MAX) return false;
  *face = best;
  *t = bestT;
  return true;
}
