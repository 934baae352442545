// The progress line above the viewport: long operations announce themselves
// before they start, and clear the line when they end.
#pragma once

// Draws TEXT into the progress line and shows it at once.
void showStatus(const char* text);
// Clears the progress line and shows it.
void clearStatus();
