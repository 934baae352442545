// RAW texture loading: the file is read whole, then each of its first
// 262144 byte triples (blue, green, red) becomes one texture pixel
// 0x00RRGGBB, row after row, first row first.
#include "mesh/raw_texture.h"

namespace {

const FileFilter rawFilters[] = {
    {"raw file 512X512 (*.raw)", "*.raw"},
    {"All files (*.*)", "*.*"},
    {nullptr, nullptr},
};

void convertToTexture(const uint8_t* bytes, uint32_t* destination) {
  for (size_t k = 0; k < 512 * 512; ++k, bytes += 3)
    destination[k] = (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16);
}

}  // namespace

RawTextureDialog rawTextureDialog = {{0}, rawFilters};

void loadRawTexture(uint32_t* destination) {
  if (!platformChooseFile(rawTextureDialog.path, (int)sizeof rawTextureDialog.path, rawTextureDialog.filters))
    return;
  uint8_t* data = nullptr;
  size_t size = 0;
  const FileReadResult read = readWholeFileResult(rawTextureDialog.path, &data, &size);
  if (read != fileRead || size < rawTextureBytes) {
    if (data) pageFree(data, size + 16);
    platformMessageBox(read == fileOutOfMemory ? "Memory fail." : "Not an RAW 512X512 file or read error.");
    return;
  }
  if (rawTextureDialog.fileData) pageFree(rawTextureDialog.fileData, rawTextureDialog.fileSize + 16);
  rawTextureDialog.fileData = data;
  rawTextureDialog.fileSize = size;
  convertToTexture(rawTextureDialog.fileData, destination);
  platformInvalidate();
}
