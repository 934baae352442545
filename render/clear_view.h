// The per-frame clears of the viewport's buffers, by rows, so that the
// frame's workers can share them or clear each strip just before drawing it.
#pragma once

#include <cstdint>

#include "render/render_modes.h"

// How the cleared lines are written: past the caches (a whole buffer, too
// large to stay in them) or through them (a strip drawn right after, or the
// buffers of the line modes, whose lines read them at scattered pixels).
enum class ClearStores : uint8_t { streaming, cached };

// Clears rows [firstRow, lastRow) of the depth buffer for the mode's depth
// format (and of the second float buffer when the mode has one), and of the
// picture to the mode's clear colour when `picture` is set (it is not under
// motion blur, which fades the picture instead).
void clearViewRows(const RenderModeTraits& traits, bool picture, int32_t firstRow, int32_t lastRow, ClearStores stores);
// The same for columns [firstColumn, lastColumn) of rows [firstRow, lastRow).
void clearViewBlock(const RenderModeTraits& traits, bool picture, int32_t firstRow, int32_t lastRow, int32_t firstColumn,
                    int32_t lastColumn, ClearStores stores);
