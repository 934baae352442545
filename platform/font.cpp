// The system font, converted at build time from the console font (see
// scripts/psf2inc.cpp): 256 glyphs of 8 x 16, one byte per row, bit 7 the
// leftmost pixel, indexed by Latin-1 code.
#include "platform/platform.h"

const uint8_t systemFont[256][16] =
#include "system_font.inc"
    ;
