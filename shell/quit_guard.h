// The question before a quit that would lose changes: "Quit without saving?
// (Y/N)" in the progress line, answered by the next key or click.
#pragma once

// Whether quitting asks at all: in the window, never headless (tests of the
// window's behaviour make it ask headless too).
bool quitGuardAsks();
void setQuitGuardInHeadless(bool asks);

// Asks and waits for the answer, serving repaints meanwhile. True for Y
// (quit); any other key, a click or a second close goes back.
bool askQuitWithoutSaving();
