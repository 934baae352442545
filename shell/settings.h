// Settings that buttons set through their actions rather than being read
// as a current option: the displacement factor and target colour of the
// displacement, the pipe's curve samples per segment, the welding
// tolerances and the zoom factors.
#pragma once

#include <cstdint>

#include "core/screen_area.h"
#include "meshops/make_displacement.h"
#include "meshops/triangulate.h"
#include "render/render_settings.h"
#include "shell/buttons.h"

extern int32_t displacementFactor;      // start 5800; `dsp factor` gives 6800 .. 60000
extern uint32_t targetColour;           // 0x00RRGGBB, start 0xFFFFFF
extern int32_t pipeSamplesPerSegment;   // start 12; `Lp quality` gives 4, 8, 12, 16

// The `dsp factor` values for its options "1" .. "4".
constexpr int32_t displacementFactors[4] = {6800, 13000, 30000, 60000};
// The welding tolerance of `Rm red ver` for the options "1" .. "7" of `set ap tol`.
constexpr float weldTolerances[7] = {0.00009f, 0.0009f, 0.009f, 0.02f, 0.03f, 0.04f, 0.1f};

constexpr float zoomInFactor = 1.2f;
constexpr float zoomOutFactor = 0.8f;

// The current options of the buttons the mesh operations take settings from.
inline int texProjectionSetting() { return buttonOption(buttonTexMapping); }  // a TexProjection
inline bool normalCareSetting() { return buttonOption(buttonNormalCare) == 1; }  // "on"

// Option records of the mesh operations, filled from the buttons, the
// settings above and the last frame's view.
ScreenArea targetAreaSetting();  // between the two target-area corners
TriangulateOptions triangulateSetting();
DisplacementOptions displacementSetting();
// The settings of the next frame, from the buttons and the editing state.
RenderSettings currentRenderSettings();
