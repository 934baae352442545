// The chooser's logic without any drawing: filter patterns, the order of a
// listing, and lexical path handling (the chooser works on absolute paths
// and resolves "." and ".." by name, as a file dialog's typed path does).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/file_chooser.h"

namespace {

// Glob match of one pattern [p, pEnd) against name, case-insensitively.
bool globMatches(const char* p, const char* pEnd, const char* name) {
  // Only the latest star is remembered: where the pattern resumes after it and where the name text
  // it covers currently ends. With "*.obj" against "a.b.obj", the first dot matches but "b" fails
  // against "o", so the star grows until the last ".obj" fits.
  const char* starP = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (p < pEnd && *p == '*') {
      starP = ++p;
      starName = name;
    } else if (p < pEnd && (*p == '?' || tolower((unsigned char)*p) == tolower((unsigned char)*name))) {
      ++p;
      ++name;
    } else if (starP) {
      p = starP;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (p < pEnd && *p == '*') ++p;
  // The name is used up here, so any pattern left over beyond trailing stars means no match.
  return p == pEnd;
}

int compareNames(const std::string& a, const std::string& b) {
  int folded = strcasecmp(a.c_str(), b.c_str());
  // Names that differ only in case are ordered by their bytes, so only identical names compare as
  // equal.
  return folded != 0 ? folded : strcmp(a.c_str(), b.c_str());
}

int groupOf(const ChooserEntry& entry) { return entry.name == ".." ? 0 : entry.directory ? 1 : 2; }

bool isDirectory(const std::string& path) {
  struct stat info;
  // A failed stat counts as not a directory, so a dangling link is listed as a file.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string workingDirectory() {
  char buffer[4096];
  if (!getcwd(buffer, sizeof buffer) || buffer[0] != '/') return "/";
  return buffer;
}

}  // namespace

// The pattern is a list separated by semicolons, and one matching piece is enough; a null or empty
// pattern accepts every name.
bool chooserPatternMatches(const char* pattern, const char* name) {
  if (!pattern || !*pattern) return true;
  const char* start = pattern;
  for (;;) {
    const char* end = strchr(start, ';');
    if (!end) end = start + strlen(start);
    while (start < end && *start == ' ') ++start;
    size_t length = (size_t)(end - start);
    // Taken before the glob match, which would demand a dot and so reject a name such as "README"
    // for "*.*".
    if ((length == 3 && memcmp(start, "*.*", 3) == 0) || (length == 1 && *start == '*')) return true;
    if (length > 0 && globMatches(start, end, name)) return true;
    if (!*end) return false;
    start = end + 1;
  }
}

void chooserSortEntries(std::vector<ChooserEntry>* entries) {
  std::sort(entries->begin(), entries->end(), [](const ChooserEntry& a, const ChooserEntry& b) {
    int ga = groupOf(a), gb = groupOf(b);
    if (ga != gb) return ga < gb;
    return compareNames(a.name, b.name) < 0;
  });
}

bool chooserReadDirectory(const std::string& directory, const char* pattern, std::vector<ChooserEntry>* entries) {
  entries->clear();
  // Added before the directory is opened, so an unreadable one still offers the way up.
  if (directory != "/") entries->push_back({"..", true});
  DIR* listing = opendir(directory.c_str());
  if (!listing) return false;
  while (struct dirent* item = readdir(listing)) {
    const char* name = item->d_name;
    // Skips hidden names along with "." and "..", which would otherwise be listed twice.
    if (name[0] == '.') continue;
    // Follow symbolic links: a link to a directory lists as a directory.
    bool folder = isDirectory(chooserJoinPath(directory, name));
    // Folders bypass the pattern so that they stay reachable under every filter.
    if (folder || chooserPatternMatches(pattern, name)) entries->push_back({name, folder});
  }
  closedir(listing);
  chooserSortEntries(entries);
  return true;
}

std::string chooserJoinPath(const std::string& directory, const std::string& name) {
  // An absolute name replaces the directory: "/a/b" with "../c" gives "/a/c", but with "/c" gives
  // "/c".
  std::string whole = !name.empty() && name[0] == '/' ? name : directory + "/" + name;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= whole.size()) {
    size_t slash = whole.find('/', at);
    if (slash == std::string::npos) slash = whole.size();
    std::string part = whole.substr(at, slash - at);
    if (part == "..") {
      // At the root there is nothing to remove, so ".." stays there.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += "/" + part;
  return joined.empty() ? "/" : joined;
}

std::string chooserParentDirectory(const std::string& directory) { return chooserJoinPath(directory, ".."); }

std::string chooserBaseName(const std::string& path) {
  // Joining first drops trailing slashes, so "/a/b/" gives "b"; the root gives an empty name.
  std::string clean = chooserJoinPath("/", path);
  return clean == "/" ? "" : clean.substr(clean.rfind('/') + 1);
}

std::string chooserPatternExtension(const char* pattern) {
  if (!pattern || std::strncmp(pattern, "*.", 2) != 0) return "";
  const std::string extension = pattern + 1;
  // The search starts after the leading dot: "*.obj" gives ".obj", while "*.*" and "*.a;*.b" give
  // nothing.
  if (extension.size() < 2 || extension.find_first_of("*?;. ", 1) != std::string::npos) return "";
  return extension;
}

// Strictly less leaves room for the terminating zero; testing capacity first keeps a negative
// value from turning into a huge size_t.
bool chooserPathFits(const std::string& path, int capacity) { return capacity > 0 && path.size() < (size_t)capacity; }

void chooserStartPoint(const char* remembered, std::string* directory, std::string* name) {
  std::string cwd = workingDirectory();
  *directory = cwd;
  name->clear();
  if (!remembered || !*remembered) return;
  std::string path = chooserJoinPath(cwd, remembered);
  if (isDirectory(path)) {
    *directory = path;
    return;
  }
  std::string parent = chooserParentDirectory(path);
  // When the parent is gone too, the working directory and an empty name stand.
  if (!isDirectory(parent)) return;
  *directory = parent;
  *name = chooserBaseName(path);
}
