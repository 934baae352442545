// Remove redundant vertices: the weld.
//
// The weld is defined vertex by vertex in index order: vertex i absorbs every
// earlier vertex j that is still live and close to it (for each of x, y, z:
// p_i - t < p_j <= p_i + t in single precision; with `Norm. care` "on" also
// n_i - 0.00006 < n_j <= n_i + 0.00006 for the vertex normals and an edge of
// edgeList joining j and i), and the faces naming j then name i. Positions,
// normals and edges do not change while the weld runs, so whether j is close
// to i is fixed from the start, and j stays live exactly until the first
// later vertex close to it:
//
//   absorber(j) = the smallest i > j close to j (none: j survives),
//
// and a face corner that named j ends on the last vertex of the chain
// j -> absorber(j) -> absorber(absorber(j)) -> ... . The absorbers are found
// directly:
//
// - Without the normal condition, by a grid. The cells are boxes a little
//   larger than the tolerance plus the rounding of p_i +- t, so a close pair
//   lies in the same or in neighbouring cells. Every vertex gets the key of
//   its cell (x, y and z cell numbers in bit fields, z lowest; the numbers
//   start at 1 so that a neighbour's key is the key plus a fixed offset), and
//   a stable radix sort orders the vertices by key, keeping each cell's
//   members in index order. The cells are visited in key order; for each of
//   the 9 (dx, dy) columns of neighbours a pointer that only moves forward
//   finds the run of up to three cells dz = -1 .. 1. For each member j of the
//   cell, each neighbour cell is scanned from its first member above j, while
//   the members are below the best absorber found so far, up to its first
//   close member. The cells are split between four workers by member count.
// - With the normal condition the candidates are the ends of edges only: one
//   pass over edgeList, in which an edge makes its higher end the absorber of
//   its lower end when the two are close and the higher end is below the
//   absorber found so far.
//
// Renumbering uses one array: going up, a survivor's slot takes its new
// index (never above its old one) and its position moves down to it, while a
// welded vertex's slot keeps its absorber (always above its index); going
// down, a welded vertex's slot takes its absorber's final slot. The faces are
// then mapped, those with two or three equal corners dropped, and the rest
// packed in order.
//
// All work memory is taken before the mesh is touched: when any of it cannot
// be had, "Memory fail." is shown and the mesh stays as it was.
#include "meshops/remove_redundant_vertices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "platform/platform.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

constexpr float normalTolerance = 0.00006f;
constexpr int32_t noAbsorber = INT32_MAX;
// From this many vertices the key and search steps run on four workers.
constexpr int32_t workerVertexThreshold = 16384;
constexpr int maxWorkers = 4;
// Cell numbers per axis stay below 2^20, so a key takes at most 60 bits
// (61 with the cell of the vertices that are not finite).
constexpr double maxCellsPerAxis = (double)((1 << 20) - 8);

// One vertex in the sort: its cell key in two halves and its index.
struct SortItem {
  uint32_t keyLow, keyHigh;
  uint32_t vertex;
};

inline uint64_t itemKey(const SortItem& item) { return (uint64_t)item.keyHigh << 32 | item.keyLow; }

// The grid weld in progress, shared with the worker jobs.
struct WeldGrid {
  const Vec3* positions;  // the mesh's vertex positions
  float tolerance;
  int32_t vertexTotal;
  double origin[3];
  double inverseCell[3];
  int shift[3];  // bit position of each cell field in the key
  uint64_t outsideKey;  // the key of the vertices with a component that is not finite
  SortItem* items;      // sorted by key
  Vec3* sortedPositions;  // positions in the order of items
  uint64_t* cellKeys;
  int32_t* cellStarts;  // cellCount + 1 entries
  int32_t cellCount;    // cells of finite vertices
  uint64_t columnOffsets[9];
  int32_t jobCells[maxWorkers + 1];
  int jobCount;
  int32_t* absorbers;
};

WeldGrid grid;

inline bool finite3(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Vertex j (at pj) is close to the later vertex i (at pi).
inline bool boxClose(const Vec3& pj, const Vec3& pi, float t) {
  return (pi.x - t) < pj.x && pj.x <= (pi.x + t) && (pi.y - t) < pj.y && pj.y <= (pi.y + t) &&
         (pi.z - t) < pj.z && pj.z <= (pi.z + t);
}

inline void jobRange(int job, int jobs, int32_t total, int32_t* first, int32_t* end) {
  *first = (int32_t)((int64_t)total * job / jobs);
  *end = (int32_t)((int64_t)total * (job + 1) / jobs);
}

void runJobs(WorkerJob job, int jobs) {
  if (jobs == 1)
    job(0);
  else
    runOnWorkers(job, jobs);
}

// ------------------------------------------------------------ edge candidates

// With the normal condition: one pass over the edges.
void findEdgeAbsorbers(const MeshStore& mesh, int32_t* absorbers, float t) {
  const Vec3* positions = mesh.vertexPositions;
  const Vec3* normals = mesh.vertexNormals;
  const Edge* edges = mesh.edgeList;
  if (!normals || !edges) return;
  int32_t n = mesh.vertexCount;
  for (int32_t e = 0; e < mesh.edgeCount; ++e) {
    int32_t j = std::min(edges[e].lower, edges[e].higher);
    int32_t i = std::max(edges[e].lower, edges[e].higher);
    if (j < 0 || i >= n || j == i || i >= absorbers[j]) continue;
    if (!boxClose(positions[j], positions[i], t)) continue;
    if (!boxClose(normals[j], normals[i], normalTolerance)) continue;
    absorbers[j] = i;
  }
}

// ------------------------------------------------------------ grid candidates

void computeKeysJob(int job) {
  int32_t first, end;
  jobRange(job, grid.jobCount, grid.vertexTotal, &first, &end);
  const Vec3* positions = grid.positions;
  SortItem* items = grid.items;
  for (int32_t v = first; v < end; ++v) {
    const Vec3& p = positions[v];
    uint64_t key = grid.outsideKey;
    if (finite3(p)) {
      uint64_t cx = (uint64_t)std::floor(((double)p.x - grid.origin[0]) * grid.inverseCell[0]) + 1;
      uint64_t cy = (uint64_t)std::floor(((double)p.y - grid.origin[1]) * grid.inverseCell[1]) + 1;
      uint64_t cz = (uint64_t)std::floor(((double)p.z - grid.origin[2]) * grid.inverseCell[2]) + 1;
      key = cx << grid.shift[0] | cy << grid.shift[1] | cz;
    }
    items[v] = {(uint32_t)key, (uint32_t)(key >> 32), (uint32_t)v};
  }
}

// Stable least-significant-digit radix sort on the low keyBits bits of the
// keys, digits of at most 12 bits. Returns the buffer holding the result.
SortItem* radixSort(SortItem* items, SortItem* scratch, int32_t n, int keyBits) {
  if (keyBits <= 0 || n < 2) return items;
  const int passes = (keyBits + 11) / 12;
  const int digitBits = (keyBits + passes - 1) / passes;
  const uint32_t digitMask = (1u << digitBits) - 1;
  static uint32_t counts[6][1 << 12];
  std::memset(counts, 0, sizeof counts);
  for (int32_t k = 0; k < n; ++k) {
    uint64_t key = itemKey(items[k]);
    for (int p = 0; p < passes; ++p) ++counts[p][(key >> (p * digitBits)) & digitMask];
  }
  for (int p = 0; p < passes; ++p) {
    const int shift = p * digitBits;
    uint32_t* offsets = counts[p];
    if (offsets[(itemKey(items[0]) >> shift) & digitMask] == (uint32_t)n) continue;  // one digit: order stays
    uint32_t sum = 0;
    for (uint32_t d = 0; d <= digitMask; ++d) {
      uint32_t c = offsets[d];
      offsets[d] = sum;
      sum += c;
    }
    for (int32_t k = 0; k < n; ++k) {
      const SortItem& item = items[k];
      scratch[offsets[(itemKey(item) >> shift) & digitMask]++] = item;
    }
    std::swap(items, scratch);
  }
  return items;
}

void gatherPositionsJob(int job) {
  int32_t first, end;
  jobRange(job, grid.jobCount, grid.vertexTotal, &first, &end);
  const Vec3* positions = grid.positions;
  for (int32_t k = first; k < end; ++k) grid.sortedPositions[k] = positions[grid.items[k].vertex];
}

struct CandidateRun {
  int32_t next, end;
};

// The absorbers of the members of the job's cells.
void searchCellsJob(int job) {
  const int32_t first = grid.jobCells[job], end = grid.jobCells[job + 1];
  if (first >= end) return;
  const uint64_t* keys = grid.cellKeys;
  const int32_t* starts = grid.cellStarts;
  const int32_t cells = grid.cellCount;
  const SortItem* items = grid.items;
  const Vec3* positions = grid.sortedPositions;
  const float t = grid.tolerance;
  int32_t* absorbers = grid.absorbers;

  int32_t column[9];
  for (int c = 0; c < 9; ++c)
    column[c] = (int32_t)(std::lower_bound(keys, keys + cells, keys[first] + grid.columnOffsets[c] - 1) - keys);

  CandidateRun runs[27];
  ProgressCounter counter(256);
  for (int32_t cell = first; cell < end; ++cell) {
    if (counter.tick()) return;  // the weld is dropped (removeRedundantVertices)
    const uint64_t key = keys[cell];
    int runCount = 0;
    for (int c = 0; c < 9; ++c) {
      const uint64_t low = key + grid.columnOffsets[c] - 1, high = low + 2;
      int32_t d = column[c];
      while (d < cells && keys[d] < low) ++d;
      column[c] = d;
      for (; d < cells && keys[d] <= high; ++d) runs[runCount++] = {starts[d], starts[d + 1]};
    }
    for (int32_t k = starts[cell]; k < starts[cell + 1]; ++k) {
      const int32_t j = (int32_t)items[k].vertex;
      const Vec3 pj = positions[k];
      int32_t best = noAbsorber;
      for (int r = 0; r < runCount; ++r) {
        int32_t s = runs[r].next;
        const int32_t runEnd = runs[r].end;
        while (s < runEnd && (int32_t)items[s].vertex <= j) ++s;
        runs[r].next = s;
        for (; s < runEnd && (int32_t)items[s].vertex < best; ++s) {
          if (boxClose(pj, positions[s], t)) {
            best = (int32_t)items[s].vertex;
            break;
          }
        }
      }
      absorbers[j] = best;
    }
  }
}

// Sets the cell sizes, key fields and key of the vertices that are not
// finite from the bounds of the finite ones. Returns the number of key bits.
int setUpCells(const MeshStore& mesh, float t) {
  const Vec3* positions = mesh.vertexPositions;
  const int32_t n = mesh.vertexCount;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, largest = 0;
  bool any = false, outside = false;
  for (int32_t v = 0; v < n; ++v) {
    const Vec3& p = positions[v];
    if (!finite3(p)) {
      outside = true;
      continue;
    }
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      if (!any || c[a] < lo[a]) lo[a] = c[a];
      if (!any || c[a] > hi[a]) hi[a] = c[a];
      largest = std::max(largest, std::fabs(c[a]));
    }
    any = true;
  }
  // Close vertices differ by at most t (1 + 2^-24) + |p| 2^-24 per axis.
  const double cell = (double)t * (1.0 + 0x1p-10) + largest * 0x1p-20;
  int bits[3];
  for (int a = 0; a < 3; ++a) {
    const double range = hi[a] - lo[a];
    const double size = std::max(cell, range / maxCellsPerAxis);
    grid.origin[a] = lo[a];
    grid.inverseCell[a] = std::isinf(size) ? 0.0 : 1.0 / size;
    // Cell numbers 1 .. last; last + 1 must fit the field as well.
    const uint64_t last = (uint64_t)std::floor(range * grid.inverseCell[a]) + 1;
    bits[a] = std::bit_width(last + 1);
  }
  grid.shift[2] = 0;
  grid.shift[1] = bits[2];
  grid.shift[0] = bits[2] + bits[1];
  int keyBits = bits[0] + bits[1] + bits[2];
  grid.outsideKey = (uint64_t)1 << keyBits;
  if (outside) ++keyBits;
  int c = 0;
  for (int64_t dx = -1; dx <= 1; ++dx)
    for (int64_t dy = -1; dy <= 1; ++dy)
      grid.columnOffsets[c++] = (uint64_t)(dx * ((int64_t)1 << grid.shift[0]) + dy * ((int64_t)1 << grid.shift[1]));
  return keyBits;
}

template <typename T>
struct WorkArray {
  T* data = nullptr;
  size_t bytes = 0;
  bool take(size_t count) {
    bytes = count * sizeof(T) + 16;
    data = static_cast<T*>(allocateMeshArray(bytes));
    return data != nullptr;
  }
  ~WorkArray() {
    if (data) pageFree(data, bytes);
  }
};

// Without the normal condition. False when work memory could not be had.
bool findGridAbsorbers(const MeshStore& mesh, int32_t* absorbers, float t) {
  const int32_t n = mesh.vertexCount;
  WorkArray<SortItem> first, second;
  if (!first.take(n) || !second.take(n)) return false;

  grid.positions = mesh.vertexPositions;
  grid.tolerance = t;
  grid.vertexTotal = n;
  grid.absorbers = absorbers;
  grid.jobCount = n >= workerVertexThreshold ? maxWorkers : 1;
  const int keyBits = setUpCells(mesh, t);
  grid.items = first.data;
  runJobs(computeKeysJob, grid.jobCount);
  grid.items = radixSort(first.data, second.data, n, keyBits);
  // The other buffer (12 bytes a record as well) takes the sorted positions.
  grid.sortedPositions = reinterpret_cast<Vec3*>(grid.items == first.data ? second.data : first.data);

  int32_t cells = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint64_t key = itemKey(grid.items[k]);
    if (key == grid.outsideKey) break;
    if (k == 0 || key != itemKey(grid.items[k - 1])) ++cells;
  }
  WorkArray<uint64_t> cellKeys;
  WorkArray<int32_t> cellStarts;
  if (!cellKeys.take(cells) || !cellStarts.take((size_t)cells + 1)) return false;
  int32_t c = 0, k = 0;
  for (; k < n; ++k) {
    const uint64_t key = itemKey(grid.items[k]);
    if (key == grid.outsideKey) break;
    if (k == 0 || key != itemKey(grid.items[k - 1])) {
      cellKeys.data[c] = key;
      cellStarts.data[c++] = k;
    }
  }
  cellStarts.data[cells] = k;
  grid.cellKeys = cellKeys.data;
  grid.cellStarts = cellStarts.data;
  grid.cellCount = cells;
  grid.vertexTotal = k;  // the finite vertices, sorted first
  runJobs(gatherPositionsJob, grid.jobCount);

  // Cells split between the jobs by member count.
  for (int job = 0; job <= grid.jobCount; ++job) {
    const int32_t member = (int32_t)((int64_t)k * job / grid.jobCount);
    grid.jobCells[job] = (int32_t)(std::lower_bound(cellStarts.data, cellStarts.data + cells, member) - cellStarts.data);
  }
  grid.jobCells[grid.jobCount] = cells;
  progressTotal((uint64_t)cells);
  runJobs(searchCellsJob, grid.jobCount);
  return true;
}

// ------------------------------------------------------------ renumbering

void applyWelds(MeshStore& mesh, int32_t* slots) {
  const int32_t n = mesh.vertexCount;
  Vec3* positions = mesh.vertexPositions;
  int32_t kept = 0;
  for (int32_t v = 0; v < n; ++v) {
    if (slots[v] != noAbsorber) continue;
    slots[v] = kept;
    positions[kept++] = positions[v];
  }
  for (int32_t v = n - 1; v >= 0; --v) {
    const int32_t a = slots[v];
    if (a > v) slots[v] = slots[a];
  }
  Face* faces = mesh.faceVertices;
  int32_t written = 0;
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const int32_t a = slots[faces[f].a], b = slots[faces[f].b], c = slots[faces[f].c];
    if (a == b || b == c || a == c) continue;
    faces[written++] = {a, b, c};
  }
  mesh.faceCount = written;
  mesh.vertexCount = kept;
}

}  // namespace

void removeRedundantVertices(MeshStore& mesh, float tolerance, bool normalCare) {
  announceProgress("Remove redundant vertices ..");
  const int32_t n = mesh.vertexCount;
  if (n <= 0) {
    clearProgress();
    return;
  }
  WorkArray<int32_t> absorbers;
  if (!absorbers.take(n)) {
    clearProgress();
    return;
  }
  std::fill(absorbers.data, absorbers.data + n, noAbsorber);
  bool ok = true;
  if (tolerance > 0.0f) {
    if (normalCare)
      findEdgeAbsorbers(mesh, absorbers.data, tolerance);
    else
      ok = findGridAbsorbers(mesh, absorbers.data, tolerance);
  }
  if (ok && !progressStopRequested()) applyWelds(mesh, absorbers.data);
  clearProgress();
}
