#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Button;

enum class AlertStyle { alert };

// An alert: a centred rounded box with a title, a message and a row (two
// actions) or a column of action buttons, over a dimmed screen. Presented
// over the current screen without covering it; tapping an action dismisses
// the alert, then runs the action's handler.
class AlertController : public ViewController {
 public:
  static constexpr double kBoxWidth = 270;

  AlertController(std::string title, std::string message, AlertStyle style = AlertStyle::alert);

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  AlertStyle preferredStyle() const { return style_; }
  void addAction(AlertAction action);
  const std::vector<AlertAction>& actions() const { return actions_; }
  // The buttons shown for the actions, in order (after the view loaded).
  const std::vector<std::shared_ptr<Button>>& actionButtons() const { return buttons_; }

  void loadView() override;

 private:
  void actionTapped(std::size_t index);

  std::string title_;
  std::string message_;
  AlertStyle style_;
  std::vector<AlertAction> actions_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool actionTaken_ = false;
};

}  // namespace ui
