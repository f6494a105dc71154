#include "platform/desktop/SdlEventSource.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

namespace desktop {

namespace {

// Without input, only a quit signal comes to SDL's queue; it is seen this soon.
constexpr dispatch::Duration kQueueLookInterval = dispatch::seconds(0.1);

bool hasOwnEventWait(const char* driver) {
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

SdlEventSource::SdlEventSource(Handler handler)
    : handler_(std::move(handler)), wakeEventType_(SDL_RegisterEvents(1)) {
  assert(wakeEventType_ != static_cast<Uint32>(-1) && "SDL has no user event left for waking");
  if (!hasOwnEventWait(SDL_GetCurrentVideoDriver()))
    condition_ = std::make_unique<dispatch::ConditionEventSource>();
}

int SdlEventSource::timeoutMilliseconds(const dispatch::TimePoint* deadline) {
  if (!deadline)
    return -1;
  const dispatch::Duration left = *deadline - dispatch::Clock::current().now();
  if (left <= dispatch::Duration::zero())
    return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

void SdlEventSource::wait(const dispatch::TimePoint* deadline) {
  if (condition_) {
    dispatch::TimePoint until = dispatch::Clock::current().now() + kQueueLookInterval;
    if (deadline)
      until = std::min(until, *deadline);
    condition_->wait(&until);
    dispatchQueuedEvents();
    return;
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeoutMilliseconds(deadline)) == 0)
    return;
  dispatchEvent(event);
  dispatchQueuedEvents();
}

void SdlEventSource::dispatchQueuedEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    dispatchEvent(event);
}

void SdlEventSource::wake() {
  if (condition_) {
    condition_->wake();
    return;
  }
  // The loop's own thread is not asleep here; it sees the work it added
  // before it waits again. A wake event would cost it a turn.
  if (dispatch::RunLoop::main().isCurrentThread())
    return;
  if (wakePending_.exchange(true))
    return;
  SDL_Event event{};
  event.type = wakeEventType_;
  if (SDL_PushEvent(&event) != 1)
    wakePending_ = false;
}

void SdlEventSource::dispatchEvent(const SDL_Event& event) {
  if (event.type == wakeEventType_) {
    wakePending_ = false;
    return;
  }
  handler_(event);
}

}  // namespace desktop
