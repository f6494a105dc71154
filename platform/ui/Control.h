#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum class ControlEvent {
  touchDown,
  touchUpInside,
  touchUpOutside,
  touchCancel,
  valueChanged,
  editingChanged
};
enum class ControlState { normal, highlighted, disabled, selected };
enum class ContentHorizontalAlignment { center, left, right, fill };
enum class ContentVerticalAlignment { center, top, bottom, fill };

// A view that tracks a press and sends target-action messages. Targets are
// held weakly: an action whose target was freed is skipped.
class Control : public View {
 public:
  using View::View;

  void addTarget(std::weak_ptr<void> target, std::function<void()> action, ControlEvent event);
  // `(target->*method)()` for `event` while `target` lives.
  // Adding the same target, method and event again changes nothing.
  template <typename T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent event) {
    std::weak_ptr<T> weak = target;
    addSelectorTarget(
        std::weak_ptr<void>(target), selectorOf(method),
        [weak, method] {
          if (auto strong = weak.lock())
            ((*strong).*method)();
        },
        event);
  }
  // `(target->*method)(sender)` for `event` while `target` lives.
  template <typename T, typename Sender>
  void addTarget(const std::shared_ptr<T>& target,
                 void (T::*method)(const std::shared_ptr<Sender>&), ControlEvent event) {
    std::weak_ptr<T> weak = target;
    std::weak_ptr<View> self = weak_from_this();
    addSelectorTarget(
        std::weak_ptr<void>(target), selectorOf(method),
        [weak, self, method] {
          auto strong = weak.lock();
          auto sender = std::dynamic_pointer_cast<Sender>(self.lock());
          if (strong && sender)
            ((*strong).*method)(sender);
        },
        event);
  }

  // Whether `(target->*method)()` is registered for `event`: what the
  // control does, as the platform's action lookup tells it.
  template <typename T>
  bool hasAction(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvent event) const {
    return hasSelectorTarget(std::static_pointer_cast<const void>(target), selectorOf(method),
                             event);
  }

  // Fires every live target registered for `event`, in the order added. The
  // control stays alive until they return, whatever they release.
  void sendActions(ControlEvent event);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // The state drawn: disabled, then highlighted, then selected, else normal.
  ControlState state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
  ContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ContentVerticalAlignment alignment);

  std::shared_ptr<View> hitTest(Point pointInSelf) override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  virtual void stateDidChange() { setNeedsDisplay(); }

 private:
  bool isInside(const Touch& touch) const;

  // A member function's identity, so one method is told apart from another.
  template <typename Method>
  static std::string selectorOf(Method method) {
    std::string bytes(sizeof method, '\0');
    std::memcpy(bytes.data(), &method, sizeof method);
    return typeid(Method).name() + bytes;
  }
  void addSelectorTarget(std::weak_ptr<void> target, std::string selector,
                         std::function<void()> action, ControlEvent event);
  bool hasSelectorTarget(const std::shared_ptr<const void>& target, const std::string& selector,
                         ControlEvent event) const;

  struct Target {
    std::weak_ptr<void> target;
    std::function<void()> action;
    ControlEvent event;
    std::string selector;  // empty for a plain action
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
  bool tracking_ = false;
  ContentHorizontalAlignment horizontalAlignment_ = ContentHorizontalAlignment::center;
  ContentVerticalAlignment verticalAlignment_ = ContentVerticalAlignment::center;
};

}  // namespace ui
