// The result line: one line that says how the last action ended ("Rm red
// ver: 1,206,528 -> 1,184,298 faces, ...", "Saved NAME: ...", "Cancelled:
// LABEL", "Undo: do triang."), drawn beside the mode name every frame and
// kept until the next key or button action.
#pragma once

#include <string>

void setResultLine(const std::string& text);
// Clears the line if one is shown; every key and button action begins with it.
void clearResultLine();
// Draws the line, if there is one, in the band above the viewport from x on,
// within `width` pixels.
void drawResultLine(int x, int width);
const std::string& resultLine();

// A note for the result line of the action under way ("3 vertices with
// non-finite coordinates set aside"): the next result line set takes it
// after a "; ". dropResultNote forgets it (the action was cancelled).
void addResultNote(const std::string& note);
void dropResultNote();

// With reports on (the --progress option), every result line is also
// printed on standard error as "result TEXT".
void setResultLinesPrinted(bool printed);
