// Progress reporting: forwards to the display functions the shell installed.
#include "core/progress.h"

#include <atomic>

namespace {

std::atomic<ProgressShow> showReport{nullptr};
std::atomic<ProgressClear> clearReport{nullptr};

}  // namespace

void setProgressDisplay(ProgressShow show, ProgressClear clear) {
  showReport.store(show);
  clearReport.store(clear);
}

void announceProgress(const char* text) {
  if (ProgressShow show = showReport.load()) show(text);
}

void clearProgress() {
  if (ProgressClear clear = clearReport.load()) clear();
}
