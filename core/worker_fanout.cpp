// Fork-join fan-out over fresh threads. Each worker calls the job with its
// own index; the caller blocks until every worker has returned. A worker that
// cannot be started runs its share on the calling thread, after the others
// have been started, so the work is done either way.
#include "core/worker_fanout.h"

#include "platform/platform.h"

namespace {

struct WorkerStart {
  WorkerJob job;
  int index;
};

void workerEntry(void* argument) {
  WorkerStart* start = static_cast<WorkerStart*>(argument);
  start->job(start->index);
}

void fanOut(const WorkerJob* jobs, int workerCount, bool pinned) {
  WorkerStart starts[4];
  uintptr_t handles[4] = {0, 0, 0, 0};
  for (int i = 0; i < workerCount; ++i) {
    starts[i] = {jobs[i], i};
    handles[i] = platformStartThread(workerEntry, &starts[i], pinned ? i : -1);
  }
  for (int i = 0; i < workerCount; ++i)
    if (handles[i] == 0) jobs[i](i);
  for (int i = 0; i < workerCount; ++i)
    if (handles[i] != 0) platformJoinThread(handles[i]);
}

}  // namespace

void runOnWorkers(WorkerJob job, int workerCount) {
  WorkerJob jobs[4] = {job, job, job, job};
  if (workerCount < 1) return;
  if (workerCount > 4) workerCount = 4;
  fanOut(jobs, workerCount, false);
}

void runPairOnWorkers(WorkerJob jobA, WorkerJob jobB) {
  WorkerJob jobs[2] = {jobA, jobB};
  fanOut(jobs, 2, true);
}
