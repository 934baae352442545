// Fork-join fan-out over workers that exist once: the pinned pair and four
// quadrant workers, started with the pool and parked between fan-outs. The
// calling thread wakes two or four of them, each given its worker index, and
// waits for all of them. No queue: the partition of the work is fixed by the
// worker index.
#pragma once

typedef void (*WorkerJob)(int workerIndex);

// Starts the six workers (done at start-up; the first fan-out starts them
// too when start-up did not). A worker that cannot be started is left out:
// its share runs on the calling thread.
void startWorkerPool();
// Ends and joins the workers (at exit; a later fan-out starts them again).
void stopWorkerPool();

// Runs job(0) .. job(n-1) on n workers (n = 2 or 4) and returns when all have
// returned. A worker that cannot be had runs on the calling thread.
void runOnWorkers(WorkerJob job, int workerCount);
// Runs jobA on worker 0 (pinned to the first processor this process may use)
// and jobB on worker 1 (pinned to the second), side by side.
void runPairOnWorkers(WorkerJob jobA, WorkerJob jobB);
