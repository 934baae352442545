// Writes a whole file atomically: the bytes go to a new temporary file in the
// target's directory, are flushed to disk, and the temporary is renamed over
// the target. Until the rename the old file is untouched; on any failure the
// temporary is removed.
#include <errno.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

std::atomic<unsigned> temporaryCounter{0};

bool writeFully(int fd, const uint8_t* from, size_t count) {
  while (count > 0) {
    ssize_t put = write(fd, from, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    from += put;
    count -= (size_t)put;
  }
  return true;
}

// Creates a fresh temporary beside `path`; returns its descriptor and name.
int createTemporary(const std::string& path, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++);
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes the directory entry of the rename; failure only costs durability.
void syncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool writeWholeFile(const char* path, const void* data, size_t size, std::string* reason) {
  auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (!path || !*path) return refuse("no file name");
  std::string target = path;
  struct stat info;
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return refuse("is a folder");
  std::string temporary;
  int fd = createTemporary(target, &temporary);
  if (fd < 0) return refuse(strerror(errno));
  bool written = writeFully(fd, (const uint8_t*)data, size) && fsync(fd) == 0;
  int error = written ? 0 : errno;
  if (close(fd) != 0) {
    if (written) error = errno;
    written = false;
  }
  if (written && rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    return refuse(strerror(error));
  }
  syncDirectoryOf(target);
  return true;
}
