// Fork-join fan-out over a pool of six parked threads: slots 0 and 1 are the
// pinned pair of runPairOnWorkers, slots 2 to 5 the workers of runOnWorkers.
//
// A fan-out writes each worker's job and index, then bumps the worker's
// generation (release) and wakes it; the worker sees the new generation
// (acquire), runs the job and counts itself off `remaining` (release); the
// caller returns once `remaining` reaches 0 (acquire). So every write of a
// worker is ordered before the caller goes on, exactly as a thread join
// orders it, and the next fan-out starts only after the previous one ended.
// Waiting is a spin (2000 pauses, at least 40-80 microseconds by the
// processor's pause, which catches back-to-back fan-outs) that yields the
// processor every 16 pauses, and then a futex wait, so a parked worker
// takes no processor time between frames. The yields let the caller and
// the other workers run on a processor a worker spins on: four quadrant
// workers and the caller on two processors no longer wait out each other's
// spins. The spin itself stays long: with a spin of 64 pauses the
// million-face frames of the band modes took a fifth to a third longer on
// two processors.
//
// Workers that could not be started, and fan-outs that cannot use the pool
// (one asked for from inside a worker, or while another thread's fan-out is
// running), fall back to fresh threads or to the calling thread, with the
// same result.
#include "core/worker_fanout.h"

#include <immintrin.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace {

constexpr int pairSlots = 2, quadrantSlots = 4, slotCount = pairSlots + quadrantSlots;
constexpr int spinRounds = 2000;

struct Slot {
  std::atomic<uint32_t> generation{0};
  WorkerJob job = nullptr;
  int index = 0;
  uintptr_t handle = 0;  // 0: not running
};

struct Pool {
  Slot slots[slotCount];
  std::atomic<uint32_t> remaining{0};
  std::atomic<bool> stopping{false};
  std::mutex use;  // one fan-out at a time; also guards start and stop
  bool started = false;
};

Pool pool;
thread_local bool insideWorker = false;

// Waits until `value` differs from `old`; returns the new value.
uint32_t waitForChange(const std::atomic<uint32_t>& value, uint32_t old) {
  for (int i = 0; i < spinRounds; ++i) {
    const uint32_t now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    _mm_pause();
    if ((i & 15) == 15) std::this_thread::yield();
  }
  for (;;) {
    value.wait(old, std::memory_order_acquire);
    const uint32_t now = value.load(std::memory_order_acquire);
    if (now != old) return now;
  }
}

void workerMain(void* argument) {
  Slot& slot = *static_cast<Slot*>(argument);
  insideWorker = true;
  uint32_t seen = 0;
  for (;;) {
    seen = waitForChange(slot.generation, seen);
    if (pool.stopping.load(std::memory_order_acquire)) return;
    slot.job(slot.index);
    if (pool.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) pool.remaining.notify_one();
  }
}

// The processor the k-th pinned worker runs on: the k-th one this process
// may use (so a process restricted to some processors keeps to them).
int pairProcessor(int k) { return platformAllowedProcessor(k); }

void startLocked() {
  if (pool.started) return;
  pool.stopping.store(false, std::memory_order_relaxed);
  for (int s = 0; s < slotCount; ++s) {
    Slot& slot = pool.slots[s];
    slot.generation.store(0, std::memory_order_relaxed);
    slot.handle = platformStartThread(workerMain, &slot, s < pairSlots ? pairProcessor(s) : -1);
  }
  pool.started = true;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(stopWorkerPool);
  }
}

// Wakes the slots' workers on the jobs (worker i runs jobs[i] with index i),
// runs on this thread the share of a slot without a worker, and waits.
void fanOutOnPool(const WorkerJob* jobs, int workerCount, int firstSlot) {
  int woken = 0;
  for (int i = 0; i < workerCount; ++i) woken += pool.slots[firstSlot + i].handle != 0;
  pool.remaining.store((uint32_t)woken, std::memory_order_relaxed);
  for (int i = 0; i < workerCount; ++i) {
    Slot& slot = pool.slots[firstSlot + i];
    if (slot.handle == 0) continue;
    slot.job = jobs[i];
    slot.index = i;
    slot.generation.fetch_add(1, std::memory_order_release);
    slot.generation.notify_one();
  }
  for (int i = 0; i < workerCount; ++i)
    if (pool.slots[firstSlot + i].handle == 0) jobs[i](i);
  for (uint32_t left = pool.remaining.load(std::memory_order_acquire); left != 0;
       left = pool.remaining.load(std::memory_order_acquire))
    waitForChange(pool.remaining, left);
}

struct FreshStart {
  WorkerJob job;
  int index;
};

void freshEntry(void* argument) {
  const FreshStart* start = static_cast<const FreshStart*>(argument);
  insideWorker = true;
  start->job(start->index);
}

// Threads made for this fan-out alone; a thread that cannot be started runs
// its share on the calling thread.
void fanOutOnFreshThreads(const WorkerJob* jobs, int workerCount, bool pinned) {
  FreshStart starts[quadrantSlots];
  uintptr_t handles[quadrantSlots] = {0, 0, 0, 0};
  for (int i = 0; i < workerCount; ++i) {
    starts[i] = {jobs[i], i};
    handles[i] = platformStartThread(freshEntry, &starts[i], pinned ? pairProcessor(i) : -1);
  }
  for (int i = 0; i < workerCount; ++i)
    if (handles[i] == 0) jobs[i](i);
  for (int i = 0; i < workerCount; ++i)
    if (handles[i] != 0) platformJoinThread(handles[i]);
}

void fanOut(const WorkerJob* jobs, int workerCount, bool pinned) {
  if (!insideWorker) {
    std::unique_lock<std::mutex> lock(pool.use, std::try_to_lock);
    if (lock.owns_lock()) {
      startLocked();
      fanOutOnPool(jobs, workerCount, pinned ? 0 : pairSlots);
      return;
    }
  }
  fanOutOnFreshThreads(jobs, workerCount, pinned);
}

}  // namespace

void startWorkerPool() {
  std::lock_guard<std::mutex> lock(pool.use);
  startLocked();
}

void stopWorkerPool() {
  std::lock_guard<std::mutex> lock(pool.use);
  if (!pool.started) return;
  pool.stopping.store(true, std::memory_order_release);
  for (Slot& slot : pool.slots) {
    if (slot.handle == 0) continue;
    slot.generation.fetch_add(1, std::memory_order_release);
    slot.generation.notify_one();
  }
  for (Slot& slot : pool.slots) {
    platformJoinThread(slot.handle);
    slot.handle = 0;
  }
  pool.started = false;
}

void runOnWorkers(WorkerJob job, int workerCount) {
  const WorkerJob jobs[quadrantSlots] = {job, job, job, job};
  if (workerCount < 1) return;
  if (workerCount > quadrantSlots) workerCount = quadrantSlots;
  fanOut(jobs, workerCount, false);
}

void runPairOnWorkers(WorkerJob jobA, WorkerJob jobB) {
  const WorkerJob jobs[pairSlots] = {jobA, jobB};
  fanOut(jobs, pairSlots, true);
}
