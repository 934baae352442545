// The raster workers' vertex corners: a vertex is a corner of about six
// faces, so each worker of the two-band, quadrant and peeling modes (and of
// the depth pre-pass) converts every vertex's view position once per frame
// (pixel point, depth word, finite or not) into a run of its own, and its
// faces read their corners from there. A run converted in one fan-out of the
// frame serves the same worker index in the later ones: the view positions
// do not change between them.
// The block holding the runs is taken on the frame's thread before the
// workers start and kept across frames while the mesh's vertices and the
// workers fit in it, up to 128 MB (a mesh of more than 4,194,304 vertices in
// the four-worker modes, 8,388,608 in the others, goes without). When it
// cannot be had, and outside a frame, the workers convert the corners face
// by face: the same values, so the same picture.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "mesh/mesh_store.h"
#include "render/raster_common.h"

struct VertexCorner {
  ScreenPoint point;
  int16_t depth;
  int16_t finite;  // 1 or 0
};

inline VertexCorner vertexCornerOf(const Vec3& p) {
  return VertexCorner{packScreenPoint(p.x, p.y), depthWord(p.z), (int16_t)(finitePosition(p) ? 1 : 0)};
}

// A vertex as an end of the line modes' lines: x, y and z rounded to the
// nearest integer (ties to even) and saturated to 16 bits, and whether its
// view position is finite. The line modes' workers keep runs of these in
// the same block.
struct LineEnd {
  int16_t x, y, z;
  int16_t finite;  // 1 or 0
};

inline LineEnd lineEndOf(const Vec3& p) {
  __m128i v = _mm_cvtps_epi32(_mm_setr_ps(p.x, p.y, p.z, 0.0f));
  v = _mm_packs_epi32(v, v);
  return LineEnd{(int16_t)_mm_extract_epi16(v, 0), (int16_t)_mm_extract_epi16(v, 1), (int16_t)_mm_extract_epi16(v, 2),
                 (int16_t)(finitePosition(p) ? 1 : 0)};
}

// vertexCornerOf (lineEndOf) of positions[0 .. count - 1] into run, four
// at a time.
void convertVertexCorners(const Vec3* positions, VertexCorner* run, int32_t count);
void convertLineEnds(const Vec3* positions, LineEnd* run, int32_t count);

constexpr int vertexCornerRunLimit = 4;

// At the start of a frame: a run for each of `workers` workers (up to
// vertexCornerRunLimit) over the mesh's vertices, none converted yet.
void takeVertexCorners(const MeshStore& mesh, int workers);
// At the end of the frame's raster stage: no runs until the next frame.
void finishVertexCorners();
void releaseVertexCorners();
// Worker i's run, converted from the view positions the first time the
// worker asks in this frame; nullptr without a run for this mesh and worker.
// A frame asks for one kind of run only.
const VertexCorner* workerVertexCorners(const MeshStore& mesh, int workerIndex);
const LineEnd* workerLineEnds(const MeshStore& mesh, int workerIndex);

// body(f, face, a, b, c) for each face f of the mesh, in face order, that
// skip(f) does not pass over and whose corners a, b, c are all finite (a
// face with a vertex set aside is not drawn). The corners come from `run` (a
// worker's run) or, when it is nullptr, are converted face by face from the
// view positions: the same values.
template <typename Skip, typename Body>
inline void forEachFaceCorners(const MeshStore& mesh, const VertexCorner* run, Skip skip, Body body) {
  // One loop for both sources (the test of `run` goes the same way every
  // time), so the body is compiled, and inlined, once.
  const Vec3* positions = mesh.viewVertexPositions;
  const auto cornerOf = [run, positions](int32_t v) { return run ? run[v] : vertexCornerOf(positions[v]); };
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    if (skip(f)) continue;
    const Face& face = mesh.faceVertices[f];
    const VertexCorner a = cornerOf(face.a), b = cornerOf(face.b), c = cornerOf(face.c);
    if ((a.finite & b.finite & c.finite) != 0) body(f, face, a, b, c);
  }
}

inline bool skipNoFace(int32_t) { return false; }

// body(f, corner points, float depths) for each face of the mesh, in face
// order, whose corners are all finite: the points from worker i's run, the
// depths (z of the three corners, then 0) from the view positions. The depth
// passes of the see-through modes walk their faces so.
template <typename Body>
inline void forEachFaceDepthCorners(const MeshStore& mesh, int workerIndex, Body body) {
  const Vec3* positions = mesh.viewVertexPositions;
  forEachFaceCorners(mesh, workerVertexCorners(mesh, workerIndex), skipNoFace,
                     [&](int32_t f, const Face& face, const VertexCorner& a, const VertexCorner& b, const VertexCorner& c) {
                       const ScreenPoint corners[3] = {a.point, b.point, c.point};
                       body(f, corners, _mm_setr_ps(positions[face.a].z, positions[face.b].z, positions[face.c].z, 0.0f));
                     });
}
