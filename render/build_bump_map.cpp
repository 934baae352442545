// The bump height field: random heights (nextRandom in [0, 255), texel
// order) or the texture's brightness (blue + green + red) / 3, then four
// smoothing passes.
//
// A pass visits the texels in memory order and replaces each height, in
// place, by the integer mean of its left, right, upper and lower neighbours,
// indices taken modulo 512 * 512: the map wraps both ways and a row's ends
// run on into the neighbouring rows. The left and upper neighbours are
// therefore already this pass's new values.
#include <cstdint>

#include "core/random.h"
#include "render/generated_images.h"
#include "render/screen.h"

namespace {

constexpr uint32_t mapMask = 512 * 512 - 1;

void fillHeights(int option) {
  if (option == 1) {
    for (uint32_t k = 0; k <= mapMask; ++k) {
      uint32_t t = texture[k];
      bumpMap[k] = (uint8_t)(((t & 0xFF) + ((t >> 8) & 0xFF) + ((t >> 16) & 0xFF)) / 3);
    }
  } else {
    for (uint32_t k = 0; k <= mapMask; ++k) bumpMap[k] = (uint8_t)nextRandom(0, 255);
  }
}

}  // namespace

void smoothBumpMap() {
  uint8_t* h = bumpMap;
  for (uint32_t k = 0; k <= mapMask; ++k) {
    uint32_t sum = h[(k - 1) & mapMask] + h[(k + 1) & mapMask] + h[(k - 512) & mapMask] + h[(k + 512) & mapMask];
    h[k] = (uint8_t)(sum >> 2);
  }
}

void buildBumpMap(int source) {
  fillHeights(source);
  for (int pass = 0; pass < 4; ++pass) smoothBumpMap();
}
