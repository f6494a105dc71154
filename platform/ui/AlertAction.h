#pragma once

#include <functional>
#include <string>

namespace ui {

enum class AlertActionStyle { defaultStyle, cancel, destructive };

// A button of an alert; its handler runs after the alert has gone.
struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::defaultStyle;
  std::function<void()> handler;
};

}  // namespace ui
