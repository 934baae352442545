// Reads a whole regular file into page memory. The size is taken once, at
// open; the file must then deliver exactly that many bytes, so a file that
// shrinks or grows while it is read is refused rather than read half-changed.
// The buffer carries 16 zero bytes past the end for vector loads.
#include <errno.h>
#include <string.h>
#include <stdint.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace {

// Reads up to `count` bytes, retrying interrupted and short reads. Returns
// the number read (less than count only at end of file), or -1 on error.
ssize_t readFully(int fd, uint8_t* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = read(fd, into + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += (size_t)got;
  }
  return (ssize_t)done;
}

}  // namespace

FileReadResult readWholeFileResult(const char* path, uint8_t** data, size_t* size, std::string* reason) {
  *data = nullptr;
  *size = 0;
  auto refuse = [&](int fd, const char* why) {
    if (reason) *reason = why;
    if (fd >= 0) close(fd);
    return fileUnreadable;
  };
  // Non-blocking so that opening a FIFO cannot hang; regular files ignore it.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(-1, strerror(errno));
  struct stat info;
  if (fstat(fd, &info) != 0) return refuse(fd, strerror(errno));
  if (S_ISDIR(info.st_mode)) return refuse(fd, "is a folder");
  if (!S_ISREG(info.st_mode)) return refuse(fd, "not a regular file");
  if (info.st_size < 0 || (uint64_t)info.st_size > SIZE_MAX - 4096) return refuse(fd, "too large");
  size_t expected = (size_t)info.st_size;
  uint8_t* buffer = (uint8_t*)pageAlloc(expected + 16);
  if (!buffer) {
    close(fd);
    if (reason) *reason = "Memory fail.";
    return fileOutOfMemory;
  }
  // One byte more than expected tells whether the file has grown.
  uint8_t extra;
  const ssize_t got = readFully(fd, buffer, expected);
  const int readError = got < 0 ? errno : 0;
  bool whole = got == (ssize_t)expected && readFully(fd, &extra, 1) == 0;
  close(fd);
  if (!whole) {
    pageFree(buffer, expected + 16);
    if (reason) *reason = readError ? strerror(readError) : "changed while it was read";
    return fileUnreadable;
  }
  *data = buffer;
  *size = expected;
  return fileRead;
}

bool readWholeFile(const char* path, uint8_t** data, size_t* size) {
  return readWholeFileResult(path, data, size) == fileRead;
}
