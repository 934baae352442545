// Encodes a 32-bit 0x00RRGGBB image as an 8-bit RGB PNG in memory and writes
// it with writeWholeFile, so a failed encode or write leaves no partial file.
#include <png.h>

#include <vector>

#include "platform/platform.h"

namespace {

void appendBytes(png_structp png, png_bytep bytes, png_size_t length) {
  std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
  out->insert(out->end(), bytes, bytes + length);
}

void flushNothing(png_structp) {}

// Encodes into *out; false when libpng reports an error.
bool encodePng(std::vector<uint8_t>* out, const uint32_t* pixels, int width, int height, int stride) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row((size_t)width * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, flushNothing);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* source = pixels + (size_t)y * (size_t)stride;
    for (int x = 0; x < width; ++x) {
      row[(size_t)x * 3 + 0] = (uint8_t)(source[x] >> 16);
      row[(size_t)x * 3 + 1] = (uint8_t)(source[x] >> 8);
      row[(size_t)x * 3 + 2] = (uint8_t)source[x];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(const char* path, const uint32_t* pixels, int width, int height, int stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width) return false;
  std::vector<uint8_t> encoded;
  if (!encodePng(&encoded, pixels, width, height, stride)) return false;
  return writeWholeFile(path, encoded.data(), encoded.size());
}
