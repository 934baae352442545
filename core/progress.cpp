// Progress reporting and the stop request. The counters are relaxed atomics
// written by the operation's workers and read by the shell's frame thread;
// the stage text and the tenth reports, rare by comparison, go under a lock.
#include "core/progress.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<ProgressShow> showReport{nullptr};
std::atomic<ProgressClear> clearReport{nullptr};
std::atomic<ProgressReport> tenthReport{nullptr};

// The stop request of the running work.
enum StopState { working, stopAsked, settledKept, settledCancelled };
std::atomic<int> stopState{working};
std::atomic<int> checksUntilStop{0};

std::atomic<bool> taskRunning{false};
bool lastTaskCancelled = false;
std::string taskLabel;

std::mutex stageLock;  // the stage text and the tenth reports
char stageText[80] = "";
std::atomic<uint64_t> stageTotal{0};
std::atomic<uint64_t> stageDone{0};
std::atomic<int> reportedTenths{0};

void setStageText(const char* text) {
  std::lock_guard<std::mutex> hold(stageLock);
  std::snprintf(stageText, sizeof stageText, "%s", text ? text : "");
  stageTotal.store(0, std::memory_order_relaxed);
  stageDone.store(0, std::memory_order_relaxed);
  reportedTenths.store(0, std::memory_order_relaxed);
}

// Reports the tenths the work done has passed since the last report.
void reportTenths(uint64_t done) {
  const uint64_t total = stageTotal.load(std::memory_order_relaxed);
  if (total == 0) return;
  const int tenths = done >= total ? 10 : (int)(done * 10 / total);
  if (tenths <= reportedTenths.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(stageLock);
  if (tenths <= reportedTenths.load(std::memory_order_relaxed)) return;
  reportedTenths.store(tenths, std::memory_order_relaxed);
  if (ProgressReport report = tenthReport.load()) report(stageText, tenths * 10);
}

}  // namespace

void setProgressDisplay(ProgressShow show, ProgressClear clear) {
  showReport.store(show);
  clearReport.store(clear);
}

void announceProgress(const char* text) {
  setStageText(text);
  if (taskRunning.load()) return;  // the shell draws the line itself
  if (ProgressShow show = showReport.load()) show(text);
}

void clearProgress() {
  setStageText("");
  if (taskRunning.load()) return;
  if (ProgressClear clear = clearReport.load()) clear();
}

void progressTotal(uint64_t items) {
  std::lock_guard<std::mutex> hold(stageLock);
  stageDone.store(0, std::memory_order_relaxed);
  stageTotal.store(items, std::memory_order_relaxed);
  reportedTenths.store(0, std::memory_order_relaxed);
  if (items == 0) return;
  if (ProgressReport report = tenthReport.load()) report(stageText, 0);
}

bool progressAdvance(uint64_t items) {
  const uint64_t done = stageDone.fetch_add(items, std::memory_order_relaxed) + items;
  if (tenthReport.load(std::memory_order_relaxed)) reportTenths(done);
  return progressStopRequested();
}

void progressComplete() {
  const uint64_t total = stageTotal.load(std::memory_order_relaxed);
  const uint64_t done = stageDone.load(std::memory_order_relaxed);
  if (total > done) progressAdvance(total - done);
}

bool progressStopRequested() {
  if (checksUntilStop.load(std::memory_order_relaxed) > 0 &&
      checksUntilStop.fetch_sub(1, std::memory_order_relaxed) == 1)
    progressRequestStop();
  return stopState.load(std::memory_order_relaxed) == stopAsked;
}

// A cancelled work leaves the stop state for the rollback, which must run
// to its end.
bool progressSettleCancelled() {
  progressStopRequested();  // a look at the request, for the test hook
  int expected = working;
  if (stopState.compare_exchange_strong(expected, settledKept)) return false;
  if (expected == stopAsked) stopState.compare_exchange_strong(expected, settledCancelled);
  return stopState.load() == settledCancelled;
}

void progressBeginTask(const char* label) {
  taskLabel = label ? label : "";
  lastTaskCancelled = false;
  stopState.store(working);
  setStageText("");
  taskRunning.store(true);
}

void progressEndTask() {
  const int state = stopState.load();
  lastTaskCancelled = state == stopAsked || state == settledCancelled;
  stopState.store(working);
  taskRunning.store(false);
  setStageText("");
}

bool progressTaskRunning() { return taskRunning.load(); }

void progressRequestStop() {
  int expected = working;
  stopState.compare_exchange_strong(expected, stopAsked);
}

bool progressTaskStopping() {
  const int state = stopState.load();
  return state == stopAsked || state == settledCancelled;
}

bool progressTaskCancelled() { return lastTaskCancelled; }
const std::string& progressTaskLabel() { return taskLabel; }

std::string progressStageText() {
  std::lock_guard<std::mutex> hold(stageLock);
  return stageText;
}

double progressFraction() {
  const uint64_t total = stageTotal.load(std::memory_order_relaxed);
  if (total == 0) return -1.0;
  const uint64_t done = stageDone.load(std::memory_order_relaxed);
  return done >= total ? 1.0 : (double)done / (double)total;
}

void setProgressReporter(ProgressReport report) { tenthReport.store(report); }

void progressStopAtCheck(int k) {
  stopState.store(working);
  checksUntilStop.store(k > 0 ? k : 0);
}
