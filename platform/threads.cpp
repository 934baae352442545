// Threads over pthreads. A handle is the address of a small start record
// that holds the thread id; joining frees it. A thread asked to run on a
// given processor pins itself before it calls its entry; when pinning is not
// possible (no such processor, or the process may not use it) the thread
// simply runs unpinned. No priority is raised: real-time scheduling needs
// privileges and would starve the window's thread on small machines.
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <new>

#include "platform/platform.h"

namespace {

struct ThreadStart {
  pthread_t thread;
  void (*entry)(void*);
  void* argument;
  int cpu;
};

void pinCurrentThread(int cpu) {
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpu < 0 || cpu >= online || cpu >= CPU_SETSIZE) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);  // failure: stay unpinned
}

void* threadMain(void* argument) {
  ThreadStart* start = (ThreadStart*)argument;
  pinCurrentThread(start->cpu);
  start->entry(start->argument);
  return nullptr;
}

}  // namespace

uintptr_t platformStartThread(void (*entry)(void*), void* argument, int cpu) {
  ThreadStart* start = new (std::nothrow) ThreadStart{pthread_t(), entry, argument, cpu};
  if (start == nullptr) return 0;  // the caller runs the work itself
  if (pthread_create(&start->thread, nullptr, threadMain, start) != 0) {
    delete start;
    return 0;
  }
  return (uintptr_t)start;
}

void platformJoinThread(uintptr_t handle) {
  if (!handle) return;
  ThreadStart* start = (ThreadStart*)handle;
  pthread_join(start->thread, nullptr);
  delete start;
}

// The processors this process may run on (a container or taskset may allow
// fewer than the machine has online).
int platformProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (int)online : 1;
}
