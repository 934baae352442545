// The frame fan-out: the workers of core/worker_fanout take a plain function
// of the worker index, so the job and its input are left here for the
// length of the fan-out (which orders these writes before the workers'
// reads and their work before its return).
#include "render/frame_jobs.h"

#include "core/worker_fanout.h"

namespace {

struct RunningJobs {
  FrameJob jobs[2] = {};
  const FrameInput* input = nullptr;
};
RunningJobs running;

void runFirst(int workerIndex) { running.jobs[0](*running.input, workerIndex); }
void runSecond(int workerIndex) { running.jobs[1](*running.input, workerIndex); }

}  // namespace

void runFrameJob(FrameJob job, const FrameInput& input, int workerCount) {
  running = RunningJobs{{job, nullptr}, &input};
  runOnWorkers(runFirst, workerCount);
  running = RunningJobs{};
}

void runFrameJobPair(FrameJob jobA, FrameJob jobB, const FrameInput& input) {
  running = RunningJobs{{jobA, jobB}, &input};
  runPairOnWorkers(runFirst, runSecond);
  running = RunningJobs{};
}
