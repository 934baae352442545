// Inside-edge smoothing. The edges are split over four workers as in the
// detection; each edge's first pierced face in face order comes from the face
// tree. With H = O + D t the crossing point and n the face's normal, the new
// position is H - D 0.008889 for b when (H - p_a) . n < 0, otherwise
// H + D 0.008889 for a. Each worker writes one record per edge of its range
// (the vertex to move, or -1, and its position); after the join the records
// are entered in edge order into the moved-position buffer (every word all
// ones at the start), so the last edge that moves a vertex decides, and the
// buffer's filled records are copied into vertexPositions.
#include "meshops/collided_edges.h"
#include "meshops/face_tree.h"
#include "platform/platform.h"
#include "core/vecmath.h"
#include "core/fill_words.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

struct EdgeMove {
  int32_t vertex;  // -1: the edge moves nothing
  float x, y, z;
};
// What the workers of one smoothing read and write.
struct Smoothing {
  const MeshStore* mesh;
  FaceTree tree;
  EdgeMove* edgeMoves;
};
Smoothing job;

constexpr float pullBack = 0.008889f;

void smoothRange(int worker) {
  const MeshStore& mesh = *job.mesh;
  const int32_t quarter = mesh.edgeCount / 4;
  const int32_t first = worker * quarter;
  const int32_t last = worker == 3 ? mesh.edgeCount : first + quarter;
  ProgressCounter counter(1024);
  for (int32_t e = first; e < last; ++e) {
    if (counter.tick()) return;
    EdgeMove& move = job.edgeMoves[e];
    move.vertex = -1;
    const int32_t a = mesh.edgeList[e].lower, b = mesh.edgeList[e].higher;
    EdgeSegment s;
    int32_t face;
    float t;
    if (!makeEdgeSegment(mesh, e, &s) || !segmentFirstHit(job.tree, s, &face, &t)) continue;
    const __m128 hit = _mm_add_ps(s.origin, _mm_mul_ps(s.direction, _mm_set1_ps(t)));
    const __m128 normal = loadVec3(&mesh.faceNormals[face].x);
    const __m128 pa = loadVec3(&mesh.vertexPositions[a].x);
    const float side = _mm_cvtss_f32(dot4(_mm_sub_ps(hit, pa), normal));
    const __m128 step = _mm_mul_ps(s.direction, _mm_set1_ps(pullBack));
    alignas(16) float p[4];
    if (side < 0.0f) {
      _mm_store_ps(p, _mm_sub_ps(hit, step));
      move.vertex = b;
    } else {
      _mm_store_ps(p, _mm_add_ps(hit, step));
      move.vertex = a;
    }
    move.x = p[0];
    move.y = p[1];
    move.z = p[2];
  }
}

}  // namespace

void smoothInsideEdges(MeshStore& mesh) {
  announceProgress("Smooth inside edges..");
  const int32_t edges = mesh.edgeCount > 0 ? mesh.edgeCount : 0;
  const size_t movedBytes = ((size_t)(mesh.vertexCount > 0 ? mesh.vertexCount : 0) + 80) * 12;
  const size_t movesBytes = (size_t)edges * sizeof(EdgeMove) + 16;
  Vec3* moved = static_cast<Vec3*>(allocateMeshArray(movedBytes));
  EdgeMove* edgeMoves = moved ? static_cast<EdgeMove*>(allocateMeshArray(movesBytes)) : nullptr;
  job.mesh = &mesh;
  job.edgeMoves = edgeMoves;
  if (edgeMoves == nullptr || !buildFaceTree(mesh, &job.tree)) {
    if (edgeMoves != nullptr) pageFree(edgeMoves, movesBytes);
    if (moved != nullptr) pageFree(moved, movedBytes);
    job.edgeMoves = nullptr;
    clearProgress();
    return;
  }
  fillWords(moved, movedBytes / 4, 0xFFFFFFFFu);
  progressTotal((uint64_t)edges);
  runOnWorkers(smoothRange, 4);
  releaseFaceTree(&job.tree);
  // Stopped part-way, the records are not all there: nothing moves.
  const bool stopped = progressStopRequested();
  for (int32_t e = 0; e < edges && !stopped; ++e)
    if (edgeMoves[e].vertex >= 0) moved[edgeMoves[e].vertex] = {edgeMoves[e].x, edgeMoves[e].y, edgeMoves[e].z};
  const uint32_t* words = reinterpret_cast<const uint32_t*>(moved);
  for (int32_t v = 0; v < mesh.vertexCount && !stopped; ++v)
    if (words[(size_t)v * 3] != 0xFFFFFFFFu) mesh.vertexPositions[v] = moved[v];
  pageFree(edgeMoves, movesBytes);
  pageFree(moved, movedBytes);
  job.edgeMoves = nullptr;
  clearProgress();
}
