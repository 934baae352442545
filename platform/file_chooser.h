// The open-file chooser's pieces, apart so they can be tested on their own:
// the pure logic (patterns, listing order, paths, the length check) and the
// interactive chooser that the SDL backend runs in the window.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct ChooserEntry {
  std::string name;  // ".." for the parent
  bool directory;
};

// True when `name` matches `pattern`: globs with '*' and '?', compared
// without regard to ASCII case, several separated by ';'. "*.*" (and an
// empty pattern) matches every name, with or without a dot.
bool chooserPatternMatches(const char* pattern, const char* name);
// Listing order: ".." first, then the directories, then the files, each
// group by name without regard to case (ties by byte order).
void chooserSortEntries(std::vector<ChooserEntry>* entries);
// Lists `directory` in listing order: every directory (".." unless it is the
// root) and the files matching `pattern`. Names starting with '.' are left
// out. False when the directory cannot be read; *entries then holds "..".
bool chooserReadDirectory(const std::string& directory, const char* pattern, std::vector<ChooserEntry>* entries);
// `name` taken relative to the absolute `directory` (an absolute name stands
// alone), with "." and ".." resolved and repeated slashes dropped.
std::string chooserJoinPath(const std::string& directory, const std::string& name);
std::string chooserParentDirectory(const std::string& directory);
// The last component of a path ("" for the root).
std::string chooserBaseName(const std::string& path);
// A path fits a buffer of `capacity` characters when it leaves room for the
// terminating zero.
bool chooserPathFits(const std::string& path, int capacity);
// The extension a pattern of the single form "*.ext" gives (".ext"); "" for
// any other pattern.
std::string chooserPatternExtension(const char* pattern);
// Where the chooser opens for a remembered path: the path itself when it is
// a directory, else its directory with `name` its last component; the
// working directory when the path is empty or its directory does not exist.
void chooserStartPoint(const char* remembered, std::string* directory, std::string* name);

// The chooser drawn into the client area with its own modal loop over
// platformPeekMessage (see choose_file.cpp). Runs on either backend; with
// the headless backend it cancels as soon as the queue runs dry.
// `saving` turns on the save mode (a name of a file that need not exist,
// the filter's extension added, overwriting confirmed).
bool chooseFileInteractive(char* path, int capacity, const FileFilter* filters, bool saving = false);
