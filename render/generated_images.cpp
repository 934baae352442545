// The generated texture: vertical red and white stripes 16 texels wide, an
// xor grey pattern, or plain white.
#include "render/generated_images.h"

#include "render/screen.h"

void fillTexturePattern(int option) {
  for (uint32_t r = 0; r < 512; ++r) {
    uint32_t* row = texture + r * 512;
    for (uint32_t c = 0; c < 512; ++c) {
      uint32_t texel = 0xFFFFFFFFu;
      if (option == 0 && ((c >> 4) & 1)) texel = 0x00FF0000u;
      if (option == 1) texel = ((r ^ c) & 255) * 0x010101u;
      row[c] = texel;
    }
  }
}

void generateTexture(int pattern, int bumpSource) {
  fillTexturePattern(pattern);
  buildBumpMap(bumpSource);
}
