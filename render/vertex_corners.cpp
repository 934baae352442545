// The runs of vertex corners and line ends: their block, and the four-vertex
// conversions (render/vertex_corners.h).
#include "render/vertex_corners.h"

#include <immintrin.h>

#include "platform/platform.h"

static_assert(sizeof(VertexCorner) == 8 && sizeof(LineEnd) == 8, "two per 16-byte store, one size of run");

namespace {

// Positions v .. v + 3 as x, y and z lanes, and the finite test
// ((x - x) + (y - y)) + (z - z) == 0 as 1 or 0 per lane.
struct FourPositions {
  __m128 x, y, z;
  __m128i finite;
};

inline FourPositions loadFourPositions(const Vec3* positions, int32_t v) {
  const float* p = &positions[v].x;
  // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
  const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
  FourPositions f;
  f.x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 1, 0, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  f.y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 0, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 2, 0, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
  f.z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 1, 0, 2)), c, _MM_SHUFFLE(3, 0, 2, 0));
  const __m128 spread = _mm_add_ps(_mm_add_ps(_mm_sub_ps(f.x, f.x), _mm_sub_ps(f.y, f.y)), _mm_sub_ps(f.z, f.z));
  f.finite = _mm_srli_epi32(_mm_castps_si128(_mm_cmpeq_ps(spread, _mm_setzero_ps())), 31);
  return f;
}

}  // namespace

// Four vertices at a time, lane by lane the operations of vertexCornerOf:
// x and y limited to the 16-bit range and rounded, z rounded and cut to its
// low 16 bits.
void convertVertexCorners(const Vec3* positions, VertexCorner* run, int32_t count) {
  int32_t v = 0;
  for (; v + 4 <= count; v += 4) {
    const FourPositions f = loadFourPositions(positions, v);
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    const __m128i xi = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(f.x, low), high));
    const __m128i yi = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(f.y, low), high));
    const __m128i point = _mm_or_si128(_mm_slli_epi32(xi, 16), _mm_and_si128(yi, _mm_set1_epi32(0xFFFF)));
    const __m128i depthAndFlag = _mm_or_si128(_mm_and_si128(_mm_cvtps_epi32(f.z), _mm_set1_epi32(0xFFFF)),
                                              _mm_slli_epi32(f.finite, 16));
    _mm_storeu_si128((__m128i*)(run + v), _mm_unpacklo_epi32(point, depthAndFlag));
    _mm_storeu_si128((__m128i*)(run + v + 2), _mm_unpackhi_epi32(point, depthAndFlag));
  }
  for (; v < count; ++v) run[v] = vertexCornerOf(positions[v]);
}

// Four vertices at a time as lineEndOf: x, y and z rounded, then saturated
// to 16 bits by the packs.
void convertLineEnds(const Vec3* positions, LineEnd* run, int32_t count) {
  int32_t v = 0;
  for (; v + 4 <= count; v += 4) {
    const FourPositions f = loadFourPositions(positions, v);
    const __m128i xy = _mm_packs_epi32(_mm_cvtps_epi32(f.x), _mm_cvtps_epi32(f.y));  // x0..x3 y0..y3
    const __m128i zf = _mm_packs_epi32(_mm_cvtps_epi32(f.z), f.finite);            // z0..z3 f0..f3
    const __m128i xz = _mm_unpacklo_epi16(xy, zf);                                  // x0 z0 x1 z1 ..
    const __m128i yf = _mm_unpackhi_epi16(xy, zf);                                  // y0 f0 y1 f1 ..
    _mm_storeu_si128((__m128i*)(run + v), _mm_unpacklo_epi16(xz, yf));
    _mm_storeu_si128((__m128i*)(run + v + 2), _mm_unpackhi_epi16(xz, yf));
  }
  for (; v < count; ++v) run[v] = lineEndOf(positions[v]);
}

namespace {

struct CornerBlock {
  uint8_t* memory = nullptr;  // runs of 8-byte cells, VertexCorner or LineEnd
  size_t bytes = 0;
  int32_t vertices = 0;  // per run
  int runs = 0;          // runs the block has room for
  int workers = 0;       // runs handed out this frame (0: none)
  uint64_t frame = 0;    // this frame's number
  uint64_t converted[vertexCornerRunLimit] = {};  // the frame each run was converted in
};
CornerBlock block;

// The block stays within this many bytes (4 runs of 4,194,304 vertices): a
// larger mesh's faces convert their own corners, so that the speed-up never
// costs a large mesh memory it may not have to spare.
constexpr size_t cornerBlockLimit = (size_t)128 << 20;

}  // namespace

void takeVertexCorners(const MeshStore& mesh, int workers) {
  block.workers = 0;
  ++block.frame;
  if (mesh.vertexCount <= 0 || workers <= 0 || workers > vertexCornerRunLimit) return;
  if ((size_t)workers * (size_t)mesh.vertexCount * sizeof(VertexCorner) > cornerBlockLimit) {
    releaseVertexCorners();
    return;
  }
  if (block.memory == nullptr || block.vertices < mesh.vertexCount || block.runs < workers) {
    releaseVertexCorners();
    const size_t bytes = (size_t)workers * (size_t)mesh.vertexCount * sizeof(VertexCorner);
    block.memory = static_cast<uint8_t*>(pageAlloc(bytes));
    if (block.memory == nullptr) return;
    block.bytes = bytes;
    block.vertices = mesh.vertexCount;
    block.runs = workers;
  }
  block.workers = workers;
}

void finishVertexCorners() { block.workers = 0; }

void releaseVertexCorners() {
  if (block.memory) pageFree(block.memory, block.bytes);
  const uint64_t frame = block.frame;
  block = CornerBlock{};
  block.frame = frame;
}

namespace {

// Worker i's run, or nullptr; *fresh when it is yet to be converted this
// frame (it is then counted as converted).
void* workerRun(const MeshStore& mesh, int workerIndex, bool* fresh) {
  if (workerIndex < 0 || workerIndex >= block.workers || block.vertices < mesh.vertexCount) return nullptr;
  *fresh = block.converted[workerIndex] != block.frame;
  block.converted[workerIndex] = block.frame;
  return block.memory + (size_t)workerIndex * block.vertices * sizeof(VertexCorner);
}

}  // namespace

const VertexCorner* workerVertexCorners(const MeshStore& mesh, int workerIndex) {
  bool fresh = false;
  VertexCorner* run = static_cast<VertexCorner*>(workerRun(mesh, workerIndex, &fresh));
  if (run && fresh) convertVertexCorners(mesh.viewVertexPositions, run, mesh.vertexCount);
  return run;
}

const LineEnd* workerLineEnds(const MeshStore& mesh, int workerIndex) {
  bool fresh = false;
  LineEnd* run = static_cast<LineEnd*>(workerRun(mesh, workerIndex, &fresh));
  if (run && fresh) convertLineEnds(mesh.viewVertexPositions, run, mesh.vertexCount);
  return run;
}
