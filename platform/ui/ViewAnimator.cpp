/*
 * A single shared animator keeps two lists: a stack of open `animate` blocks, each with an
 * optional duration, and the pending animations, each with an id, an end time and a main run loop
 * timer. `beginBlock` and `endBlock` must be called in pairs. `addAnimation` schedules `finish`
 * for the end time, and `finish` drops the entry and runs the completion. `isAnimating` checks the
 * end times against the clock.
 */
#include "platform/ui/ViewAnimator.h"

#include <algorithm>
#include <cassert>

namespace ui {

ViewAnimator& ViewAnimator::shared() {
  static ViewAnimator animator;
  return animator;
}

std::optional<dispatch::Duration> ViewAnimator::currentDuration() const {
  if (blocks_.empty())
    return std::nullopt;
  // Only the innermost block counts, so a block pushed with no duration gives none even inside an
  // outer timed block.
  return blocks_.back();
}

void ViewAnimator::beginBlock(std::optional<dispatch::Duration> duration) {
  blocks_.push_back(duration);
}

void ViewAnimator::endBlock() {
  assert(!blocks_.empty() && "ViewAnimator::endBlock without beginBlock");
  blocks_.pop_back();
}

void ViewAnimator::addAnimation(dispatch::Duration duration, std::function<void(bool)> completion) {
  // Ids start at 1 and only grow, so `finish` finds its own entry even after others were erased.
  const std::uint64_t id = nextId_++;
  const dispatch::TimePoint end = dispatch::Clock::current().now() + duration;
  auto timer = dispatch::RunLoop::main().schedule(
      end, [this, id, completion = std::move(completion)] { finish(id, completion); });
  pending_.push_back(Pending{id, end, std::shared_ptr<dispatch::Timer>(std::move(timer))});
}

void ViewAnimator::finish(std::uint64_t id, const std::function<void(bool)>& completion) {
  auto found = std::find_if(pending_.begin(), pending_.end(),
                            [id](const Pending& pending) { return pending.id == id; });
  if (found != pending_.end()) {
    // The timer is running this block: free it on a later turn, not from inside itself.
    dispatch::RunLoop::main().perform([timer = std::move(found->timer)] {});
    pending_.erase(found);
  }
  // The completion runs with true even when no entry was found.
  if (completion)
    completion(true);
}

bool ViewAnimator::isAnimating() const {
  const dispatch::TimePoint now = dispatch::Clock::current().now();
  // An animation counts only until its end time, even if its timer has not fired yet.
  return std::any_of(pending_.begin(), pending_.end(),
                     [now](const Pending& pending) { return pending.end > now; });
}

void ViewAnimator::forgetAnimations() {
  blocks_.clear();
  pending_.clear();
}

}  // namespace ui
