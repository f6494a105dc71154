/*
 * Stores weakly held targets with their actions, and fires the action of each target still alive
 * when the state becomes recognised or cancelled.
 */
#include "platform/ui/GestureRecognizer.h"

namespace ui {

void GestureRecognizer::addTarget(std::weak_ptr<void> target, std::function<void()> action) {
  targets_.push_back(Target{std::move(target), std::move(action)});
}

bool GestureRecognizer::hasRecognized() const {
  return state_ == State::began || state_ == State::changed || state_ == State::ended;
}

void GestureRecognizer::touchesCancelled(const Touch&) {
  setState(hasRecognized() ? State::cancelled : State::failed);
}

void GestureRecognizer::setState(State state) {
  state_ = state;
  // possible and failed send nothing; cancelled does send, so targets see a recognised gesture
  // end.
  if (!hasRecognized() && state != State::cancelled)
    return;
  // Keeps this recognizer alive through actions that release its view.
  const auto self = shared_from_this();
  const auto targets = targets_;
  for (const auto& target : targets) {
    if (auto alive = target.target.lock())
      target.action();
  }
}

}  // namespace ui
