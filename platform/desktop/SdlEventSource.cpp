#include "platform/desktop/SdlEventSource.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace desktop {

namespace {

// Without input, only a quit signal comes to SDL's queue; it is seen this soon.
constexpr dispatch::Duration kQueueLookInterval = dispatch::seconds(0.1);
// How soon a signal that came between two sleeps on the X11 connection is
// seen while the sleeps are short.
constexpr std::chrono::milliseconds kSignalLookInterval{250};

bool hasOwnEventWait(const char* driver) {
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

SdlEventSource::SdlEventSource(Handler handler, std::unique_ptr<X11Connection> connection)
    : handler_(std::move(handler)), wakeEventType_(SDL_RegisterEvents(1)) {
  assert(wakeEventType_ != static_cast<Uint32>(-1) && "SDL has no user event left for waking");
  if (!hasOwnEventWait(SDL_GetCurrentVideoDriver())) {
    condition_ = std::make_unique<dispatch::ConditionEventSource>();
    return;
  }
  // Without an eventfd, SDL's own wait serves as it does on other drivers.
  if (connection && (wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) >= 0)
    connection_ = std::move(connection);
}

SdlEventSource::~SdlEventSource() {
  if (wakeFd_ >= 0)
    close(wakeFd_);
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
  if (connection_) {
    waitOnConnection(deadline);
    return;
  }
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, timeoutMilliseconds(deadline)) == 0)
    return;
  dispatchEvent(event);
  dispatchQueuedEvents();
}

void SdlEventSource::waitOnConnection(const dispatch::TimePoint* deadline) {
  // SDL turns a SIGINT or SIGTERM that came while the loop was busy into a
  // quit event only when it pumps: it pumps before a sleep without end, and
  // a few times a second while frames keep the sleeps short.
  const auto now = std::chrono::steady_clock::now();
  if (!deadline || now - lastPump_ >= kSignalLookInterval) {
    lastPump_ = now;
    if (dispatchQueuedEvents() > 0)
      return;
  }
  // Flushing reads what the server sent, so it comes first. Events SDL or
  // Xlib took in already (as a present or a flush reads the server's
  // replies, and events with them) leave nothing to wake the sleep.
  connection_->flush();
  const bool queued =
      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
      connection_->hasQueuedEvents();
  if (queued || sleepOnConnection(deadline))
    dispatchQueuedEvents();
}

bool SdlEventSource::sleepOnConnection(const dispatch::TimePoint* deadline) {
  pollfd fds[] = {{connection_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  timespec timeout{};
  if (deadline) {
    const auto left =
        std::max(*deadline - dispatch::Clock::current().now(), dispatch::Duration::zero());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    timeout = {static_cast<time_t>(seconds.count()),
               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
  }
  const int ready = ppoll(fds, 2, deadline ? &timeout : nullptr, nullptr);
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(wakeFd_, &count, sizeof count);
    wakePending_ = false;
  }
  // A signal goes on to SDL, which turns SIGINT and SIGTERM into a quit event.
  return ready < 0 || (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
}

int SdlEventSource::dispatchQueuedEvents() {
  SDL_Event event;
  int count = 0;
  for (; SDL_PollEvent(&event); ++count)
    dispatchEvent(event);
  return count;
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
  if (connection_) {
    const std::uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) != sizeof one)
      wakePending_ = false;
    return;
  }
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
