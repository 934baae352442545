// A bounded cursor over the text of a mesh file, for the line-oriented
// readers (ASCII STL, ASCII PLY, OFF): words and numbers are taken from the
// bytes between `at` and `end` only, and line numbers are kept for reasons.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

struct MeshText {
  const char* at;
  const char* end;
  int64_t line = 1;

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

  // Skips spaces and tabs on this line.
  void skipSpaces() {
    while (at < end && isSpace(*at)) ++at;
  }
  bool atLineEnd() {
    skipSpaces();
    return at >= end || *at == '\n' || *at == '#';
  }
  // Past the end of this line (a '#' comment included).
  void nextLine() {
    while (at < end && *at != '\n') ++at;
    if (at < end) {
      ++at;
      ++line;
    }
  }
  // Skips spaces, line ends and, when `comments`, '#' comments.
  void skipBlank(bool comments) {
    while (at < end) {
      if (isSpace(*at)) {
        ++at;
      } else if (*at == '\n') {
        ++at;
        ++line;
      } else if (comments && *at == '#') {
        nextLine();
      } else {
        break;
      }
    }
  }
  // The next word on this line ("" at its end).
  std::string word() {
    skipSpaces();
    const char* start = at;
    while (at < end && !isSpace(*at) && *at != '\n') ++at;
    return std::string(start, (size_t)(at - start));
  }
  // A number on this line (after spaces). "+" is allowed before it; a word
  // that is not wholly a number fails and leaves the cursor where it was.
  bool number(double* value) {
    skipSpaces();
    const char* start = at;
    if (start < end && *start == '+') ++start;
    auto [past, error] = std::from_chars(start, end, *value);
    // Beyond the double range: kept as an infinity for the finiteness check.
    if (error == std::errc::result_out_of_range) *value = HUGE_VAL;
    else if (error != std::errc()) return false;
    if (past < end && !isSpace(*past) && *past != '\n' && *past != '#') return false;
    at = past;
    return true;
  }
  bool integer(int64_t* value) {
    skipSpaces();
    const char* start = at;
    if (start < end && *start == '+') ++start;
    auto [past, error] = std::from_chars(start, end, *value);
    if (error != std::errc() || (past < end && !isSpace(*past) && *past != '\n' && *past != '#')) return false;
    at = past;
    return true;
  }
};

// Reason texts name the line: "line 12: ...".
inline std::string lineReason(int64_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }
