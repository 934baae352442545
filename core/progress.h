// Progress reporting and cancelling of long operations.
//
// An operation announces itself with a short text before it starts (a new
// stage of the work), may say how many items it will work through, adds the
// items it has done as it goes, and clears the line when it ends. The shell
// decides how a report is shown: outside long work through the display
// functions it installs; while it runs long work on a thread of its own, by
// drawing the text, a bar and the percentage itself a few times a second.
//
// The same place carries the request to stop: the shell asks for it (Escape,
// the window closed), and the operations and their workers look at it every
// few thousand items. An operation that sees it stops and ends as a failed
// one does (the mesh left for the caller's rollback), without a message.
#pragma once

#include <cstdint>
#include <string>

typedef void (*ProgressShow)(const char* text);
typedef void (*ProgressClear)();

// Installs the functions that show and clear a report outside long work;
// either may be null (nothing is shown). Called by the shell before any
// operation runs.
void setProgressDisplay(ProgressShow show, ProgressClear clear);

// Starts a new stage: TEXT is the current operation's report, no amount of
// work known yet.
void announceProgress(const char* text);
// Clears the report.
void clearProgress();

// The number of items the current stage works through; the work done goes
// back to 0. Safe to call before the workers start.
void progressTotal(uint64_t items);
// Adds ITEMS to the work done in the current stage (from any thread).
// True when the work has been asked to stop.
bool progressAdvance(uint64_t items);
// True when the work has been asked to stop: a relaxed load, cheap enough
// for every few thousand items.
bool progressStopRequested();
// The current stage's work is all done (its fraction 1).
void progressComplete();

// One loop's (or one worker's) share of the current stage: tick() once per
// item; every `step` items it adds them to the work done and looks at the
// stop request (true: stop). What is left is added when it goes.
class ProgressCounter {
 public:
  explicit ProgressCounter(uint32_t step = 4096) : step_(step) {}
  ~ProgressCounter() { flush(); }
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;
  bool tick() {
    if (++pending_ < step_) return false;
    pending_ = 0;
    return progressAdvance(step_);
  }
  // Adds what is left now (before the stage is cleared).
  void flush() {
    if (pending_ > 0) progressAdvance(pending_);
    pending_ = 0;
  }

 private:
  uint32_t step_;
  uint32_t pending_ = 0;
};

// The work's point of no return: true when it was asked to stop before it
// (it must then end as failed, and from here on the stop request reads as
// not set, so the rollback runs whole); otherwise later requests are
// ignored, so the work is not called cancelled once it has been kept.
bool progressSettleCancelled();

// The shell's side. A task is one piece of long work, named by LABEL (the
// button label or key); no stop is pending when it begins.
void progressBeginTask(const char* label);
void progressEndTask();
bool progressTaskRunning();
// Asks the running work to stop (nothing happens once it has settled).
void progressRequestStop();
// True while the running task, asked to stop, is ending (putting back).
bool progressTaskStopping();
// True when the last task was asked to stop before it settled.
bool progressTaskCancelled();
const std::string& progressTaskLabel();

// What the current stage shows: its text ("" when none) and the fraction of
// its items done, or -1 when it named no amount of work.
std::string progressStageText();
double progressFraction();

// Called with the stage's text at 0 % when it names its amount of work and
// then each time its work done passes a further tenth (10 %, 20 % .. 100 %),
// in order, from the thread that advanced it. Null: no reports.
typedef void (*ProgressReport)(const char* text, int percent);
void setProgressReporter(ProgressReport report);

// Test hook: the k-th following look at the stop request (1 = the next)
// finds it set, as if Escape had been pressed then; 0 turns the hook off.
void progressStopAtCheck(int k);
