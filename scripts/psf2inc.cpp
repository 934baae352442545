// Build-time converter: reads a gzip-compressed PSF1 or PSF2 console font of
// 8 x 16 glyphs and writes the initializer of the 256-glyph system font,
// indexed by Latin-1 code. Each printable Latin-1 code (0x20..0x7E and
// 0xA0..0xFF) takes the first glyph that the font's Unicode table maps to
// that code point; codes without a glyph, and the control codes, get an
// empty glyph. A font without a Unicode table is taken as ASCII-ordered for
// 0x20..0x7E only.
//
// Usage: psf2inc FONT.psf.gz OUT.inc
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Font {
  std::vector<uint8_t> glyphs;  // glyphCount x 16 bytes
  int glyphCount = 0;
  int glyphOfCode[256];         // -1 = none
};

bool readCompressed(const char* path, std::vector<uint8_t>* bytes) {
  gzFile file = gzopen(path, "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  bool ok = got == 0;
  gzclose(file);
  return ok;
}

uint32_t read32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void mapCode(Font* font, uint32_t codePoint, int glyph) {
  if (codePoint > 0xFF) return;
  bool printable = (codePoint >= 0x20 && codePoint <= 0x7E) || codePoint >= 0xA0;
  if (printable && font->glyphOfCode[codePoint] < 0) font->glyphOfCode[codePoint] = glyph;
}

// Decodes one UTF-8 sequence at p (before end); returns its length, 0 if bad.
int decodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* codePoint) {
  int length = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || end - p < length) return 0;
  uint32_t value = length == 1 ? p[0] : p[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  *codePoint = value;
  return length;
}

bool parsePsf1(const std::vector<uint8_t>& bytes, Font* font, std::string* error) {
  uint8_t mode = bytes[2], height = bytes[3];
  if (height != 16) {
    *error = "glyphs are not 8 x 16";
    return false;
  }
  font->glyphCount = (mode & 0x01) ? 512 : 256;
  size_t glyphBytes = (size_t)font->glyphCount * 16;
  if (bytes.size() < 4 + glyphBytes) {
    *error = "glyph data cut short";
    return false;
  }
  font->glyphs.assign(bytes.begin() + 4, bytes.begin() + 4 + glyphBytes);
  if (!(mode & 0x06)) return true;
  // Per glyph: 16-bit code points up to 0xFFFF; 0xFFFE starts the glyph's
  // multi-character sequences, which do not name single code points.
  size_t at = 4 + glyphBytes;
  for (int glyph = 0; glyph < font->glyphCount && at + 1 < bytes.size(); ++glyph) {
    bool inSequence = false;
    while (at + 1 < bytes.size()) {
      uint32_t value = bytes[at] | (uint32_t)bytes[at + 1] << 8;
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequence = true;
      else if (!inSequence) mapCode(font, value, glyph);
    }
  }
  return true;
}

bool parsePsf2(const std::vector<uint8_t>& bytes, Font* font, std::string* error) {
  if (bytes.size() < 32) {
    *error = "header cut short";
    return false;
  }
  uint32_t headerSize = read32(&bytes[8]), flags = read32(&bytes[12]), count = read32(&bytes[16]);
  uint32_t glyphSize = read32(&bytes[20]), height = read32(&bytes[24]), width = read32(&bytes[28]);
  if (width != 8 || height != 16 || glyphSize != 16) {
    *error = "glyphs are not 8 x 16";
    return false;
  }
  if (count == 0 || count > 65536 || headerSize > bytes.size() || bytes.size() - headerSize < (size_t)count * 16) {
    *error = "glyph data cut short";
    return false;
  }
  font->glyphCount = (int)count;
  font->glyphs.assign(bytes.begin() + headerSize, bytes.begin() + headerSize + (size_t)count * 16);
  if (!(flags & 1)) return true;
  // Per glyph: UTF-8 code points up to 0xFF; 0xFE starts the sequences.
  const uint8_t* p = bytes.data() + headerSize + (size_t)count * 16;
  const uint8_t* end = bytes.data() + bytes.size();
  for (int glyph = 0; glyph < font->glyphCount && p < end; ++glyph) {
    bool inSequence = false;
    while (p < end) {
      if (*p == 0xFF) {
        ++p;
        break;
      }
      if (*p == 0xFE) {
        inSequence = true;
        ++p;
        continue;
      }
      uint32_t codePoint;
      int length = decodeUtf8(p, end, &codePoint);
      if (length == 0) {
        ++p;
        continue;
      }
      p += length;
      if (!inSequence) mapCode(font, codePoint, glyph);
    }
  }
  return true;
}

bool hasUnicodeTable(const std::vector<uint8_t>& bytes) {
  if (bytes[0] == 0x36) return (bytes[2] & 0x06) != 0;
  return (read32(&bytes[12]) & 1) != 0;
}

bool writeInclude(const char* path, const Font& font, const char* source) {
  std::string temporary = std::string(path) + ".tmp";
  FILE* out = fopen(temporary.c_str(), "w");
  if (!out) return false;
  fprintf(out, "// Generated by psf2inc from %s: 256 glyphs of 8 x 16, by Latin-1 code.\n{\n", source);
  for (int code = 0; code < 256; ++code) {
    int glyph = font.glyphOfCode[code];
    fprintf(out, "  {");
    for (int row = 0; row < 16; ++row)
      fprintf(out, "%s0x%02X", row ? "," : "", glyph < 0 ? 0 : font.glyphs[(size_t)glyph * 16 + row]);
    fprintf(out, "},  // 0x%02X\n", code);
  }
  fprintf(out, "}\n");
  bool ok = fflush(out) == 0 && !ferror(out);
  ok = fclose(out) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path) != 0) {
    remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: psf2inc FONT.psf.gz OUT.inc\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!readCompressed(argv[1], &bytes) || bytes.size() < 4) {
    fprintf(stderr, "psf2inc: cannot read %s\n", argv[1]);
    return 1;
  }
  Font font;
  for (int& glyph : font.glyphOfCode) glyph = -1;
  std::string error = "not a PSF1 or PSF2 font";
  bool parsed = false;
  if (bytes[0] == 0x36 && bytes[1] == 0x04) parsed = parsePsf1(bytes, &font, &error);
  else if (bytes.size() >= 4 && read32(&bytes[0]) == 0x864AB572) parsed = parsePsf2(bytes, &font, &error);
  if (!parsed) {
    fprintf(stderr, "psf2inc: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!hasUnicodeTable(bytes))
    for (int code = 0x20; code <= 0x7E && code < font.glyphCount; ++code) font.glyphOfCode[code] = code;
  if (!writeInclude(argv[2], font, argv[1])) {
    fprintf(stderr, "psf2inc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
