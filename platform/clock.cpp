// Sleeping and the monotonic clock.
#include <errno.h>
#include <time.h>

#include "platform/platform.h"

void platformSleep(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec left = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
  // A signal leaves the unslept time in `left`, so the retry waits only for the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// The clock's zero point is unspecified, so only differences between readings mean anything.
double platformSeconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
