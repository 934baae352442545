// The window's message queue: one FIFO filled by posts and, in the SDL
// backend, by window input. Peeking pumps the window's events first and
// presents the client image if anything was drawn since the last present, so
// code that only peeks (modal loops) stays visible.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/platform_internal.h"

namespace {

std::mutex queueLock;
std::condition_variable queueFilled;
std::deque<PlatformMessage> messageQueue;

void pumpAndPresent() {
  if (headlessMode) return;
  sdlPumpEvents();
  if (clientImage.dirty) platformPresent();
}

}  // namespace

void platformPostMessage(const PlatformMessage& message) {
  {
    std::lock_guard<std::mutex> hold(queueLock);
    messageQueue.push_back(message);
  }
  queueFilled.notify_one();
}

void queueInputMessage(const PlatformMessage& message) {
  {
    std::lock_guard<std::mutex> hold(queueLock);
    PlatformMessage* last = messageQueue.empty() ? nullptr : &messageQueue.back();
    if (message.kind == messageMouseMove && last && last->kind == messageMouseMove) {
      *last = message;
    } else if (message.kind == messageMouseWheel && last && last->kind == messageMouseWheel &&
               last->second == message.second) {
      last->first = (uint32_t)((int32_t)last->first + (int32_t)message.first);  // a spun wheel: one message
    } else {
      messageQueue.push_back(message);
    }
  }
  queueFilled.notify_one();
}

void queueInputMessageUnlessWaiting(const PlatformMessage& message) {
  {
    std::lock_guard<std::mutex> hold(queueLock);
    for (const PlatformMessage& queued : messageQueue)
      if (queued.kind == message.kind) return;
    messageQueue.push_back(message);
  }
  queueFilled.notify_one();
}

bool takeQueuedMessage(PlatformMessage* message) {
  std::lock_guard<std::mutex> hold(queueLock);
  if (messageQueue.empty()) return false;
  *message = messageQueue.front();
  messageQueue.pop_front();
  return true;
}

void clearMessageQueue() {
  std::lock_guard<std::mutex> hold(queueLock);
  messageQueue.clear();
}

bool platformPeekMessage(PlatformMessage* message) {
  pumpAndPresent();
  return takeQueuedMessage(message);
}

bool platformMessagePending() {
  pumpAndPresent();
  std::lock_guard<std::mutex> hold(queueLock);
  return !messageQueue.empty();
}

// Headless, only another thread's post can end the wait; the SDL backend
// waits for window events in short slices so posts are seen too.
void platformWaitMessage(PlatformMessage* message) {
  for (;;) {
    pumpAndPresent();
    if (takeQueuedMessage(message)) return;
    if (headlessMode) {
      std::unique_lock<std::mutex> hold(queueLock);
      queueFilled.wait(hold, [] { return !messageQueue.empty(); });
    } else {
      sdlWaitEvents(10);
    }
  }
}

void platformPostQuit(int exitCode) { platformPostMessage({messageQuit, (uint32_t)exitCode, 0}); }

void platformInvalidate() {
  {
    std::lock_guard<std::mutex> hold(queueLock);
    for (const PlatformMessage& queued : messageQueue)
      if (queued.kind == messagePaint) return;
    messageQueue.push_back({messagePaint, 0, 0});
  }
  queueFilled.notify_one();
}
