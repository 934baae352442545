// Whole-window pictures for the documentation tools: a PNG read into
// 0x00RRGGBB pixels, and the window's regions worked out from its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// Reads an 8-bit PNG of any colour type. On failure returns false and puts
// "PATH: reason" into *error.
bool readPngImage(const char* path, PngImage* image, std::string* error);

struct ClientRect {
  int x, y, width, height;
};

// Where the program puts each part of its client area, for a client area of
// the given size (the desktop plus the 30-pixel band above the viewport).
struct WindowLayout {
  ClientRect viewport;
  ClientRect modeName;      // the 36 characters of the render mode's name
  ClientRect progressLine;
  ClientRect panel;
  ClientRect scrollIndicator;
  ClientRect statistics;
  ClientRect placementEditor;  // its top may lie above the window
};

// False when the size is not that of a window the program can open.
bool windowLayoutFor(int clientWidth, int clientHeight, WindowLayout* layout);
