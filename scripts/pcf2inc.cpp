// Build-time converter: reads a gzip-compressed PCF bitmap font of fixed
// cells at most 8 pixels wide (the X11 misc-fixed 4x6 font) and writes the
// key-hint font: its cell size and the printable ASCII glyphs 0x20..0x7E,
// each as one byte a cell row, the cell's left pixel in the highest bit.
// A glyph is placed in the cell by its metrics (left bearing, ascent against
// the font's ascent); codes the font has no glyph for get its default glyph,
// or an empty cell when it has none.
//
// The tables used: the table of contents, PCF_BDF_ACCELERATORS (or
// PCF_ACCELERATORS) for the font's ascent and descent, PCF_METRICS,
// PCF_BITMAPS and PCF_BDF_ENCODINGS. Each table states its own byte order,
// bit order, row padding and scan unit.
//
// Usage: pcf2inc FONT.pcf.gz OUT.inc
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t tableAccelerators = 1u << 1, tableMetrics = 1u << 2, tableBitmaps = 1u << 3,
                   tableEncodings = 1u << 5, tableBdfAccelerators = 1u << 8;
constexpr uint32_t formatCompressedMetrics = 0x100;
constexpr int firstCode = 0x20, lastCode = 0x7E;

struct Metrics {
  int leftBearing, rightBearing, width, ascent, descent;
};

// One table's bytes from its format word on, read in its byte order.
struct Table {
  const uint8_t* data = nullptr;
  size_t size = 0;
  uint32_t format = 0;
  bool fits(size_t at, size_t bytes) const { return at <= size && bytes <= size - at; }
  uint32_t word(size_t at) const {
    const uint8_t* p = data + at;
    return format & 4 ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]
                      : p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
  }
  int half(size_t at) const {
    const uint8_t* p = data + at;
    return (int16_t)(format & 4 ? p[0] << 8 | p[1] : p[0] | p[1] << 8);
  }
};

struct Font {
  int ascent = 0, descent = 0, cellWidth = 0;
  int glyphOfCode[lastCode + 1];  // glyph index, -1 = none
  std::vector<Metrics> metrics;
  Table bitmaps;
  std::vector<uint32_t> bitmapOffsets;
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

uint32_t littleWord(const uint8_t* p) {
  return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The table of the given type from the table of contents, its format word
// checked against the one the contents give. Sets `error` (naming the
// table) when the contents point outside the file; a missing table leaves
// it alone.
bool findTable(const std::vector<uint8_t>& bytes, uint32_t type, const char* name, Table* table,
               std::string* error) {
  const uint32_t count = littleWord(&bytes[4]);
  if (count > (bytes.size() - 8) / 16) {
    *error = "table of contents cut short";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = &bytes[8 + 16 * i];
    if (littleWord(entry) != type) continue;
    // The last table's stated size may reach past the end of the file (the
    // misc-fixed fonts' does): a table is read only as far as it goes, and
    // every read below is checked against that.
    const uint32_t format = littleWord(entry + 4), offset = littleWord(entry + 12);
    if (offset > bytes.size() - 4 || littleWord(&bytes[offset]) != format) {
      *error = std::string(name) + " table cut short";
      return false;
    }
    const size_t size = std::min<size_t>(littleWord(entry + 8), bytes.size() - offset);
    *table = Table{&bytes[offset], size, format};
    return true;
  }
  return false;
}

bool readAccelerators(const Table& t, Font* font, std::string* error) {
  // Format word, eight flag bytes, then the font's ascent and descent.
  if (!t.fits(12, 8)) {
    *error = "accelerator table cut short";
    return false;
  }
  font->ascent = (int32_t)t.word(12);
  font->descent = (int32_t)t.word(16);
  return true;
}

bool readMetrics(const Table& t, Font* font, std::string* error) {
  const bool compressed = (t.format & 0xFFFFFF00) == formatCompressedMetrics;
  const size_t count = compressed ? (size_t)(uint16_t)t.half(4) : t.fits(4, 4) ? t.word(4) : 0;
  const size_t first = compressed ? 6 : 8, each = compressed ? 5 : 12;
  if (count == 0 || !t.fits(first, count * each)) {
    *error = "metrics table cut short";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t at = first + i * each;
    int v[5];
    for (int k = 0; k < 5; ++k) v[k] = compressed ? t.data[at + k] - 0x80 : t.half(at + 2 * k);
    font->metrics.push_back({v[0], v[1], v[2], v[3], v[4]});
  }
  return true;
}

bool readBitmaps(const Table& t, Font* font, std::string* error) {
  const size_t count = t.fits(4, 4) ? t.word(4) : 0;
  if (count != font->metrics.size() || !t.fits(8, count * 4 + 16)) {
    *error = "bitmap table does not match the metrics";
    return false;
  }
  const uint32_t dataSize = t.word(8 + count * 4 + 4 * (t.format & 3));
  if (!t.fits(8 + count * 4 + 16, dataSize)) {
    *error = "bitmap data cut short";
    return false;
  }
  for (size_t i = 0; i < count; ++i) font->bitmapOffsets.push_back(t.word(8 + 4 * i));
  font->bitmaps = Table{t.data + 8 + count * 4 + 16, dataSize, t.format};
  return true;
}

bool readEncodings(const Table& t, Font* font, std::string* error) {
  if (!t.fits(4, 10)) {
    *error = "encoding table cut short";
    return false;
  }
  const int min2 = t.half(4), max2 = t.half(6), min1 = t.half(8), max1 = t.half(10), defaultCode = t.half(12);
  const int columns = max2 - min2 + 1, rows = max1 - min1 + 1;
  if (columns <= 0 || rows <= 0 || !t.fits(14, (size_t)columns * rows * 2)) {
    *error = "encoding table cut short";
    return false;
  }
  // The glyph of a two-byte code (byte1 << 8 | byte2), or -1.
  auto glyphOf = [&](int code) {
    const int byte1 = code >> 8 & 0xFF, byte2 = code & 0xFF;
    if (byte1 < min1 || byte1 > max1 || byte2 < min2 || byte2 > max2) return -1;
    const int glyph = (uint16_t)t.half(14 + 2 * ((byte1 - min1) * columns + byte2 - min2));
    return glyph == 0xFFFF || glyph >= (int)font->metrics.size() ? -1 : glyph;
  };
  const int fallback = glyphOf(defaultCode);
  for (int code = firstCode; code <= lastCode; ++code) {
    const int glyph = glyphOf(code);
    font->glyphOfCode[code] = glyph >= 0 ? glyph : fallback;
  }
  return true;
}

// The cell width every ASCII glyph advances by; 0 when they differ or are
// wider than a byte.
int commonWidth(const Font& font) {
  int width = 0;
  for (int code = firstCode; code <= lastCode; ++code) {
    const int glyph = font.glyphOfCode[code];
    if (glyph < 0) continue;
    if (width && font.metrics[glyph].width != width) return 0;
    width = font.metrics[glyph].width;
  }
  return width >= 1 && width <= 8 ? width : 0;
}

// Whether pixel (column, row) of a glyph's stored bitmap is set, for the
// table's bit order, byte order, scan unit and row padding.
bool glyphPixel(const Font& font, int glyph, int column, int row) {
  const Table& t = font.bitmaps;
  const Metrics& m = font.metrics[glyph];
  const int pad = 1 << (t.format & 3), unit = 1 << (t.format >> 4 & 3);
  const int rowBytes = (m.rightBearing - m.leftBearing + 8 * pad - 1) / (8 * pad) * pad;
  size_t at = font.bitmapOffsets[glyph] + (size_t)row * rowBytes + column / 8;
  // Within a scan unit the bytes run in the byte order, pixels in the bit
  // order; where the two differ the unit's bytes stand reversed.
  if (unit > 1 && ((t.format & 4) != 0) != ((t.format & 8) != 0)) at = at / unit * unit + (unit - 1 - at % unit);
  if (at >= t.size) return false;
  const int bit = column % 8;
  return t.data[at] & (t.format & 8 ? 0x80 >> bit : 1 << bit);
}

// The cell rows of a glyph, the cell's left pixel in bit 7.
void cellRows(const Font& font, int glyph, uint8_t* rows) {
  const int height = font.ascent + font.descent;
  for (int r = 0; r < height; ++r) rows[r] = 0;
  if (glyph < 0) return;
  const Metrics& m = font.metrics[glyph];
  for (int row = 0; row < m.ascent + m.descent; ++row) {
    const int cellRow = font.ascent - m.ascent + row;
    if (cellRow < 0 || cellRow >= height) continue;
    for (int column = 0; column < m.rightBearing - m.leftBearing; ++column) {
      const int cellColumn = m.leftBearing + column;
      if (cellColumn >= 0 && cellColumn < font.cellWidth && glyphPixel(font, glyph, column, row))
        rows[cellRow] |= (uint8_t)(0x80 >> cellColumn);
    }
  }
}

bool parseFont(const std::vector<uint8_t>& bytes, Font* font, std::string* error) {
  if (bytes.size() < 8 || littleWord(&bytes[0]) != 0x70636601) {
    *error = "not a PCF font";
    return false;
  }
  Table accelerators, metrics, bitmaps, encodings;
  const bool found =
      (findTable(bytes, tableBdfAccelerators, "accelerator", &accelerators, error) ||
       (error->empty() && findTable(bytes, tableAccelerators, "accelerator", &accelerators, error))) &&
      findTable(bytes, tableMetrics, "metrics", &metrics, error) &&
      findTable(bytes, tableBitmaps, "bitmap", &bitmaps, error) &&
      findTable(bytes, tableEncodings, "encoding", &encodings, error);
  if (!found) {
    if (error->empty()) *error = "lacks one of the accelerator, metrics, bitmap and encoding tables";
    return false;
  }
  if (!readAccelerators(accelerators, font, error) || !readMetrics(metrics, font, error) ||
      !readBitmaps(bitmaps, font, error) || !readEncodings(encodings, font, error))
    return false;
  const int height = font->ascent + font->descent;
  font->cellWidth = commonWidth(*font);
  if (height < 1 || height > 32 || font->cellWidth == 0) {
    *error = "not a fixed font of cells at most 8 x 32";
    return false;
  }
  return true;
}

bool writeInclude(const char* path, const Font& font, const char* source) {
  std::string temporary = std::string(path) + ".tmp";
  FILE* out = fopen(temporary.c_str(), "w");
  if (!out) return false;
  const int height = font.ascent + font.descent;
  fprintf(out, "// Generated by pcf2inc from %s: ASCII 0x20..0x7E in %d x %d cells,\n", source, font.cellWidth,
          height);
  fprintf(out, "// one byte a row from the top, the left pixel in the highest bit.\n");
  fprintf(out, "constexpr int smallFontCellWidth = %d, smallFontCellHeight = %d, smallFontAscent = %d;\n",
          font.cellWidth, height, font.ascent);
  fprintf(out, "constexpr char smallFontFirstCode = 0x%02X, smallFontLastCode = 0x%02X;\n", firstCode, lastCode);
  fprintf(out, "constexpr uint8_t smallFontRows[%d][%d] = {\n", lastCode - firstCode + 1, height);
  for (int code = firstCode; code <= lastCode; ++code) {
    uint8_t rows[32];
    cellRows(font, font.glyphOfCode[code], rows);
    fprintf(out, "    {");
    for (int r = 0; r < height; ++r) fprintf(out, "%s0x%02X", r ? ", " : "", rows[r]);
    fprintf(out, "},  // 0x%02X '%c'\n", code, code);
  }
  fprintf(out, "};\n");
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
    fprintf(stderr, "usage: pcf2inc FONT.pcf.gz OUT.inc\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!readCompressed(argv[1], &bytes)) {
    fprintf(stderr, "pcf2inc: cannot read %s\n", argv[1]);
    return 1;
  }
  Font font;
  std::string error;
  if (!parseFont(bytes, &font, &error)) {
    fprintf(stderr, "pcf2inc: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!writeInclude(argv[2], font, argv[1])) {
    fprintf(stderr, "pcf2inc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
