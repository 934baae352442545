// Progress reporting of long operations: an operation announces itself with
// a short text before it starts and clears the line when it ends. Lower
// layers report here; the shell decides how a report is shown (the progress
// line above the viewport) by installing its display functions.
#pragma once

typedef void (*ProgressShow)(const char* text);
typedef void (*ProgressClear)();

// Installs the functions that show and clear a report; either may be null
// (nothing is shown). Called by the shell before any operation runs.
void setProgressDisplay(ProgressShow show, ProgressClear clear);

// Shows TEXT as the current operation's report.
void announceProgress(const char* text);
// Clears the report.
void clearProgress();
