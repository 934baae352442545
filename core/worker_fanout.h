// Fork-join fan-out: the calling thread starts two or four threads, each
// given its worker index, and waits for all of them. No pool, no queue.
#pragma once

typedef void (*WorkerJob)(int workerIndex);

// Runs job(0) .. job(n-1) on n new threads (n = 2 or 4) and returns when all
// have returned. A worker that cannot be started runs on the calling thread.
void runOnWorkers(WorkerJob job, int workerCount);
// Runs jobA on worker 0 (pinned to the first processor) and jobB on worker 1
// (pinned to the second), side by side.
void runPairOnWorkers(WorkerJob jobA, WorkerJob jobB);
