// Reads a PNG through libpng's simplified interface, converted to 8-bit RGB
// and then packed as 0x00RRGGBB.
#include <png.h>

#include <cstring>

#include "tools/png_image.h"

bool readPngImage(const char* path, PngImage* image, std::string* error) {
  png_image png;
  // libpng requires the structure to be zeroed, apart from the version, before reading begins.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) {
    *error = std::string(path) + ": " + png.message;
    return false;
  }
  // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    *error = std::string(path) + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  // The caller's image is touched only once decoding has succeeded.
  image->width = (int)png.width;
  image->height = (int)png.height;
  image->pixels.resize((size_t)image->width * (size_t)image->height);
  // Rows are packed without padding, so pixel i starts at byte 3i.
  for (size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
  return true;
}
