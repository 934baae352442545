// Face tree for the segment searches. Faces fall into three groups:
// - never hit: E1 = V1 - V0 or E2 = V2 - V0 is exactly zero, so the test's
//   determinant is 0 (or not a number) and every comparison fails;
// - open: faces with coordinates that are not finite, and faces with (nearly)
//   collinear corners (|E1 x E2| below 0.001 |E1| |E2|) while their number
//   times the edge count is at most 2e8: their determinant can be rounding
//   noise for any segment, so they are tested for every edge;
// - the rest go into a binary tree of boxes split at the median centroid of
//   the longest axis, leaves of at most four faces (collinear faces too when
//   there are many, as at the poles of a UV sphere; a noise hit far from such
//   a face is then not found).
// A face's box is padded by 0.004 of its extents plus 0.00001 of its largest
// coordinate, and the segment is taken from -0.001 L to 1.002 L: the test
// accepts barycentric coordinates down to -0.0001 and sums up to 1.0001,
// computed with a reciprocal of relative error 3.7e-4 and a direction whose
// length is 1 only to that error, so every crossing it accepts lies well
// inside both. Each node keeps its lowest face number, so the search for the
// first face in face order skips subtrees that cannot improve on a hit
// already found.
//
// Boxes cannot settle an edge that lies (to rounding) in the plane of a face:
// the test's determinant is then rounding noise, and so are u, v and t, which
// can accept a face anywhere along the plane. Such pairs are found through
// planes instead: every tree face is filed under the cells of a grid over its
// plane's parameters (the normal scaled to 1 in its largest component, two
// slopes and an offset in units of the largest coordinate, cells 0.001 wide,
// a face near a cell border filed under both cells), so faces of one flat
// region meet in a cell. For every
// cell of two or more faces, each edge between their corners is tested
// against each of the cell's faces whose plane lies within a slab of the
// edge's ends, of thickness 2e-6 (|E1| |E2| / |E1 x E2|) (2000 L + |O - V0|),
// wide enough for the determinant's rounding. The hits are kept per edge and
// joined with the tree search. A flat region of n faces costs n^2 tests. Not
// covered: an edge that lies in the plane of a face with no coplanar
// neighbour and does not belong to any face of that plane.
//
// Tree and work arrays come from page memory.
#include "meshops/face_tree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "mesh/mesh_store.h"
#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "core/vecmath.h"

namespace {

constexpr int leafSize = 4;
// Faces with (nearly) collinear corners are tested for every edge while that
// costs at most this many tests in all; beyond it they go into the tree.
constexpr int64_t openFlatBudget = 200000000;
enum FaceKind { neverHit, openFace, flatFace, boxedFace };
constexpr int stackSize = 128;

struct TreeNode {
  float lo[3], hi[3];
  int32_t first;    // leaf: first position in faceOrder
  int32_t count;    // leaf: number of faces; 0 for an inner node
  int32_t right;    // inner: the right child (the left one follows the node)
  int32_t minFace;  // lowest face number below
};

struct FaceTree {
  TreeNode* nodes;
  size_t nodesBytes;
  int32_t nodeCount;
  int32_t* faceOrder;  // tree faces, grouped by leaf
  size_t faceOrderBytes;
  int32_t* openFaces;  // ascending face numbers
  size_t openFacesBytes;
  int32_t openCount;
  float* boxes;  // build only: padded lo, hi per face
  float* centres;
  int32_t* coplanarFace;  // per edge: lowest face hit in the plane pass, INT32_MAX none
  float* coplanarT;
  size_t coplanarBytes;
};
FaceTree tree;

void* takeMemory(size_t bytes, size_t* kept) {
  void* memory = allocateMeshArray(bytes);
  *kept = memory != nullptr ? bytes : 0;
  return memory;
}

int32_t buildNode(int32_t begin, int32_t end) {
  const int32_t index = tree.nodeCount++;
  TreeNode& node = tree.nodes[index];
  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  float clo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, chi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  int32_t minFace = INT32_MAX;
  for (int32_t i = begin; i < end; ++i) {
    const int32_t f = tree.faceOrder[i];
    const float* box = tree.boxes + (size_t)f * 6;
    const float* c = tree.centres + (size_t)f * 3;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], box[k]);
      hi[k] = std::max(hi[k], box[3 + k]);
      clo[k] = std::min(clo[k], c[k]);
      chi[k] = std::max(chi[k], c[k]);
    }
    minFace = std::min(minFace, f);
  }
  for (int k = 0; k < 3; ++k) {
    node.lo[k] = lo[k];
    node.hi[k] = hi[k];
  }
  node.minFace = minFace;
  if (end - begin <= leafSize) {
    node.first = begin;
    node.count = end - begin;
    node.right = 0;
    return index;
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
  const int32_t middle = begin + (end - begin) / 2;
  const float* centres = tree.centres;
  std::nth_element(tree.faceOrder + begin, tree.faceOrder + middle, tree.faceOrder + end,
                   [centres, axis](int32_t x, int32_t y) {
                     float cx = centres[(size_t)x * 3 + axis], cy = centres[(size_t)y * 3 + axis];
                     return cx < cy || (cx == cy && x < y);
                   });
  node.count = 0;
  node.first = 0;
  buildNode(begin, middle);
  const int32_t right = buildNode(middle, end);
  tree.nodes[index].right = right;
  return index;
}

inline bool uses(const Face& f, int32_t v) { return f.a == v || f.b == v || f.c == v; }

inline __m128 position(int32_t v) { return loadVec3(&vertexPositions[v].x); }

inline bool hitsFace(const EdgeSegment& s, int32_t f, float* t) {
  const Face& g = faceVertices[f];
  if (uses(g, s.a) || uses(g, s.b)) return false;
  return segmentHitsTriangle4(s.origin, s.direction, s.length, position(g.a), position(g.b), position(g.c), t);
}

// The query segment O + s D, s in [sLo, sHi], against the node's box.
struct Ray {
  float o[3], inv[3];
  bool flat[3];  // direction component 0
  float sLo, sHi;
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
}

inline bool rayMeetsBox(const Ray& r, const TreeNode& n) {
  float sLo = r.sLo, sHi = r.sHi;
  for (int k = 0; k < 3; ++k) {
    if (r.flat[k]) {
      if (r.o[k] < n.lo[k] || r.o[k] > n.hi[k]) return false;
      continue;
    }
    float t1 = (n.lo[k] - r.o[k]) * r.inv[k];
    float t2 = (n.hi[k] - r.o[k]) * r.inv[k];
    if (t1 > t2) std::swap(t1, t2);
    sLo = std::max(sLo, t1);
    sHi = std::min(sHi, t2);
    if (sLo > sHi) return false;
  }
  return true;
}


// ---------------------------------------------------------------- plane pass

struct PlaneEntry {
  uint64_t key;
  int32_t face;
};

struct FacePlane {
  double n[3];   // unit normal
  double d;      // n . V0
  double shape;  // |E1| |E2| / |E1 x E2|
};

FacePlane planeOf(int32_t f) {
  const Face& g = faceVertices[f];
  const Vec3 &p0 = vertexPositions[g.a], &p1 = vertexPositions[g.b], &p2 = vertexPositions[g.c];
  const double a[3] = {(double)p1.x - p0.x, (double)p1.y - p0.y, (double)p1.z - p0.z};
  const double b[3] = {(double)p2.x - p0.x, (double)p2.y - p0.y, (double)p2.z - p0.z};
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  FacePlane plane;
  for (int k = 0; k < 3; ++k) plane.n[k] = n[k] / length;
  plane.d = plane.n[0] * p0.x + plane.n[1] * p0.y + plane.n[2] * p0.z;
  plane.shape = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) * std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) /
                length;
  return plane;
}

// The cells of a face's plane parameters: up to 8 keys.
int planeKeys(const FacePlane& plane, double scale, uint64_t keys[8]) {
  constexpr double cell = 0.001, margin = 0.00025;
  int m = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(plane.n[k]) > std::fabs(plane.n[m])) m = k;
  const double sign = plane.n[m] < 0 ? -1.0 : 1.0;
  const double lead = plane.n[m] * sign;
  const double values[3] = {plane.n[(m + 1) % 3] * sign / lead, plane.n[(m + 2) % 3] * sign / lead,
                            plane.d * sign / lead / scale};
  int64_t low[3], high[3];
  for (int k = 0; k < 3; ++k) {
    const double x = values[k] / cell;
    const double base = std::floor(x);
    low[k] = high[k] = (int64_t)base;
    if (x - base < margin / cell) low[k] = (int64_t)base - 1;
    if (base + 1 - x < margin / cell) high[k] = (int64_t)base + 1;
  }
  int count = 0;
  for (int64_t i = low[0]; i <= high[0]; ++i)
    for (int64_t j = low[1]; j <= high[1]; ++j)
      for (int64_t k = low[2]; k <= high[2]; ++k)
        keys[count++] = ((uint64_t)m << 62) | ((uint64_t)(i + (1 << 19)) & 0xFFFFF) << 40 |
                        ((uint64_t)(j + (1 << 19)) & 0xFFFFF) << 20 | ((uint64_t)(k + (1 << 19)) & 0xFFFFF);
  return count;
}

inline double planeDistance(const FacePlane& plane, const Vec3& p) {
  return std::fabs(plane.n[0] * p.x + plane.n[1] * p.y + plane.n[2] * p.z - plane.d);
}

bool settleCoplanarPairs(int32_t treeFaces) {
  const int32_t edges = edgeCount > 0 ? edgeCount : 0;
  const int32_t vertices = vertexCount > 0 ? vertexCount : 0;
  const size_t coplanarBytes = (size_t)edges * 8 + 16;
  void* coplanar = allocateMeshArray(coplanarBytes);
  if (coplanar == nullptr) return false;
  tree.coplanarFace = static_cast<int32_t*>(coplanar);
  tree.coplanarT = reinterpret_cast<float*>(tree.coplanarFace + edges);
  tree.coplanarBytes = coplanarBytes;
  for (int32_t e = 0; e < edges; ++e) tree.coplanarFace[e] = INT32_MAX;
  size_t entriesBytes = 0, stampBytes = 0, edgeStartBytes = 0;
  PlaneEntry* entries = (PlaneEntry*)takeMemory((size_t)treeFaces * 8 * sizeof(PlaneEntry) + 16, &entriesBytes);
  int32_t* stamp = entries ? (int32_t*)takeMemory((size_t)vertices * 4 + 16, &stampBytes) : nullptr;
  int32_t* edgeStart = stamp ? (int32_t*)takeMemory((size_t)vertices * 4 + 20, &edgeStartBytes) : nullptr;
  if (edgeStart == nullptr) {
    if (stamp) pageFree(stamp, stampBytes);
    if (entries) pageFree(entries, entriesBytes);
    return false;
  }
  double scale = 1e-30;
  for (int32_t v = 0; v < vertices; ++v) {
    const Vec3& p = vertexPositions[v];
    scale = std::max({scale, (double)std::fabs(p.x), (double)std::fabs(p.y), (double)std::fabs(p.z)});
  }
  size_t entryCount = 0;
  for (int32_t i = 0; i < treeFaces; ++i) {
    uint64_t keys[8];
    const int32_t f = tree.faceOrder[i];
    const FacePlane plane = planeOf(f);
    if (!std::isfinite(plane.shape) || plane.shape > 1000.0) continue;  // no plane to speak of
    const int count = planeKeys(plane, scale, keys);
    for (int k = 0; k < count; ++k) entries[entryCount++] = {keys[k], f};
  }
  std::sort(entries, entries + entryCount,
            [](const PlaneEntry& x, const PlaneEntry& y) { return x.key < y.key || (x.key == y.key && x.face < y.face); });
  // Edges by lower index: edgeList is sorted by it.
  for (int32_t v = 0, e = 0; v <= vertices; ++v) {
    while (e < edges && edgeList[e].lower < v) ++e;
    edgeStart[v] = e;
  }
  for (int32_t v = 0; v < vertices; ++v) stamp[v] = -1;
  std::vector<FacePlane> planes;
  std::vector<int32_t> corners;
  for (size_t run = 0; run < entryCount;) {
    size_t end = run + 1;
    while (end < entryCount && entries[end].key == entries[run].key) ++end;
    if (end - run >= 2) {
      planes.clear();
      corners.clear();
      for (size_t i = run; i < end; ++i) {
        planes.push_back(planeOf(entries[i].face));
        const Face& g = faceVertices[entries[i].face];
        for (int32_t v : {g.a, g.b, g.c}) {
          if (stamp[v] == (int32_t)run) continue;
          stamp[v] = (int32_t)run;
          corners.push_back(v);
        }
      }
      for (int32_t v : corners) {
        for (int32_t e = edgeStart[v]; e < edgeStart[v + 1]; ++e) {
          if (stamp[edgeList[e].higher] != (int32_t)run) continue;
          EdgeSegment s;
          if (!makeEdgeSegment(e, &s)) continue;
          const Vec3& pa = vertexPositions[s.a];
          const Vec3& pb = vertexPositions[s.b];
          for (size_t i = run; i < end; ++i) {
            const int32_t f = entries[i].face;
            if (f >= tree.coplanarFace[e]) continue;
            const FacePlane& plane = planes[i - run];
            const Vec3& v0 = vertexPositions[faceVertices[f].a];
            const double reach = std::sqrt(((double)pb.x - v0.x) * ((double)pb.x - v0.x) +
                                           ((double)pb.y - v0.y) * ((double)pb.y - v0.y) +
                                           ((double)pb.z - v0.z) * ((double)pb.z - v0.z));
            const double slab = 2e-6 * plane.shape * (2000.0 * s.length + reach) + 1e-7 * scale;
            if (planeDistance(plane, pa) > slab || planeDistance(plane, pb) > slab) continue;
            float t;
            if (hitsFace(s, f, &t)) {
              tree.coplanarFace[e] = f;
              tree.coplanarT[e] = t;
            }
          }
        }
      }
    }
    run = end;
  }
  pageFree(edgeStart, edgeStartBytes);
  pageFree(stamp, stampBytes);
  pageFree(entries, entriesBytes);
  return true;
}

}  // namespace

bool buildFaceTree() {
  releaseFaceTree();
  const int32_t faces = faceCount > 0 ? faceCount : 0;
  size_t boxesBytes = 0, centresBytes = 0;
  tree.faceOrder = (int32_t*)takeMemory((size_t)faces * 4 + 16, &tree.faceOrderBytes);
  tree.openFaces = tree.faceOrder ? (int32_t*)takeMemory((size_t)faces * 4 + 16, &tree.openFacesBytes) : nullptr;
  tree.boxes = tree.openFaces ? (float*)takeMemory((size_t)faces * 24 + 16, &boxesBytes) : nullptr;
  tree.centres = tree.boxes ? (float*)takeMemory((size_t)faces * 12 + 16, &centresBytes) : nullptr;
  if (tree.centres == nullptr) {
    if (tree.boxes) pageFree(tree.boxes, boxesBytes);
    releaseFaceTree();
    return false;
  }
  // Faces that can be hit, and whether they are boxed or open.
  auto classify = [](int32_t f) {
    const Face& g = faceVertices[f];
    const __m128 v0 = position(g.a), v1 = position(g.b), v2 = position(g.c);
    const __m128 zero = _mm_setzero_ps();
    const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
    if ((_mm_movemask_ps(_mm_cmpeq_ps(e1, zero)) & 7) == 7 || (_mm_movemask_ps(_mm_cmpeq_ps(e2, zero)) & 7) == 7)
      return neverHit;  // the determinant is 0
    const Vec3 p[3] = {vertexPositions[g.a], vertexPositions[g.b], vertexPositions[g.c]};
    for (const Vec3& q : p)
      if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))) return openFace;
    double a[3] = {(double)p[1].x - p[0].x, (double)p[1].y - p[0].y, (double)p[1].z - p[0].z};
    double b[3] = {(double)p[2].x - p[0].x, (double)p[2].y - p[0].y, (double)p[2].z - p[0].z};
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    return nn >= 1e-6 * aa * bb ? boxedFace : flatFace;
  };
  int64_t flatCount = 0;
  for (int32_t f = 0; f < faces; ++f) flatCount += classify(f) == flatFace;
  const bool flatOpen = flatCount * (edgeCount > 0 ? edgeCount : 0) <= openFlatBudget;
  int32_t treeFaces = 0;
  for (int32_t f = 0; f < faces; ++f) {
    const int kind = classify(f);
    if (kind == neverHit) continue;
    if (kind == openFace || (kind == flatFace && flatOpen)) {
      tree.openFaces[tree.openCount++] = f;
      continue;
    }
    const Face& g = faceVertices[f];
    const Vec3 p[3] = {vertexPositions[g.a], vertexPositions[g.b], vertexPositions[g.c]};
    double maxAbs = 0;
    for (const Vec3& q : p)
      maxAbs = std::max({maxAbs, std::fabs((double)q.x), std::fabs((double)q.y), std::fabs((double)q.z)});
    float* box = tree.boxes + (size_t)f * 6;
    float* centre = tree.centres + (size_t)f * 3;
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
    tree.faceOrder[treeFaces++] = f;
  }
  const int32_t nodeLimit = treeFaces + 1;
  tree.nodes = (TreeNode*)takeMemory((size_t)nodeLimit * sizeof(TreeNode) + 16, &tree.nodesBytes);
  if (tree.nodes != nullptr && treeFaces > 0) buildNode(0, treeFaces);
  pageFree(tree.boxes, boxesBytes);
  pageFree(tree.centres, centresBytes);
  tree.boxes = tree.centres = nullptr;
  if (tree.nodes == nullptr || !settleCoplanarPairs(treeFaces)) {
    releaseFaceTree();
    return false;
  }
  return true;
}

void releaseFaceTree() {
  if (tree.nodes) pageFree(tree.nodes, tree.nodesBytes);
  if (tree.faceOrder) pageFree(tree.faceOrder, tree.faceOrderBytes);
  if (tree.openFaces) pageFree(tree.openFaces, tree.openFacesBytes);
  if (tree.coplanarFace) pageFree(tree.coplanarFace, tree.coplanarBytes);
  tree = FaceTree{};
}

bool makeEdgeSegment(int32_t e, EdgeSegment* segment) {
  const int32_t a = edgeList[e].lower, b = edgeList[e].higher;
  const __m128 pa = position(a), pb = position(b);
  const __m128 d = _mm_sub_ps(pa, pb);
  const float length = _mm_cvtss_f32(_mm_sqrt_ss(dot4(d, d)));
  if (!(length > 0.000001f && length <= FLT_MAX)) return false;
  segment->origin = pb;
  segment->direction = _mm_mul_ps(d, _mm_set1_ps(approxReciprocal1(length)));
  segment->length = length;
  segment->a = a;
  segment->b = b;
  segment->edge = e;
  return true;
}

bool segmentHitsAnyFace(const EdgeSegment& s) {
  if (tree.coplanarFace[s.edge] != INT32_MAX) return true;
  float t;
  for (int32_t i = 0; i < tree.openCount; ++i)
    if (hitsFace(s, tree.openFaces[i], &t)) return true;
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
        if (hitsFace(s, tree.faceOrder[i], &t)) return true;
      continue;
    }
    const int32_t left = (int32_t)(&node - tree.nodes) + 1;
    stack[top++] = node.right;
    stack[top++] = left;
  }
  return false;
}

bool segmentFirstHit(const EdgeSegment& s, int32_t* face, float* t) {
  int32_t best = tree.coplanarFace[s.edge];
  float bestT = best != INT32_MAX ? tree.coplanarT[s.edge] : 0.0f, hit;
  for (int32_t i = 0; i < tree.openCount && tree.openFaces[i] < best; ++i) {
    if (hitsFace(s, tree.openFaces[i], &hit)) {
      best = tree.openFaces[i];
      bestT = hit;
      break;
    }
  }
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
