#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Touch;
class View;

// Watches the touches that reach its view or the view's subviews, before the
// touched view handles them. Once it recognises its gesture it sends its
// actions and, by default, the touched view gets `touchesCancelled`.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  enum class State { possible, began, changed, ended, failed, cancelled };

  virtual ~GestureRecognizer() = default;

  void addTarget(std::weak_ptr<void> target, std::function<void()> action);
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<void>(target), [weak, method] {
      if (auto strong = weak.lock())
        ((*strong).*method)();
    });
  }

  // The view it is attached to; null before it is added to one.
  View* view() const { return view_; }
  State state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  // Recognised (began, changed or ended) and so owning the touch.
  bool hasRecognized() const;

  virtual void touchesBegan(const Touch& touch) = 0;
  virtual void touchesMoved(const Touch& touch) = 0;
  virtual void touchesEnded(const Touch& touch) = 0;
  virtual void touchesCancelled(const Touch& touch);
  // Back to `possible` for the next touch.
  virtual void reset() { state_ = State::possible; }

 protected:
  // Sends the actions when the new state is began, changed or ended.
  void setState(State state);

 private:
  friend class View;
  struct Target {
    std::weak_ptr<void> target;
    std::function<void()> action;
  };
  std::vector<Target> targets_;
  View* view_ = nullptr;
  State state_ = State::possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
};

}  // namespace ui
