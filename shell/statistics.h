// The statistics block under the panel.
#pragma once

// Redraws the statistics block and shows it.
void drawStatistics();
