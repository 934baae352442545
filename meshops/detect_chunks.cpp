// Chunk detection. Face g is a neighbour of face e when exactly two of e's
// three indices occur among g's; chunk k is everything reachable from its
// seed through neighbours that no earlier chunk holds, the seed being the
// first face whose label is still 0 (labels are 32 bits, so every face can
// have a chunk of its own). Which faces form a chunk does not depend on the order
// of the search, only the seeds do, so any breadth-first walk that finds
// exactly the same neighbours gives the same labels.
//
// Neighbours come from two indexes instead of a scan of all faces:
// - e = (a, b, c) distinct: g must hold two of a, b, c, so it is listed under
//   one of the index pairs {a, b}, {b, c}, {a, c}; the pair index lists every
//   face under each distinct pair of different indices it has. g qualifies
//   when it does not also hold the third index.
// - e with a repeated a and a single b: g qualifies when it holds a and not
//   b, so the faces of vertex a are walked (built only if such faces exist).
// - e = (a, a, a): no neighbours.
// Lists drop faces once they are seen. A list walked for pair {a, b} and
// third index c keeps only unseen faces holding c, so walking it again for
// the same c finds nothing and is skipped (likewise a vertex list for the
// same b); duplicate faces and fans of degenerate faces stay linear.
//
// Memory: labels (4 bytes per face), seen flags and queue, and the indexes
// (about 40 bytes per face), all from page memory; on a failed allocation
// "Memory fail." is shown and nothing is kept.
#include "meshops/detect_chunks.h"

#include <algorithm>

#include "mesh/analysis.h"
#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "core/progress.h"

namespace {

struct WorkArray {
  void* memory;
  size_t bytes;
};

// Every work array of one run, released together.
struct ChunkWork {
  WorkArray arrays[16];
  int count;
  bool failed;  // after one failure nothing more is asked for
};
ChunkWork work;

template <typename T>
T* takeArray(size_t records) {
  if (work.failed) return nullptr;
  size_t bytes = records * sizeof(T) + 16;
  void* memory = allocateMeshArray(bytes);
  work.failed = memory == nullptr;
  if (memory == nullptr) return nullptr;
  work.arrays[work.count++] = {memory, bytes};
  return static_cast<T*>(memory);
}

void releaseWork() {
  for (int i = 0; i < work.count; ++i) pageFree(work.arrays[i].memory, work.arrays[i].bytes);
  work.count = 0;
}

// Faces listed under each distinct pair (lower, higher) of different indices.
struct PairIndex {
  int32_t* vertexSlotStart;  // vertexCount + 1: the slots of pairs with this lower index
  int32_t* slotHigher;       // per slot: the higher index, ascending within a lower index
  int32_t* slotBegin;        // per slot: its faces in slotFaces[begin .. end)
  int32_t* slotEnd;          // shrinks as seen faces are dropped
  int32_t* slotLastThird;    // the third index of the last walk, -1 = none
  int32_t* slotFaces;
};

// Faces listed under each vertex they use (once per face).
struct VertexIndex {
  int32_t* begin;
  int32_t* end;
  int32_t* lastSingle;  // the single index of the last walk, -1 = none
  int32_t* faces;
};

struct ChunkSearch {
  const Face* faces;
  uint32_t* labels;
  uint8_t* seen;
  int32_t* queue;
  int32_t tail;
  uint32_t chunk;
  PairIndex pairs;
  VertexIndex vertices;
  bool haveVertexIndex;
};
ChunkSearch search;

inline bool holds(const Face& f, int32_t v) { return f.a == v || f.b == v || f.c == v; }

inline void take(int32_t g) {
  search.seen[g] = 1;
  search.labels[g] = search.chunk;
  search.queue[search.tail++] = g;
}

bool buildPairIndex(int32_t faces, int32_t vertices) {
  PairIndex& x = search.pairs;
  int32_t* counts = takeArray<int32_t>((size_t)vertices + 1);
  uint64_t* entries = takeArray<uint64_t>((size_t)faces * 3);
  if (counts == nullptr || entries == nullptr) return false;
  // Distinct pairs of different indices of one face, lower index first.
  auto pairsOf = [](const Face& f, int32_t out[3][2]) {
    int n = 0;
    const int32_t v[3] = {f.a, f.b, f.c};
    for (int i = 0; i < 3; ++i) {
      int32_t p = v[i], q = v[(i + 1) % 3];
      if (p == q) continue;
      int32_t lo = std::min(p, q), hi = std::max(p, q);
      bool repeat = false;
      for (int k = 0; k < n; ++k) repeat |= out[k][0] == lo && out[k][1] == hi;
      if (repeat) continue;
      out[n][0] = lo;
      out[n][1] = hi;
      ++n;
    }
    return n;
  };
  int32_t pair[3][2];
  for (int32_t f = 0; f < faces; ++f) {
    int n = pairsOf(search.faces[f], pair);
    for (int k = 0; k < n; ++k) ++counts[pair[k][0] + 1];
  }
  for (int32_t v = 0; v < vertices; ++v) counts[v + 1] += counts[v];
  const int32_t total = counts[vertices];
  int32_t* cursor = takeArray<int32_t>((size_t)vertices + 1);
  if (cursor == nullptr) return false;
  std::copy(counts, counts + vertices + 1, cursor);
  for (int32_t f = 0; f < faces; ++f) {
    int n = pairsOf(search.faces[f], pair);
    for (int k = 0; k < n; ++k)
      entries[cursor[pair[k][0]]++] = ((uint64_t)(uint32_t)pair[k][1] << 32) | (uint32_t)f;
  }
  // Sort each lower index's entries by higher index; count the slots.
  int32_t slots = 0;
  for (int32_t v = 0; v < vertices; ++v) {
    std::sort(entries + counts[v], entries + counts[v + 1]);
    for (int32_t i = counts[v]; i < counts[v + 1]; ++i)
      if (i == counts[v] || (entries[i] >> 32) != (entries[i - 1] >> 32)) ++slots;
  }
  x.vertexSlotStart = cursor;  // reused: the faces were placed
  x.slotHigher = takeArray<int32_t>((size_t)slots);
  x.slotBegin = takeArray<int32_t>((size_t)slots);
  x.slotEnd = takeArray<int32_t>((size_t)slots);
  x.slotLastThird = takeArray<int32_t>((size_t)slots);
  x.slotFaces = takeArray<int32_t>((size_t)total);
  if (!x.slotHigher || !x.slotBegin || !x.slotEnd || !x.slotLastThird || !x.slotFaces) return false;
  int32_t s = 0;
  for (int32_t v = 0; v < vertices; ++v) {
    x.vertexSlotStart[v] = s;
    for (int32_t i = counts[v]; i < counts[v + 1]; ++i) {
      int32_t higher = (int32_t)(entries[i] >> 32);
      if (i == counts[v] || higher != (int32_t)(entries[i - 1] >> 32)) {
        x.slotHigher[s] = higher;
        x.slotBegin[s] = i;
        x.slotLastThird[s] = -1;
        ++s;
      }
      x.slotEnd[s - 1] = i + 1;
      x.slotFaces[i] = (int32_t)(uint32_t)entries[i];
    }
  }
  x.vertexSlotStart[vertices] = s;
  return true;
}

bool buildVertexIndex(int32_t faces, int32_t vertices) {
  VertexIndex& x = search.vertices;
  x.begin = takeArray<int32_t>((size_t)vertices + 1);
  x.end = takeArray<int32_t>((size_t)vertices + 1);
  x.lastSingle = takeArray<int32_t>((size_t)vertices);
  x.faces = takeArray<int32_t>((size_t)faces * 3);
  if (!x.begin || !x.end || !x.lastSingle || !x.faces) return false;
  auto each = [&](int32_t f, auto&& visit) {
    const Face& g = search.faces[f];
    visit(g.a);
    if (g.b != g.a) visit(g.b);
    if (g.c != g.a && g.c != g.b) visit(g.c);
  };
  for (int32_t f = 0; f < faces; ++f) each(f, [&](int32_t v) { ++x.begin[v + 1]; });
  for (int32_t v = 0; v < vertices; ++v) x.begin[v + 1] += x.begin[v];
  std::copy(x.begin, x.begin + vertices + 1, x.end);
  for (int32_t f = 0; f < faces; ++f) each(f, [&](int32_t v) { x.faces[x.end[v]++] = f; });
  std::fill(x.lastSingle, x.lastSingle + vertices, -1);
  return true;
}

int32_t findSlot(int32_t lower, int32_t higher) {
  const PairIndex& x = search.pairs;
  const int32_t* first = x.slotHigher + x.vertexSlotStart[lower];
  const int32_t* last = x.slotHigher + x.vertexSlotStart[lower + 1];
  return (int32_t)(std::lower_bound(first, last, higher) - x.slotHigher);
}

// Neighbours of a face with three different indices through pair {p, q}.
void walkPair(int32_t p, int32_t q, int32_t third) {
  PairIndex& x = search.pairs;
  const int32_t s = findSlot(std::min(p, q), std::max(p, q));
  if (x.slotLastThird[s] == third) return;
  x.slotLastThird[s] = third;
  int32_t* list = x.slotFaces;
  int32_t keep = x.slotBegin[s];
  for (int32_t i = x.slotBegin[s]; i < x.slotEnd[s]; ++i) {
    const int32_t g = list[i];
    if (search.seen[g]) continue;
    if (!holds(search.faces[g], third)) {
      take(g);
      continue;
    }
    list[keep++] = g;
  }
  x.slotEnd[s] = keep;
}

// Neighbours of a face whose index `repeated` occurs twice and `single` once.
void walkVertex(int32_t repeated, int32_t single) {
  VertexIndex& x = search.vertices;
  if (x.lastSingle[repeated] == single) return;
  x.lastSingle[repeated] = single;
  int32_t keep = x.begin[repeated];
  for (int32_t i = x.begin[repeated]; i < x.end[repeated]; ++i) {
    const int32_t g = x.faces[i];
    if (search.seen[g]) continue;
    if (!holds(search.faces[g], single)) {
      take(g);
      continue;
    }
    x.faces[keep++] = g;
  }
  x.end[repeated] = keep;
}

void expand(int32_t e) {
  const Face f = search.faces[e];
  if (f.a != f.b && f.b != f.c && f.a != f.c) {
    walkPair(f.a, f.b, f.c);
    walkPair(f.b, f.c, f.a);
    walkPair(f.a, f.c, f.b);
  } else if (f.a == f.b && f.b != f.c) {
    walkVertex(f.a, f.c);
  } else if (f.b == f.c && f.a != f.b) {
    walkVertex(f.b, f.a);
  } else if (f.a == f.c && f.a != f.b) {
    walkVertex(f.a, f.b);
  }
}

}  // namespace

void releaseFaceChunkIds(MeshAnalysis& analysis) {
  if (analysis.faceChunkIds != nullptr) pageFree(analysis.faceChunkIds, analysis.faceChunkIdsCapacity);
  analysis.faceChunkIds = nullptr;
  analysis.faceChunkIdsCapacity = 0;
}

int32_t detectChunks(const MeshStore& mesh, MeshAnalysis& analysis) {
  announceProgress("Chunks detecting ..");
  const int32_t faces = mesh.faceCount > 0 ? mesh.faceCount : 0;
  const int32_t vertices = mesh.vertexCount > 0 ? mesh.vertexCount : 0;
  search = ChunkSearch{};
  search.faces = mesh.faceVertices;
  work.count = 0;
  const size_t labelBytes = (size_t)faces * 4 + 16;
  uint32_t* labels = static_cast<uint32_t*>(allocateMeshArray(labelBytes));
  work.failed = labels == nullptr;
  search.labels = labels;
  search.seen = takeArray<uint8_t>((size_t)faces);
  search.queue = takeArray<int32_t>((size_t)faces);
  bool ok = labels != nullptr && search.seen != nullptr && search.queue != nullptr;
  ok = ok && buildPairIndex(faces, vertices);
  bool anyRepeat = false;
  for (int32_t f = 0; ok && f < faces && !anyRepeat; ++f) {
    const Face& g = mesh.faceVertices[f];
    int equal = (g.a == g.b) + (g.b == g.c) + (g.a == g.c);
    anyRepeat = equal == 1;
  }
  if (ok && anyRepeat) ok = search.haveVertexIndex = buildVertexIndex(faces, vertices);
  if (!ok) {
    releaseWork();
    if (labels != nullptr) pageFree(labels, labelBytes);
    analysis.chunkCount = 0;
    clearProgress();
    return 0;
  }
  int32_t chunk = 0;
  int32_t seed = 0;
  progressTotal((uint64_t)faces);
  ProgressCounter counter;
  bool stopped = false;
  while (!stopped) {
    while (seed < faces && labels[seed] != 0) ++seed;
    if (seed >= faces) break;
    ++chunk;
    search.chunk = (uint32_t)chunk;
    search.tail = 0;
    take(seed);
    for (int32_t head = 0; head < search.tail && !stopped; ++head) {
      expand(search.queue[head]);
      stopped = counter.tick();  // the labels stay part-made: the caller drops them
    }
  }
  counter.flush();
  releaseWork();
  analysis.faceChunkIds = labels;
  analysis.faceChunkIdsCapacity = labelBytes;
  analysis.chunkCount = chunk;
  clearProgress();
  return chunk;
}
