// The edge table: every face (a, b, c) gives the edges (a, b), (b, c),
// (c, a), each oriented so that its first index is the lower one; the table is
// these records sorted ascending by (lower, higher) with repeats dropped. An
// edge with equal ends (from a degenerate face) is a record like any other.
//
// Method: each edge becomes one integer key (lower - m) << bits |
// (higher - m), where m is the smallest index used and bits the width of the
// index span, so a key takes only 2 x bits bits. The keys are sorted by a
// least-significant-digit radix sort with digits of at most 11 bits, which
// is linear in the number of
// edges whatever the order of the faces, and then compacted.
//
// Memory: the final array (capacity edgeListBytes(faceCount)) is allocated
// first and serves as one of the two sort buffers; the previous edgeList is the
// other one when it holds 3 x faceCount records, otherwise a temporary array
// of that size is taken. Keys and records are both 8 bytes, so the compaction
// runs in place in the final array. When an allocation fails the message
// "Memory fail." is shown and edgeList is left as it was.
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/edge_list.h"
#include "platform/platform.h"
#include "shell/status.h"

namespace {

constexpr int maxDigitBits = 11;
constexpr int maxPasses = 6;  // 64 key bits at most
size_t digitCounts[maxPasses][1 << maxDigitBits];

struct IndexSpan {
  int32_t smallest;
  int bits;  // width of largest - smallest
};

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

struct DigitPlan {
  int passes;
  int digitBits;
};

DigitPlan planDigits(int keyBits) {
  if (keyBits == 0) return {0, 0};
  int passes = (keyBits + maxDigitBits - 1) / maxDigitBits;
  return {passes, (keyBits + passes - 1) / passes};
}

inline uint64_t edgeKey(int32_t p, int32_t q, const IndexSpan& span) {
  int32_t lower = p < q ? p : q;
  int32_t higher = p < q ? q : p;
  return (uint64_t)((uint32_t)lower - (uint32_t)span.smallest) << span.bits |
         (uint64_t)((uint32_t)higher - (uint32_t)span.smallest);
}

// Writes the 3 x faceCount keys into out and counts every digit.
void spreadKeys(uint64_t* out, const IndexSpan& span, const DigitPlan& plan) {
  memset(digitCounts, 0, sizeof digitCounts);
  const uint64_t mask = ((uint64_t)1 << plan.digitBits) - 1;
  const Face* faces = faceVertices;
  int32_t count = faceCount;
  for (int32_t f = 0; f < count; ++f) {
    Face face = faces[f];
    uint64_t keys[3] = {edgeKey(face.a, face.b, span), edgeKey(face.b, face.c, span),
                        edgeKey(face.c, face.a, span)};
    for (uint64_t key : keys) {
      *out++ = key;
      for (int d = 0; d < plan.passes; ++d) ++digitCounts[d][(key >> (d * plan.digitBits)) & mask];
    }
  }
}

// One stable counting-sort pass on digit d.
void scatterByDigit(const uint64_t* in, uint64_t* out, size_t count, int d, const DigitPlan& plan) {
  size_t* offsets = digitCounts[d];
  size_t buckets = (size_t)1 << plan.digitBits;
  size_t running = 0;
  for (size_t i = 0; i < buckets; ++i) {
    size_t n = offsets[i];
    offsets[i] = running;
    running += n;
  }
  const int shift = d * plan.digitBits;
  const uint64_t mask = buckets - 1;
  for (size_t i = 0; i < count; ++i) {
    uint64_t key = in[i];
    out[offsets[(key >> shift) & mask]++] = key;
  }
}

// Replaces the sorted keys by the distinct edge records, in place; returns
// their number.
size_t compactKeys(uint64_t* keys, size_t count, const IndexSpan& span) {
  const uint64_t higherMask = ((uint64_t)1 << span.bits) - 1;
  size_t written = 0;
  uint64_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    uint64_t key = keys[i];
    if (i && key == previous) continue;
    previous = key;
    uint32_t lower = (uint32_t)(key >> span.bits) + (uint32_t)span.smallest;
    uint32_t higher = (uint32_t)(key & higherMask) + (uint32_t)span.smallest;
    // The bytes of an Edge record: lower in the low half, higher in the high half.
    keys[written++] = (uint64_t)higher << 32 | lower;
  }
  return written;
}

}  // namespace

int32_t buildEdgeList() {
  showStatus("Calculating edges ..");
  const size_t keyCount = (size_t)faceCount * 3;
  const size_t freshBytes = edgeListBytes(faceCount);
  uint64_t* fresh = static_cast<uint64_t*>(pageAlloc(freshBytes));
  if (!fresh) {
    platformMessageBox("Memory fail.");
    clearStatus();
    return edgeCount;
  }

  IndexSpan span = findIndexSpan(reinterpret_cast<const int32_t*>(faceVertices), keyCount);
  DigitPlan plan = planDigits(2 * span.bits);

  uint64_t* scratch = nullptr;
  size_t scratchBytes = 0;  // non-zero when scratch is a temporary of our own
  if (plan.passes > 0) {
    if (edgeList && edgeListCapacity >= keyCount * sizeof(uint64_t)) {
      scratch = reinterpret_cast<uint64_t*>(edgeList);
    } else {
      scratchBytes = keyCount * sizeof(uint64_t);
      scratch = static_cast<uint64_t*>(pageAlloc(scratchBytes));
      if (!scratch) {
        platformMessageBox("Memory fail.");
        pageFree(fresh, freshBytes);
        clearStatus();
        return edgeCount;
      }
    }
  }

  // Spread into the buffer from which an even or odd number of passes ends
  // in fresh.
  uint64_t* in = plan.passes % 2 == 0 ? fresh : scratch;
  spreadKeys(in, span, plan);
  for (int d = 0; d < plan.passes; ++d) {
    uint64_t* out = in == fresh ? scratch : fresh;
    scatterByDigit(in, out, keyCount, d, plan);
    in = out;
  }

  size_t distinct = compactKeys(fresh, keyCount, span);
  // The array is handed on as fresh page memory: zero after the last record.
  memset(fresh + distinct, 0, (keyCount - distinct) * sizeof(uint64_t));

  if (scratchBytes) pageFree(scratch, scratchBytes);
  if (edgeList) pageFree(edgeList, edgeListCapacity);
  edgeList = reinterpret_cast<Edge*>(fresh);
  edgeListCapacity = freshBytes;
  clearStatus();
  return (int32_t)distinct;
}
