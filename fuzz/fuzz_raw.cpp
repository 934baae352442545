// Fuzz target for the RAW texture loader, through the headless chooser.
//
// The first input byte chooses the file: with bit 0 clear the file is the
// remaining bytes as they stand (short files, which must be refused); with
// it set, the next two bytes give a signed offset from 786432 bytes, and the
// remaining bytes, repeated, fill a file of that size, so files around the
// limit are tried without megabyte inputs. A file of at least 786432 bytes
// must become the texture (pixel k from bytes 3k, 3k+1, 3k+2); a shorter
// one must leave the texture as it was.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mesh/raw_texture.h"
#include "platform/platform.h"
#include "render/screen.h"

namespace {

constexpr uint32_t untouched = 0x00C0FFEE;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzStartHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> file;
  if ((data[0] & 1) == 0) {
    file.assign(data + 1, data + size);
  } else {
    if (size < 4) return 0;
    const int16_t offset = (int16_t)(data[1] | (data[2] << 8));
    const uint8_t* fill = data + 3;
    const size_t fillSize = size - 3;
    file.resize((size_t)((long)rawTextureBytes + offset));
    for (size_t i = 0; i < file.size(); ++i) file[i] = fill[i % fillSize];
  }

  fillWords(screen.texture, 512 * 512, untouched);
  const std::string path = fuzzWriteFile("texture.raw", file.data(), file.size());
  platformQueueChooserAnswer(path.c_str());
  loadRawTexture(screen.texture);
  if (file.size() < rawTextureBytes) {
    for (size_t k = 0; k < 512 * 512; ++k) FUZZ_CHECK(screen.texture[k] == untouched);
  } else {
    FUZZ_CHECK(rawTextureDialog.fileSize == file.size());
    for (size_t k = 0; k < 512 * 512; ++k) {
      const uint8_t* p = file.data() + 3 * k;
      FUZZ_CHECK(screen.texture[k] == ((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16));
    }
  }
  return 0;
}
