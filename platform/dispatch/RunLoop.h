#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/dispatch/Clock.h"

namespace dispatch {

using Block = std::function<void()>;

class Timer;

// The main thread's run loop: main-queue blocks in order, due timers, and
// whatever an event source (the desktop window) feeds it. One turn runs the
// ready blocks, then the due timers, then the turn observers (redraws), then
// waits on the event source until the next timer is due or it is woken.
class RunLoop {
 public:
  // Waits for outside events; the desktop swaps in one that also wakes for
  // window input. `wait` returns when an event came, `wake()` was called, or
  // the deadline (on `Clock::current()`) passed; a null deadline waits for ever.
  // A `wake()` from any thread while the loop is not waiting makes the next
  // `wait` return at once, so no wake is lost.
  class EventSource {
   public:
    virtual ~EventSource() = default;
    virtual void wait(const TimePoint* deadline) = 0;
    virtual void wake() = 0;
  };

  // The loop of the process's main thread (the thread `main()` runs on), from
  // whichever thread asks first.
  static RunLoop& main();
  bool isCurrentThread() const;

  // Adds a block at the end of the queue; safe from any thread.
  void perform(Block block);
  // Runs `block` once `Clock::current()` reaches `due`; destroying the timer
  // before then cancels it. Safe from any thread.
  std::unique_ptr<Timer> schedule(TimePoint due, Block block);
  // Runs `block` every `interval` until the timer is destroyed.
  std::unique_ptr<Timer> scheduleRepeating(Duration interval, Block block);
  // Called once at the end of every turn, on the loop's thread (the desktop
  // redraws here). Returns an id for `removeTurnObserver`.
  int addTurnObserver(Block observer);
  void removeTurnObserver(int id);

  void setEventSource(std::shared_ptr<EventSource> source);
  // Drops every block and timer not yet run, and a pending stop, without
  // running them: a test case that starts as a new process would.
  void discardPending();

  // Runs turns until `stop()`.
  void run();
  void stop();
  // Runs ready blocks and due timers, and those they add, until none is ready,
  // without waiting. Returns how many ran.
  std::size_t runUntilIdle();
  // Runs turns, waiting as needed, until `done()` is true or `timeout` of real
  // time passed. Returns `done()`.
  bool runUntil(const std::function<bool()>& done, Duration timeout);

 private:
  class Impl;
  // The main queue's delayed blocks are timers nobody can cancel.
  friend class MainQueue;

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  void scheduleUncancellable(TimePoint due, Block block);

  std::unique_ptr<Impl> impl_;
};

// A scheduled block; destroying it cancels what has not run.
class Timer {
 public:
  virtual ~Timer() = default;
};

}  // namespace dispatch
