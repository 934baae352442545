// The RAW texture loader: a headerless file of 512 x 512 blue, green, red
// byte triples becomes the texture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr size_t rawTextureBytes = 512 * 512 * 3;

// The open-file dialog record for RAW files, separate from the mesh files'
// one: the remembered path and the filter list, ending with a null.
// With it, the bytes of the last RAW file loaded (page memory from
// readWholeFile), replaced by each successful load. Written only by the
// RAW loading below (the dialog's path by the dialog).
struct RawTextureDialog {
  char path[260];
  const FileFilter* filters;
  uint8_t* fileData = nullptr;
  size_t fileSize = 0;
};
extern RawTextureDialog rawTextureDialog;

// Shows the dialog and loads the chosen file into `destination` (512 x 512
// pixels); a cancel
// changes nothing. A file that cannot be read or is shorter than 786432
// bytes shows "Not an RAW 512X512 file or read error." and leaves the
// texture as it was; bytes after the first 786432 are ignored. The maps
// derived from the texture are not rebuilt. Asks for a repaint on success.
void loadRawTexture(uint32_t* destination);
