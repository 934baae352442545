// Long work off the window's thread. The window's thread keeps the window
// drawn and answering while the work runs: it draws the progress line about
// 20 times a second and takes the window's input, of which Escape and the
// window's closing ask the work to stop and everything else is dropped.
// Nothing but the work touches the mesh meanwhile: the window's thread draws
// only the progress line.
#pragma once

#include <functional>

// Runs WORK, one piece of long work named LABEL (a button label, "Load (N)",
// "Save"), on a thread of its own and returns when it has ended. When it was
// asked to stop before it settled, the result line says "Cancelled: LABEL"
// and the call returns false. Work asked for while other work runs (a step
// of it) runs on the calling thread. A window closed during the work closes
// once it has ended, through quitProgram.
bool runLongWork(const char* label, const std::function<void()>& work);

// The next long work is asked to stop MILLISECONDS after it starts (the
// script's cancel-after); negative: not.
void cancelNextLongWorkAfter(int milliseconds);

// Progress on standard error (the --progress option): "progress TEXT NN%"
// when a stage starts and each further tenth, and the result lines.
void printProgressReports();

// Draws the progress line of the running work into the band above the
// viewport: the stage's text (the work's label before the first stage), a
// bar and the percentage when the stage named its amount of work.
void drawProgressLine();
