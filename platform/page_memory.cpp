// Page memory straight from the kernel: anonymous private mappings, which
// come zero-filled and page aligned. Sizes are rounded up to whole pages the
// same way on allocation and release, so callers pass the size they asked for.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr size_t hugePageThreshold = 4u << 20;

// Calls of pageAlloc left before the one that is made to fail; 0 = hook off.
std::atomic<int> failCountdown{0};
std::atomic<size_t> bytesHanded{0};

[[maybe_unused]] size_t roundToPages(size_t bytes) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  if (bytes == 0) bytes = 1;
  if (bytes > SIZE_MAX - page) return 0;
  return (bytes + page - 1) / page * page;
}

// True when the fail hook says this call must fail (and disarms it then).
bool hookFires() {
  int left = failCountdown.load(std::memory_order_relaxed);
  while (left > 0) {
    if (failCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return left == 1;
  }
  return false;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer page memory comes from its allocator instead, so
// that a read past the end of an array is caught at the array's own size
// (and no mapping lands on memory the sanitizer used for itself).
void* pageAlloc(size_t bytes) {
  if (hookFires()) return nullptr;
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  void* memory = nullptr;
  if (bytes == 0) bytes = 1;
  if (posix_memalign(&memory, page, bytes) != 0) return nullptr;
  std::memset(memory, 0, bytes);
  bytesHanded.fetch_add(bytes, std::memory_order_relaxed);
  return memory;
}

void pageFree(void* memory, size_t) { std::free(memory); }
#else
void* pageAlloc(size_t bytes) {
  if (hookFires()) return nullptr;
  size_t size = roundToPages(bytes);
  if (size == 0) return nullptr;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
  // Large arrays (mesh arrays of big meshes, the depth buffer) fault in far
  // faster in huge pages where the kernel offers them on request.
  if (size >= hugePageThreshold) madvise(memory, size, MADV_HUGEPAGE);
#endif
  bytesHanded.fetch_add(bytes, std::memory_order_relaxed);
  return memory;
}

void pageFree(void* memory, size_t bytes) {
  if (!memory) return;
  munmap(memory, roundToPages(bytes));
}
#endif

void pageAllocFailAfter(int n) { failCountdown.store(n > 0 ? n : 0, std::memory_order_relaxed); }

bool pageAllocFailPending() { return failCountdown.load(std::memory_order_relaxed) > 0; }

size_t pageAllocBytesSoFar() { return bytesHanded.load(std::memory_order_relaxed); }
