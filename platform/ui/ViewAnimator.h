#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"

namespace ui {

// Keeps the running view animations' timing: whether an `animate` block is
// open (and its duration), when each animation ends, and the completions to
// run on the main run loop then. Main thread only.
class ViewAnimator {
 public:
  static ViewAnimator& shared();

  // The duration of the innermost open `animate` block; none outside one.
  std::optional<dispatch::Duration> currentDuration() const;
  void beginBlock(std::optional<dispatch::Duration> duration);
  void endBlock();

  // Runs `completion` on the main run loop once `duration` passed.
  void addAnimation(dispatch::Duration duration, std::function<void(bool)> completion);
  // Whether an animation started by `animate` has not yet ended.
  bool isAnimating() const;
  // Drops every animation without its completion, as a new launch has none.
  void forgetAnimations();

 private:
  struct Pending {
    std::uint64_t id;
    dispatch::TimePoint end;
    std::shared_ptr<dispatch::Timer> timer;
  };
  void finish(std::uint64_t id, const std::function<void(bool)>& completion);

  std::vector<std::optional<dispatch::Duration>> blocks_;
  std::vector<Pending> pending_;
  std::uint64_t nextId_ = 1;
};

}  // namespace ui
