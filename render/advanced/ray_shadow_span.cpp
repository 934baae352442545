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
// once per picture on the frame thread by the segment box tree
// (meshops/segment_box_tree.h) with the centres of the faces' boxes; the
// corners of the boxed faces are copied in leaf order, and the tree is then
// only read by the workers. Whether a light is blocked does not depend on
// which face blocks it, so the search stops at any hit; every test that
// decides the answer is segmentHitsTriangle itself. Faces fall in two groups:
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
// ray that grazes a face or lies close to its plane. An axis along which the
// direction is 0, or too small for a finite reciprocal, is taken as flat:
// the ray's coordinate there stays at the light's, or moves by far less than
// the padding. A ray with a direction or origin that is not finite hits
// nothing: a direction that is not finite makes the determinant infinite or
// not a number as above, an origin that is not finite makes u so.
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
#include "meshops/segment_box_tree.h"
#include "meshops/segment_hits_triangle.h"
#include "platform/platform.h"
#include "render/advanced/phong_batch.h"
#include "render/advanced/phong_lighting.h"
#include "render/lights.h"
#include "core/nearest_point_on_triangle.h"
#include "core/progress.h"
#include "core/vecmath.h"

namespace {

constexpr int32_t scanFaceLimit = 100;

// Without a tree: the plain scan (not built), or no shadows at all (its
// memory could not be had for a mesh too large to scan).
enum TreeState { treeNotBuilt, treeReady, treeUnavailable };

struct ShadowTree {
  TreeState state = treeNotBuilt;
  RayShadowScene scene;
  SegmentBoxTree boxes;
  __m128* corners = nullptr;  // three per boxed face, in leaf order
  size_t cornersBytes = 0;
  float padT = 0.0f;
};
ShadowTree tree;

inline __m128 corner(const RayShadowScene& scene, int32_t v) { return loadVec3(&scene.corners[v].x); }

inline bool allFinite(__m128 v) {
  // x - x is 0 for finite x and not a number otherwise.
  const __m128 z = _mm_sub_ps(v, v);
  return _mm_movemask_ps(_mm_cmpeq_ps(z, z)) == 0xF;
}

inline bool isZero(__m128 v) { return _mm_movemask_ps(_mm_cmpeq_ps(v, _mm_setzero_ps())) == 0xF; }

bool searchTree(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  const SegmentInterval interval =
      makeSegmentInterval(origin, direction, -tree.padT, 1.002f * length + tree.padT, 0.0f);
  const int32_t* faces = tree.boxes.leafFaces;
  const __m128* corners = tree.corners;
  return walkSegmentBoxTree(tree.boxes, interval, nullptr, [&](const SegmentBoxNode& leaf) {
    float t;
    for (int32_t i = leaf.first, end = leaf.first + leaf.count; i < end; ++i) {
      if (faces[i] == skipFace) continue;
      const __m128* c = corners + (size_t)i * 3;
      if (segmentHitsTriangle4(origin, direction, length, c[0], c[1], c[2], &t)) return true;
    }
    return false;
  });
}

// The largest finite coordinate of corners and lights (at least 1).
float sceneScale(const RayShadowScene& scene) {
  const __m128 signBits = _mm_set1_ps(-0.0f);
  __m128 largest = _mm_set1_ps(1.0f);
  for (int l = 0; l < 3; ++l) {
    const __m128 p = _mm_andnot_ps(signBits, loadVec3(scene.lights[l]));
    if (allFinite(p)) largest = _mm_max_ps(largest, p);
  }
  for (int32_t f = 0; f < scene.faceCount; ++f) {
    const Face& g = scene.faces[f];
    const int32_t v[3] = {g.a, g.b, g.c};
    for (int k = 0; k < 3; ++k) {
      const __m128 p = _mm_andnot_ps(signBits, corner(scene, v[k]));
      if (allFinite(p)) largest = _mm_max_ps(largest, p);
    }
  }
  alignas(16) float scale[4];
  _mm_store_ps(scale, largest);
  return std::max(std::max(scale[0], scale[1]), scale[2]);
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
  tree.state = tree.scene.faceCount <= scanFaceLimit ? treeNotBuilt : treeUnavailable;
}

}  // namespace

RayShadowScene rayShadowScene(const MeshStore& mesh, const float (*lights)[4], bool plainScan) {
  RayShadowScene scene;
  scene.faces = mesh.faceVertices;
  scene.corners = mesh.viewVertexPositions;
  scene.faceCount = mesh.faceCount > 0 ? mesh.faceCount : 0;
  scene.lights = lights;
  scene.plainScan = plainScan;
  return scene;
}

void buildRayShadowTree(const RayShadowScene& scene) {
  countShadedPixels();
  finishRayShadowTree();
  tree.scene = scene;
  const int32_t n = scene.faceCount;
  SegmentBoxBuild build;
  const size_t cornersBytes = (size_t)n * 3 * sizeof(__m128) + 64;
  tree.corners = static_cast<__m128*>(pageAlloc(cornersBytes));
  tree.cornersBytes = tree.corners ? cornersBytes : 0;
  if (tree.corners == nullptr || !startSegmentBoxBuild(n, &build)) {
    treeUnavailableNow();
    return;
  }
  const float padAbsolute = 0.00002f * sceneScale(scene);
  tree.padT = 2.0f * padAbsolute;

  // Classify the faces; boxed ones get padded boxes and centres.
  for (int32_t f = 0; f < n; ++f) {
    const Face& g = scene.faces[f];
    const __m128 v0 = corner(scene, g.a), v1 = corner(scene, g.b), v2 = corner(scene, g.c);
    const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
    const bool finite = allFinite(v0) && allFinite(v1) && allFinite(v2);
    if (!finite || isZero(e1) || isZero(e2)) continue;  // never hit
    const __m128 lo = _mm_min_ps(v0, _mm_min_ps(v1, v2)), hi = _mm_max_ps(v0, _mm_max_ps(v1, v2));
    alignas(16) float extent[4], centre[4];
    _mm_store_ps(extent, _mm_sub_ps(hi, lo));
    _mm_store_ps(centre, _mm_mul_ps(_mm_add_ps(lo, hi), _mm_set1_ps(0.5f)));
    const float pad = 0.004f * std::max(std::max(extent[0], extent[1]), extent[2]) + padAbsolute;
    const __m128 p = _mm_set1_ps(pad);
    addSegmentBox(&build, f, _mm_sub_ps(lo, p), _mm_add_ps(hi, p), centre);
  }
  if (!finishSegmentBoxBuild(&build, false, &tree.boxes)) {
    treeUnavailableNow();
    return;
  }
  for (int32_t i = 0; i < tree.boxes.faceCount; ++i) {
    const Face& g = scene.faces[tree.boxes.leafFaces[i]];
    tree.corners[3 * (size_t)i] = corner(scene, g.a);
    tree.corners[3 * (size_t)i + 1] = corner(scene, g.b);
    tree.corners[3 * (size_t)i + 2] = corner(scene, g.c);
  }
  tree.state = treeReady;
}

void finishRayShadowTree() {
  tree.state = treeNotBuilt;
  releaseSegmentBoxTree(&tree.boxes);
  if (tree.corners) pageFree(tree.corners, tree.cornersBytes);
  tree.corners = nullptr;
  tree.cornersBytes = 0;
}

bool rayShadowBlockedByScan(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  const RayShadowScene& scene = tree.scene;
  float t;
  for (int32_t f = 0; f < scene.faceCount; ++f) {
    if (f == skipFace) continue;
    const Face& g = scene.faces[f];
    if (segmentHitsTriangle4(origin, direction, length, corner(scene, g.a), corner(scene, g.b), corner(scene, g.c),
                             &t))
      return true;
  }
  return false;
}

bool rayShadowBlocked(__m128 origin, __m128 direction, float length, int32_t skipFace) {
  // The test needs 0.000001 < t <= length: a shorter (or not a number) length
  // is never blocked.
  if (!(length > 0.000001f)) return false;
  if (!allFinite(origin) || !allFinite(direction)) return false;
  if (tree.state == treeUnavailable) return false;
  if (tree.state != treeReady || tree.scene.plainScan)
    return rayShadowBlockedByScan(origin, direction, length, skipFace);
  return searchTree(origin, direction, length, skipFace);
}

void drawRayShadowSpan(int32_t y, const PhongSpanEnd& a, const PhongSpanEnd& b, const ScreenRegion& region,
                       const void* context) {
  PhongSpan s;
  if (!clipPhongSpan(y, a, b, region, &s)) return;
  const LitSpanContext* c = static_cast<const LitSpanContext*>(context);
  const int32_t drawnFace = c ? c->face : -1;
  // The drawn face and the lights come from the picture's scene.
  const RayShadowScene& scene = tree.scene;
  if (scene.lights == nullptr) return;  // no picture is being drawn
  __m128 corners[3];
  const __m128* face = nullptr;
  if (drawnFace >= 0 && drawnFace < scene.faceCount) {
    const Face& g = scene.faces[drawnFace];
    corners[0] = corner(scene, g.a), corners[1] = corner(scene, g.b), corners[2] = corner(scene, g.c);
    face = corners;
  }
  const SpanLights l = loadSpanLights();
  const __m128 limit = _mm_set1_ps(255.0f);
  const __m128 xyzMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  __m128 light[3];
  for (int i = 0; i < 3; ++i) light[i] = _mm_and_ps(_mm_load_ps(scene.lights[i]), xyzMask);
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
