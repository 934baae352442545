// The fan-out over the worker pool: every index runs once per fan-out on its
// own thread, the caller sees every worker's writes when the call returns,
// fan-outs follow one another strictly, and the work gets done when workers
// cannot be started, when a fan-out is asked for from inside a worker, or
// from two threads at once.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "core/worker_fanout.h"

namespace {

// What each worker index did in the latest fan-out (plain writes: the
// fan-out's join must order them before the caller reads them).
struct Record {
  int runs[4];
  pthread_t thread[4];
  int cpu[4];
  long long value[4];
};
Record record;

void resetRecord() { record = Record{}; }

void recordingJob(int i) {
  ++record.runs[i];
  record.thread[i] = pthread_self();
  record.cpu[i] = sched_getcpu();
  long long sum = 0;
  for (int k = 0; k < 1000 * (i + 1); ++k) sum += k ^ i;
  record.value[i] = sum;
}

long long expectedValue(int i) {
  long long sum = 0;
  for (int k = 0; k < 1000 * (i + 1); ++k) sum += k ^ i;
  return sum;
}

void pairJobB(int i) { recordingJob(i); }

void expectEachIndexOnce(int count) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(record.runs[i], i < count ? 1 : 0) << i;
  for (int i = 0; i < count; ++i) EXPECT_EQ(record.value[i], expectedValue(i)) << i;
}

TEST(WorkerFanOut, EveryIndexOnceOnItsOwnThread) {
  startWorkerPool();
  for (int count : {1, 2, 3, 4}) {
    SCOPED_TRACE(count);
    resetRecord();
    runOnWorkers(recordingJob, count);
    expectEachIndexOnce(count);
    std::set<pthread_t> threads(record.thread, record.thread + count);
    EXPECT_EQ(threads.size(), (size_t)count);
    EXPECT_EQ(threads.count(pthread_self()), 0u);
  }
  resetRecord();
  runPairOnWorkers(recordingJob, pairJobB);
  expectEachIndexOnce(2);
  EXPECT_NE(record.thread[0], record.thread[1]);
}

TEST(WorkerFanOut, ThePairRunsOnTheFirstTwoProcessorsItMayUse) {
  const int first = platformAllowedProcessor(0), second = platformAllowedProcessor(1);
  if (second < 0) GTEST_SKIP() << "one processor";
  for (int round = 0; round < 20; ++round) {
    resetRecord();
    runPairOnWorkers(recordingJob, pairJobB);
    ASSERT_EQ(record.cpu[0], first);
    ASSERT_EQ(record.cpu[1], second);
  }
  EXPECT_EQ(platformAllowedProcessor(platformProcessorCount()), -1);
}

// A worker of one fan-out still running after the call returned would count
// twice in the next round's record.
TEST(WorkerFanOut, ManyFanOutsInARowNeverOverlap) {
  for (int round = 0; round < 600; ++round) {
    resetRecord();
    if (round % 3 == 0)
      runPairOnWorkers(recordingJob, pairJobB);
    else
      runOnWorkers(recordingJob, round % 3 == 1 ? 2 : 4);
    const int count = round % 3 == 2 ? 4 : 2;
    for (int i = 0; i < count; ++i) ASSERT_EQ(record.runs[i], 1) << "round " << round << " index " << i;
  }
}

TEST(WorkerFanOut, WorkersThatCannotStartRunOnTheCaller) {
  stopWorkerPool();
  for (int failures : {1, 3, 6}) {
    SCOPED_TRACE(failures);
    platformThreadStartFailures(failures);
    startWorkerPool();
    platformThreadStartFailures(0);
    for (int count : {2, 4}) {
      resetRecord();
      runOnWorkers(recordingJob, count);
      expectEachIndexOnce(count);
    }
    resetRecord();
    runPairOnWorkers(recordingJob, pairJobB);
    expectEachIndexOnce(2);
    stopWorkerPool();
  }
  startWorkerPool();
  resetRecord();
  runOnWorkers(recordingJob, 4);
  expectEachIndexOnce(4);
}

// A fan-out inside a worker and fan-outs from two threads at once both
// finish with every index run.
std::atomic<int> innerRuns{0};
void innerJob(int) { innerRuns.fetch_add(1); }
void outerJob(int) { runOnWorkers(innerJob, 4); }

TEST(WorkerFanOut, NestedAndConcurrentFanOutsFinish) {
  innerRuns = 0;
  runOnWorkers(outerJob, 4);
  EXPECT_EQ(innerRuns.load(), 16);
  innerRuns = 0;
  std::thread other([] {
    for (int k = 0; k < 200; ++k) runOnWorkers(innerJob, 4);
  });
  for (int k = 0; k < 200; ++k) runOnWorkers(innerJob, 2);
  other.join();
  EXPECT_EQ(innerRuns.load(), 200 * 4 + 200 * 2);
}

}  // namespace
