#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

namespace ui {

class Label;

// The on-screen keyboard's look: a grey panel with rows of key caps. The
// physical keys do the typing; the panel shows that a field is being edited
// and takes the room the phone's keyboard would take.
class KeyboardPanel : public View {
 public:
  KeyboardPanel();

  // A panel that follows the keyboard notifications: it slides up into the
  // key window to will-show's end frame and slides out on will-hide. It
  // follows them as long as the returned pointer lives.
  static std::shared_ptr<KeyboardPanel> followingKeyboard();

  bool isShown() const { return shown_; }

 protected:
  void boundsDidChange() override { layoutKeys(); }

 private:
  struct KeyCap {
    std::shared_ptr<View> cap;
    std::shared_ptr<Label> label;
  };

  void keyboardWillShow(const foundation::Notification& notification);
  void keyboardWillHide(const foundation::Notification& notification);
  void addKeyCap(const std::string& title);
  void layoutKeys();

  std::vector<std::vector<KeyCap>> rows_;
  bool shown_ = false;
};

}  // namespace ui
