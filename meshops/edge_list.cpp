// The edge table: every face (a, b, c) gives the edges (a, b), (b, c),
// (c, a), each oriented so that its first index is the lower one; the table is
// these records sorted ascending by (lower, higher) with repeats dropped. An
// edge with equal ends (from a degenerate face) is a record like any other.
//
// Method: each edge becomes one integer key (lower - m) << bits |
// (higher - m), where m is the smallest index used and bits the width of the
// index span, so a key takes only 2 x bits bits and sorting keys sorts edges.
// 1. Bucket: the keys are counted by their top digit (at most 10 bits) and
//    written straight into their bucket of the final array; one pass over the
//    faces for each, in any face order.
// 2. Sort: each bucket is sorted on its remaining bits by a most-significant-
//    digit radix sort through scratch memory, down to runs of at most 32 keys
//    that an insertion sort finishes (a run is typically the few edges of one
//    lower vertex). Buckets are small enough to stay in the cache.
// 3. Compact: within its buckets a job drops the repeats (equal keys share a
//    bucket) and turns keys into records in place (both are 8 bytes); the
//    jobs' runs are then moved together and the rest of the array cleared, so
//    it is handed on like fresh page memory.
// With many faces each step runs on four workers (faces split into quarters
// for step 1, buckets into runs of about a quarter of the keys for steps 2
// and 3). Linear in the number of faces for any face order, and the same
// result for any split.
//
// Memory: the final array (capacity edgeListBytes(faceCount)) plus scratch
// for the largest bucket of each job, at most 3 x faceCount keys in all. The
// final array is allocated before anything is touched: if it cannot be had,
// "Memory fail." is shown and edgeList is left as it was. Without scratch
// memory a bucket is sorted in place by a comparison sort instead (same
// result, slower).
#include <algorithm>
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "platform/platform.h"
#include "core/progress.h"
#include "core/worker_fanout.h"

namespace {

constexpr int maxTopBits = 10;
constexpr int maxBuckets = 1 << maxTopBits;
constexpr int maxDigitBits = 10;
constexpr size_t insertionSortLimit = 32;
constexpr int maxJobs = 4;
// From this many faces the steps run on four workers.
constexpr int32_t workerFaceThreshold = 16384;

struct IndexSpan {
  int32_t smallest;
  int bits;  // width of largest - smallest
};

// The build in progress, shared with the jobs.
struct EdgeBuild {
  MeshStore* mesh = nullptr;  // the store whose faces are read and whose table is replaced
  IndexSpan span;
  uint64_t* keys;
  int restBits;  // key bits below the top digit
  uint32_t bucketCount;
  int jobCount;
  size_t bucketStart[maxBuckets + 1];
  size_t jobCursor[maxJobs][maxBuckets];  // per job: bucket counts, then write positions
  uint32_t jobFirstBucket[maxJobs + 1];
  uint64_t* jobScratch[maxJobs];
  size_t jobDistinct[maxJobs];
};
EdgeBuild build;

IndexSpan findIndexSpan(const int32_t* indices, size_t count) {
  int32_t smallest = count ? indices[0] : 0;
  int32_t largest = smallest;
  for (size_t i = 0; i < count; ++i) {
    int32_t v = indices[i];
    smallest = v < smallest ? v : smallest;
    largest = v > largest ? v : largest;
  }
  uint32_t span = (uint32_t)largest - (uint32_t)smallest;
  int bits = 0;
  while (bits < 32 && (span >> bits) != 0) ++bits;
  return {smallest, bits};
}

inline uint64_t edgeKey(int32_t p, int32_t q, const IndexSpan& span) {
  int32_t lower = p < q ? p : q;
  int32_t higher = p < q ? q : p;
  return (uint64_t)((uint32_t)lower - (uint32_t)span.smallest) << span.bits |
         (uint64_t)((uint32_t)higher - (uint32_t)span.smallest);
}

void jobFaces(int job, int32_t* first, int32_t* end) {
  int32_t share = build.mesh->faceCount / build.jobCount;
  *first = job * share;
  *end = job == build.jobCount - 1 ? build.mesh->faceCount : (job + 1) * share;
}

// ---------------------------------------------------------------- step 1

void countJob(int job) {
  size_t* counts = build.jobCursor[job];
  memset(counts, 0, sizeof build.jobCursor[job]);
  const IndexSpan span = build.span;
  const int shift = build.restBits;
  int32_t first, end;
  jobFaces(job, &first, &end);
  for (int32_t f = first; f < end; ++f) {
    Face face = build.mesh->faceVertices[f];
    ++counts[edgeKey(face.a, face.b, span) >> shift];
    ++counts[edgeKey(face.b, face.c, span) >> shift];
    ++counts[edgeKey(face.c, face.a, span) >> shift];
  }
}

void spreadJob(int job) {
  size_t* cursor = build.jobCursor[job];
  uint64_t* keys = build.keys;
  const IndexSpan span = build.span;
  const int shift = build.restBits;
  int32_t first, end;
  jobFaces(job, &first, &end);
  for (int32_t f = first; f < end; ++f) {
    Face face = build.mesh->faceVertices[f];
    uint64_t k0 = edgeKey(face.a, face.b, span);
    uint64_t k1 = edgeKey(face.b, face.c, span);
    uint64_t k2 = edgeKey(face.c, face.a, span);
    keys[cursor[k0 >> shift]++] = k0;
    keys[cursor[k1 >> shift]++] = k1;
    keys[cursor[k2 >> shift]++] = k2;
  }
}

// Bucket starts, and each job's first write position in every bucket (the
// jobs' keys of one bucket follow each other in job order).
void placeBuckets() {
  size_t running = 0;
  for (uint32_t b = 0; b < build.bucketCount; ++b) {
    build.bucketStart[b] = running;
    for (int job = 0; job < build.jobCount; ++job) {
      size_t n = build.jobCursor[job][b];
      build.jobCursor[job][b] = running;
      running += n;
    }
  }
  build.bucketStart[build.bucketCount] = running;
}

// ---------------------------------------------------------------- step 2

void insertionSort(uint64_t* keys, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    uint64_t key = keys[i];
    size_t j = i;
    for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

int floorLog2(size_t n) {
  int log = 0;
  while (n >>= 1) ++log;
  return log;
}

// Sorts count keys whose bits above the low `bits` are all equal; scratch
// holds count keys (or is null).
void sortKeys(uint64_t* keys, size_t count, int bits, uint64_t* scratch) {
  while (count > insertionSortLimit && bits > 0) {
    if (!scratch) {
      std::sort(keys, keys + count);
      return;
    }
    // About four keys per digit value, so the runs below come out short.
    const int digitBits = std::min(bits, std::clamp(floorLog2(count) - 2, 1, maxDigitBits));
    const int shift = bits - digitBits;
    const size_t digits = (size_t)1 << digitBits;
    const uint64_t mask = digits - 1;
    size_t offsets[1 << maxDigitBits];
    memset(offsets, 0, digits * sizeof(size_t));
    for (size_t i = 0; i < count; ++i) ++offsets[(keys[i] >> shift) & mask];
    if (offsets[(keys[0] >> shift) & mask] == count) {
      bits = shift;  // one digit value only: nothing moves
      continue;
    }
    for (size_t d = 0, running = 0; d < digits; ++d) {
      size_t n = offsets[d];
      offsets[d] = running;
      running += n;
    }
    for (size_t i = 0; i < count; ++i) scratch[offsets[(keys[i] >> shift) & mask]++] = keys[i];
    memcpy(keys, scratch, count * sizeof(uint64_t));
    // offsets[d] is now the end of the run of digit d.
    for (size_t d = 0, begin = 0; d < digits; begin = offsets[d], ++d)
      sortKeys(keys + begin, offsets[d] - begin, shift, scratch + begin);
    return;
  }
  if (bits > 0) insertionSort(keys, count);
}

// ---------------------------------------------------------------- steps 2, 3

void sortAndCompactJob(int job) {
  const size_t* start = build.bucketStart;
  const uint32_t firstBucket = build.jobFirstBucket[job], endBucket = build.jobFirstBucket[job + 1];
  uint64_t* keys = build.keys;
  const IndexSpan span = build.span;
  const uint64_t higherMask = ((uint64_t)1 << span.bits) - 1;
  size_t written = start[firstBucket];
  bool any = false;
  uint64_t previous = 0;
  for (uint32_t b = firstBucket; b < endBucket; ++b) {
    sortKeys(keys + start[b], start[b + 1] - start[b], build.restBits, build.jobScratch[job]);
    // Records are written at or before the key being read.
    for (size_t i = start[b]; i < start[b + 1]; ++i) {
      uint64_t key = keys[i];
      if (any && key == previous) continue;
      any = true;
      previous = key;
      uint32_t lower = (uint32_t)(key >> span.bits) + (uint32_t)span.smallest;
      uint32_t higher = (uint32_t)(key & higherMask) + (uint32_t)span.smallest;
      // The bytes of an Edge record: lower in the low half, higher in the high half.
      keys[written++] = (uint64_t)higher << 32 | lower;
    }
  }
  build.jobDistinct[job] = written - start[firstBucket];
}

// Splits the buckets into runs of about equal key counts, one per job, with
// scratch for each job's largest bucket.
void splitBuckets(size_t largest[maxJobs]) {
  const size_t* start = build.bucketStart;
  const size_t total = start[build.bucketCount];
  uint32_t b = 0;
  for (int job = 0; job < build.jobCount; ++job) {
    bool last = job == build.jobCount - 1;
    size_t until = total / build.jobCount * (job + 1);
    build.jobFirstBucket[job] = b;
    largest[job] = 0;
    for (; b < build.bucketCount && (last || start[b + 1] <= until); ++b)
      largest[job] = std::max(largest[job], start[b + 1] - start[b]);
  }
  build.jobFirstBucket[build.jobCount] = build.bucketCount;
}

void runJobs(void (*job)(int)) {
  if (build.jobCount == 1)
    job(0);
  else
    runOnWorkers(job, build.jobCount);
}

}  // namespace

int32_t buildEdgeList(MeshStore& mesh) {
  announceProgress("Calculating edges ..");
  const size_t keyCount = (size_t)mesh.faceCount * 3;
  const size_t freshBytes = edgeListBytes(mesh.faceCount);
  uint64_t* fresh = static_cast<uint64_t*>(pageAlloc(freshBytes));
  if (!fresh) {
    platformMessageBox("Memory fail.");
    clearProgress();
    return mesh.edgeCount;
  }

  build.mesh = &mesh;
  build.span = findIndexSpan(reinterpret_cast<const int32_t*>(mesh.faceVertices), keyCount);
  const int keyBits = 2 * build.span.bits;
  const int topBits = std::min(keyBits, maxTopBits);
  build.keys = fresh;
  build.restBits = keyBits - topBits;
  build.bucketCount = (uint32_t)1 << topBits;
  build.jobCount = mesh.faceCount >= workerFaceThreshold ? maxJobs : 1;

  runJobs(countJob);
  placeBuckets();
  runJobs(spreadJob);

  size_t largest[maxJobs];
  splitBuckets(largest);
  size_t scratchKeys = 0;
  if (build.restBits > 0)
    for (int job = 0; job < build.jobCount; ++job) scratchKeys += largest[job];
  const size_t scratchBytes = scratchKeys * sizeof(uint64_t);
  uint64_t* scratch = scratchKeys ? static_cast<uint64_t*>(pageAlloc(scratchBytes)) : nullptr;
  for (size_t job = 0, offset = 0; job < (size_t)build.jobCount; offset += largest[job], ++job)
    build.jobScratch[job] = scratch ? scratch + offset : nullptr;
  runJobs(sortAndCompactJob);
  if (scratch) pageFree(scratch, scratchBytes);

  size_t distinct = 0;
  for (int job = 0; job < build.jobCount; ++job) {
    const uint64_t* run = fresh + build.bucketStart[build.jobFirstBucket[job]];
    if (run != fresh + distinct) memmove(fresh + distinct, run, build.jobDistinct[job] * sizeof(uint64_t));
    distinct += build.jobDistinct[job];
  }
  memset(fresh + distinct, 0, (keyCount - distinct) * sizeof(uint64_t));

  if (mesh.edgeList) pageFree(mesh.edgeList, mesh.edgeListCapacity);
  mesh.edgeList = reinterpret_cast<Edge*>(fresh);
  mesh.edgeListCapacity = freshBytes;
  build.keys = nullptr;
  build.mesh = nullptr;
  clearProgress();
  return (int32_t)distinct;
}
