// Mode 22: per-pixel light from the three point lights of sceneLights.positions with
// the colours of sceneLights.phong, each light shut out by any face lying between
// it and the pixel.
//
// Filler, per pixel of the clipped span: the fragment is the visible one when
// z - 1 < stored pre-pass depth <= z + 1, otherwise nothing is written. The
// surface point q is the point of the drawn face (its screen-space corners)
// nearest to (x, y, z). For light l: v = q - light, dist = sqrt(v . v), r =
// the approximate reciprocal of dist, dir = v r; q lies at 1 / r along dir,
// and the light is blocked when the segment from the light along dir of
// length 1 / r - 1 hits any face other than the one being drawn
// (segmentHitsTriangle on the screen-space corners). An unblocked light gives
// c = min(255, d diffuse + d^4 specular) with d = dir . unit normal; the pixel
// is the per-channel maximum of 0 and the lights' c.
//
// Why the nearest point of the face: (x, y, z) itself can lie several units
// off the face. The walk rounds the corners to whole pixels and truncates the
// span ends, so on a face seen nearly edge-on (depth changing by 10 units a
// pixel near a sphere's outline) the interpolated depth is that far from the
// face's plane. A point behind its face sees the light through the face's
// neighbour near their shared edge, which drew isolated black pixels. On the
// face, the segment stays in front of the face's plane up to its end, which
// no neighbour on a convex stretch of the surface reaches. The end is 1 / r -
// 1 rather than dist - 1 because dir is a unit vector only to the
// reciprocal's relative error (3.7e-4): at dist - 1 a light 2,700 units away
// could reach past q.
//
// Shadow search: a binary tree of boxes over the screen-space faces, built
// once per picture on the frame thread (median split of the centroids along
// the longest axis, leaves of at most four faces whose corners are copied in
// leaf order), then only read by the workers. Whether a light is blocked does
// not depend on which face blocks it, so the search stops at any hit; every
// test that decides the answer is segmentHitsTriangle itself. Faces fall in
// two groups:
// - never hit: E1 = V1 - V0 or E2 = V2 - V0 is exactly zero, so the test's
//   determinant is 0 and every comparison fails; or a corner is not finite,
//   so E1 or E2 is not, the determinant is infinite or not a number, its
//   reciprocal 0 or not a number, and t = (E2 . Q) r is never above 0.000001;
// - boxed: the rest, in the tree.
// A face's box is padded by 0.004 of its largest extent plus 0.00002 of the
// largest coordinate of the scene (corners and lights), and the segment is
// searched from -2 pad to 1.002 L + 2 pad: the test accepts barycentric
// coordinates down to -0.0001 and sums up to 1.0001, computed with a
// reciprocal of relative error 3.7e-4 and a direction of length 1 only to
// that error. Its near-parallel guard (|det| at least 1e-4 |E1| |E2|) leaves
// only crossings whose determinant is far above its rounding, and for those
// the rounding amounts to moving the ray by a few float steps of the light's
// distance, so every face it accepts lies inside box and range, also for a
// ray that grazes a face or lies close to its plane. A ray with a direction
// or origin that is not finite hits nothing: a direction that is not finite
// makes the determinant infinite or not a number as above, an origin that is
// not finite makes u so.
//
// Tree arrays come from page memory and are given back once the picture is
// done. When they cannot be had the picture shows "Memory fail." and is
// drawn without shadows, or, for a mesh of at most scanFaceLimit faces
// (where it ends within about a second), with the plain scan.
#include "render/advanced/ray_shadow_span.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "render/advanced/phong_batch.h"
#include "render/advanced/phong_lighting.h"
#include "render/lights.h"
#include "core/nearest_point_on_triangle.h"
#include "core/progress.h"
#include "core/vecmath.h"

bool rayShadowPlainScan = false;

namespace {

constexpr int leafSize = 4;
constexpr int stackSize = 128;
constexpr int32_t scanFaceLimit = 100;

struct alignas(16) ShadowNode {
  float lo[4], hi[4];  // fourth lanes -FLT_MAX, FLT_MAX: neutral in the slab test
  int32_t first;       // leaf: first position in the leaf arrays
  int32_t count;       // leaf: faces; 0 for an inner node
  int32_t right;       // inner: the right child (the left one follows the node)
  int32_t axis;        // inner: the split axis
};

struct Buffer {
  void* memory = nullptr;
  size_t bytes = 0;
};

// Grows a buffer to at least `bytes`; false when the memory cannot be had.
bool reserve(Buffer& b, size_t bytes) {
  if (b.bytes >= bytes) return true;
  if (b.memory) pageFree(b.memory, b.bytes);
  b.memory = pageAlloc(bytes);
  b.bytes = b.memory ? bytes : 0;
  return b.memory != nullptr;
}

void release(Buffer& b) {
  if (b.memory) pageFree(b.memory, b.bytes);
  b = Buffer{};
}

// Without a tree: the plain scan (not built), or no shadows at all (its
// memory could not be had for a mesh too large to scan).
enum TreeState { treeNotBuilt, treeReady, treeUnavailable };

struct ShadowTree {
  TreeState state = treeNotBuilt;
  Buffer nodeBuffer, cornerBuffer, faceBuffer, boxBuffer, orderBuffer;
  ShadowNode* nodes = nullptr;
  int32_t nodeCount = 0;
  __m128* corners = nullptr;  // three per tree face, in leaf order
  int32_t* faces = nullptr;   // face number per tree face
  __m128* boxes = nullptr;  // build only: padded lo, hi, centre per face
  int32_t* order = nullptr;
  float padT = 0.0f;
};
ShadowTree tree;

inline __m128 corner(int32_t v) { return loadVec3(&meshStore.viewVertexPositions[v].x); }

inline bool allFinite(__m128 v) {
  // x - x is 0 for finite x and not a number otherwise.
  const __m128 z = _mm_sub_ps(v, v);
  return _mm_movemask_ps(_mm_cmpeq_ps(z, z)) == 0xF;
}

inline bool isZero(__m128 v) { return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_setzero_ps())) == 0xF; }

int32_t buildNode(int32_t begin, int32_t end) {
  const int32_t index = tree.nodeCount++;
  __m128 lo = _mm_set1_ps(FLT_MAX), hi = _mm_set1_ps(-FLT_MAX);
  __m128 clo = lo, chi = hi;
  for (int32_t i = begin; i < end; ++i) {
    const __m128* b = tree.boxes + (size_t)tree.order[i] * 3;
    lo = _mm_min_ps(lo, b[0]);
    hi = _mm_max_ps(hi, b[1]);
    clo = _mm_min_ps(clo, b[2]);
    chi = _mm_max_ps(chi, b[2]);
  }
  ShadowNode& node = tree.nodes[index];
  _mm_store_ps(node.lo, lo);
  _mm_store_ps(node.hi, hi);
  node.lo[3] = -FLT_MAX;
  node.hi[3] = FLT_MAX;
  if (end - begin <= leafSize) {
    node.first = begin;
    node.count = end - begin;
    node.right = 0;
    node.axis = 0;
    return index;
  }
  alignas(16) float spread[4];
  _mm_store_ps(spread, _mm_sub_ps(chi, clo));
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (spread[k] > spread[axis]) axis = k;
  const int32_t middle = begin + (end - begin) / 2;
  const __m128* boxes = tree.boxes;
  std::nth_element(tree.order + begin, tree.order + middle, tree.order + end, [boxes, axis](int32_t x, int32_t y) {
    alignas(16) float cx[4], cy[4];
    _mm_store_ps(cx, boxes[(size_t)x * 3 + 2]);
    _mm_store_ps(cy, boxes[(size_t)y * 3 + 2]);
    return cx[axis] < cy[axis] || (cx[axis] == cy[axis] && x < y);
  });
  node.count = 0;
  node.first = 0;
  node.axis = axis;
  buildNode(begin, middle);
  const int32_t right = buildNode(middle, end);
  tree.nodes[index].right = right;
  return index;
}

// The ray as the slab test wants it.
struct ShadowRay {
  __m128 origin, inverse;
  float tLo, tHi;
  bool negative[3];
};

inline bool rayMeetsNode(const ShadowRay& r, const ShadowNode& n) {
  const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.lo), r.origin), r.inverse);
  const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(n.hi), r.origin), r.inverse);
  __m128 tNear = _mm_min_ps(t1, t2), tFar = _mm_max_ps(t1, t2);
  tNear = _mm_max_ps(tNear, _mm_shuffle_ps(tNear, tNear, _MM_SHUFFLE(2, 3, 0, 1)));
  tNear = _mm_max_ps(tNear, _mm_shuffle_ps(tNear, tNear, _MM_SHUFFLE(1, 0, 3, 2)));
  tFar = _mm_min_ps(tFar, _mm_shuffle_ps(tFar, tFar, _MM_SHUFFLE(2, 3, 0, 1)));
  tFar = _mm_min_ps(tFar, _mm_shuffle_ps(tFar, tFar, _MM_SHUFFLE(1, 0, 3, 2)));
  const float nearT = std::max(_mm_cvtss_f32(tNear), r.tLo), farT = std::min(_mm_cvtss_f32(tFar), r.tHi);
  return nearT <= farT;
}

bool searchTree(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  ShadowRay r;
  alignas(16) float d[4];
  _mm_store_ps(d, direction);
  alignas(16) float inverse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    // A zero (or vanishing) component becomes 1e-30: the slab then spans
    // everything or nothing, as the ray's coordinate stays put.
    const float m = std::fabs(d[k]) < 1e-30f ? 1e-30f : d[k];
    inverse[k] = 1.0f / m;
    r.negative[k] = d[k] < 0.0f;
  }
  r.origin = origin;
  r.inverse = _mm_load_ps(inverse);
  r.tLo = -tree.padT;
  r.tHi = 1.002f * length + tree.padT;
  if (tree.nodeCount == 0) return false;
  float t;
  int32_t stack[stackSize];
  int sp = 0;
  int32_t index = 0;
  for (;;) {
    const ShadowNode& n = tree.nodes[index];
    if (rayMeetsNode(r, n)) {
      if (n.count == 0) {
        int32_t nearChild = index + 1, farChild = n.right;
        if (r.negative[n.axis]) std::swap(nearChild, farChild);
        stack[sp++] = farChild;
        index = nearChild;
        continue;
      }
      for (int32_t i = n.first, end = n.first + n.count; i < end; ++i) {
        if (tree.faces[i] == skipFace) continue;
        const __m128* c = tree.corners + (size_t)i * 3;
        if (segmentHitsTriangle4(origin, direction, length, c[0], c[1], c[2], &t)) return true;
      }
    }
    if (sp == 0) return false;
    index = stack[--sp];
  }
}

// The lit pixels the spans have not reported yet, per shading worker.
thread_local uint32_t unreportedPixels = 0;

// The amount of work of the picture: the pixels the depth pre-pass covered,
// about the ones the spans will light.
void countShadedPixels() {
  const uint32_t* depth = reinterpret_cast<const uint32_t*>(floatDepth());
  const size_t cells = (size_t)screen.viewWidth * screen.viewHeight;
  uint64_t covered = 0;
  for (size_t i = 0; i < cells; ++i) covered += depth[i] != farDepthFloatBits;
  progressTotal(covered);
}

// "Memory fail.", the tree's memory given back, and the filler's answer
// without it.
void treeUnavailableNow() {
  platformMessageBox("Memory fail.");
  finishRayShadowTree();
  tree.state = meshStore.faceCount <= scanFaceLimit ? treeNotBuilt : treeUnavailable;
}

}  // namespace

void buildRayShadowTree() {
  countShadedPixels();
  tree.state = treeNotBuilt;
  const int32_t n = meshStore.faceCount;
  const size_t count = n > 0 ? (size_t)n : 0;
  if (!reserve(tree.boxBuffer, count * 3 * sizeof(__m128) + 64) || !reserve(tree.orderBuffer, count * 4 + 64) ||
      !reserve(tree.cornerBuffer, count * 3 * sizeof(__m128) + 64) || !reserve(tree.faceBuffer, count * 4 + 64) ||
      !reserve(tree.nodeBuffer, (count + 2) * sizeof(ShadowNode))) {
    treeUnavailableNow();
    return;
  }
  tree.boxes = static_cast<__m128*>(tree.boxBuffer.memory);
  tree.order = static_cast<int32_t*>(tree.orderBuffer.memory);
  tree.corners = static_cast<__m128*>(tree.cornerBuffer.memory);
  tree.faces = static_cast<int32_t*>(tree.faceBuffer.memory);
  tree.nodes = static_cast<ShadowNode*>(tree.nodeBuffer.memory);

  // The scale of the scene: the largest finite coordinate of corners and lights.
  const __m128 signBits = _mm_set1_ps(-0.0f);
  __m128 largest = _mm_set1_ps(1.0f);
  for (int l = 0; l < 3; ++l) {
    const __m128 p = _mm_andnot_ps(signBits, loadVec3(sceneLights.positions[l]));
    if (allFinite(p)) largest = _mm_max_ps(largest, p);
  }
  for (int32_t f = 0; f < n; ++f) {
    const Face& g = meshStore.faceVertices[f];
    const int32_t v[3] = {g.a, g.b, g.c};
    for (int k = 0; k < 3; ++k) {
      const __m128 p = _mm_andnot_ps(signBits, corner(v[k]));
      if (allFinite(p)) largest = _mm_max_ps(largest, p);
    }
  }
  alignas(16) float scale[4];
  _mm_store_ps(scale, largest);
  const float largestCoordinate = std::max(std::max(scale[0], scale[1]), scale[2]);
  const float padAbsolute = 0.00002f * largestCoordinate;
  tree.padT = 2.0f * padAbsolute;

  // Classify the faces; boxed ones get padded boxes and centres.
  int32_t boxed = 0;
  for (int32_t f = 0; f < n; ++f) {
    const Face& g = meshStore.faceVertices[f];
    const __m128 v0 = corner(g.a), v1 = corner(g.b), v2 = corner(g.c);
    const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
    const bool finite = allFinite(v0) && allFinite(v1) && allFinite(v2);
    if (!finite || isZero(e1) || isZero(e2)) continue;  // never hit
    const __m128 lo = _mm_min_ps(v0, _mm_min_ps(v1, v2)), hi = _mm_max_ps(v0, _mm_max_ps(v1, v2));
    alignas(16) float extent[4];
    _mm_store_ps(extent, _mm_sub_ps(hi, lo));
    const float pad = 0.004f * std::max(std::max(extent[0], extent[1]), extent[2]) + padAbsolute;
    const __m128 p = _mm_set1_ps(pad);
    __m128* box = tree.boxes + (size_t)f * 3;
    box[0] = _mm_sub_ps(lo, p);
    box[1] = _mm_add_ps(hi, p);
    box[2] = _mm_mul_ps(_mm_add_ps(lo, hi), _mm_set1_ps(0.5f));
    tree.order[boxed++] = f;
  }

  tree.nodeCount = 0;
  if (boxed > 0) buildNode(0, boxed);
  for (int32_t i = 0; i < boxed; ++i) {
    const int32_t f = tree.order[i];
    const Face& g = meshStore.faceVertices[f];
    tree.faces[i] = f;
    tree.corners[3 * (size_t)i] = corner(g.a);
    tree.corners[3 * (size_t)i + 1] = corner(g.b);
    tree.corners[3 * (size_t)i + 2] = corner(g.c);
  }
  tree.state = treeReady;
}

void finishRayShadowTree() {
  tree.state = treeNotBuilt;
  for (Buffer* b : {&tree.nodeBuffer, &tree.cornerBuffer, &tree.faceBuffer, &tree.boxBuffer, &tree.orderBuffer})
    release(*b);
  tree.nodeCount = 0;
}

bool rayShadowBlockedByScan(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  float t;
  for (int32_t f = 0; f < meshStore.faceCount; ++f) {
    if (f == skipFace) continue;
    const Face& g = meshStore.faceVertices[f];
    if (segmentHitsTriangle4(origin, direction, length, corner(g.a), corner(g.b), corner(g.c), &t)) return true;
  }
  return false;
}

bool rayShadowBlocked(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  // The test needs 0.000001 < t <= length: a shorter (or not a number) length
  // is never blocked.
  if (!(length > 0.000001f)) return false;
  if (!allFinite(origin) || !allFinite(direction)) return false;
  if (tree.state == treeUnavailable) return false;
  if (tree.state != treeReady || rayShadowPlainScan) return rayShadowBlockedByScan(origin, direction, length, skipFace);
  return searchTree(origin, direction, length, skipFace);
}

void drawRayShadowSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                       const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const LitSpanContext* c = static_cast<const LitSpanContext*>(context);
  const int32_t drawnFace = c ? c->face : -1;
  __m128 corners[3];
  const __m128* face = nullptr;
  if (drawnFace >= 0 && drawnFace < meshStore.faceCount) {
    const Face& g = meshStore.faceVertices[drawnFace];
    corners[0] = corner(g.a), corners[1] = corner(g.b), corners[2] = corner(g.c);
    face = corners;
  }
  const SpanLights l = loadSpanLights();
  const __m128 limit = _mm_set1_ps(255.0f);
  const __m128 xyzMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  __m128 light[3];
  for (int i = 0; i < 3; ++i) light[i] = _mm_and_ps(_mm_load_ps(sceneLights.positions[i]), xyzMask);
  const size_t row = (size_t)y * screen.viewWidth;
  const float* depth = floatDepth() + row;
  uint32_t* frame = screen.frameBuffer + row;
  if (unreportedPixels >= 4096) {
    const uint32_t lit = unreportedPixels;
    unreportedPixels = 0;
    progressAdvance(lit);
  }
  if (progressStopRequested()) return;  // the picture is dropped
  for (int32_t x = s.x; x < s.end; ++x, stepPhongSpan(s)) {
    const float z = _mm_cvtss_f32(s.values), stored = depth[x];
    if (!(z - 1.0f < stored && stored <= z + 1.0f)) continue;
    ++unreportedPixels;
    const __m128 n = unitNormal(s.normal);
    __m128 q = _mm_setr_ps((float)x, (float)y, z, 0.0f);
    if (face) q = nearestPointOnTriangle(q, face[0], face[1], face[2]);
    __m128 acc = _mm_setzero_ps();
    for (int i = 0; i < 3; ++i) {
      const __m128 v = _mm_sub_ps(q, light[i]);
      const __m128 dist = _mm_sqrt_ps(dot4(v, v));
      const __m128 r = approxReciprocal(dist);
      const __m128 dir = _mm_mul_ps(v, r);
      // q is at 1 / r along dir; the segment stops 1 unit (of dir) before it.
      if (rayShadowBlocked(light[i], dir, 1.0f / _mm_cvtss_f32(r) - 1.0f, drawnFace)) continue;
      const __m128 d = dot4(dir, n);
      const __m128 lit = _mm_add_ps(_mm_mul_ps(d, l.diffuse[i]), _mm_mul_ps(power4(d), l.specular[i]));
      acc = maxKeep(_mm_min_ps(lit, limit), acc);
    }
    frame[x] = colourBytes(acc, 0);
  }
}
