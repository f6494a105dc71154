#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/desktop/X11Connection.h"
#include "platform/dispatch/ConditionEventSource.h"
#include "platform/dispatch/RunLoop.h"

namespace desktop {

// The main run loop's event source while a window is open: sleeps until
// the next timer deadline, window input, or `wake()` from any thread. Each
// input event goes to `handler` on the main thread before `wait` returns.
// On X11 it sleeps on the server connection and a wake-up descriptor, and
// SDL pumps its events when something came, before a sleep without end,
// and a few times a second; elsewhere it sleeps in SDL's event wait, woken
// by a user event. SDL's offscreen driver has no
// wait of its own (SDL would poll every millisecond), so there it sleeps on
// a condition and looks at SDL's queue when it wakes.
class SdlEventSource final : public dispatch::RunLoop::EventSource {
 public:
  using Handler = std::function<void(const SDL_Event&)>;

  // Needs SDL's video subsystem to be initialised; `connection` is the
  // window's X11 connection, if it has one.
  SdlEventSource(Handler handler, std::unique_ptr<X11Connection> connection);
  ~SdlEventSource() override;

  void wait(const dispatch::TimePoint* deadline) override;
  void wake() override;

 private:
  // Milliseconds until `deadline` on the run loop's clock, rounded up; -1 for none.
  static int timeoutMilliseconds(const dispatch::TimePoint* deadline);
  // Sleeps on the X11 connection unless events are in already.
  void waitOnConnection(const dispatch::TimePoint* deadline);
  // Until `deadline`, a wake-up or word from the server; whether SDL has
  // something to take.
  bool sleepOnConnection(const dispatch::TimePoint* deadline);
  void dispatchEvent(const SDL_Event& event);
  // How many there were.
  int dispatchQueuedEvents();

  Handler handler_;
  // Set for a driver without an event wait of its own.
  std::unique_ptr<dispatch::ConditionEventSource> condition_;
  std::unique_ptr<X11Connection> connection_;
  int wakeFd_ = -1;                                 // an eventfd, with `connection_`
  std::chrono::steady_clock::time_point lastPump_;  // before a sleep on the connection
  Uint32 wakeEventType_;
  // One wake-up on its way is enough; more would only be drained.
  std::atomic<bool> wakePending_ = false;
};

}  // namespace desktop
