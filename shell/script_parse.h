// The pure parsing of one script line: the line's words (after its comment
// and line end are cut off), key names, numbers and client points. Nothing
// here touches the shell's state, so it can be exercised on any text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The words of one line of the script: '#' starts a comment, a trailing
// line feed and carriage returns are dropped, words are separated by spaces
// and tabs, and a word in double quotes may hold both. A line with an
// unterminated quote gives the single word "\x01". An empty result is a
// blank line.
std::vector<std::string> scriptLineWords(std::string line);

// Splits a line that has no comment or line end left into words (the quote
// rule above).
std::vector<std::string> splitScriptWords(const std::string& line);

// A whole word as an integer: decimal, 0x hexadecimal or 0 octal, with an
// optional sign. False when the word is empty or anything follows the number.
bool parseScriptInteger(const std::string& text, long* value);

// A key name: A..Z (a..z taken as upper case), 0..9, F1..F12, Space, Tab,
// Escape, Up, KPAdd, KPSubtract, Home, ? (the / key with Shift) or a code
// 0x01 .. 0xFF, optionally after
// Ctrl+ and Shift+ (any number, in any order). Gives the virtual-key code
// with the modifier bits keyModCtrl and keyModShift.
bool parseScriptKey(std::string name, uint32_t* code);

// The words of a point command ("press X Y"): exactly three, with X and Y
// in -32768 .. 32767, packed as a message's point.
bool parseScriptPoint(const std::vector<std::string>& words, uint32_t* point);

// The words of "wheel X Y N": the point as parseScriptPoint takes it and N
// notches, 1 .. 1000 away from the user or -1 .. -1000 towards the user.
constexpr long maxScriptNotches = 1000;
bool parseScriptWheel(const std::vector<std::string>& words, uint32_t* point, int32_t* notches);
