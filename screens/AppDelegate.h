#pragma once

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace screens {

// The app's delegate: runs the launch and makes the one window.
class AppDelegate : public ui::ApplicationDelegate {
 public:
  // Loads the stored reposts, starts the hosted services and the share flag,
  // then shows the first screen. Always true.
  bool didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) override;
  // Onboarding until it has been finished once, the home screen after.
  virtual void chooseRootViewController();
  // A new light-style key window showing `controller`.
  virtual void setRootViewController(std::shared_ptr<ui::ViewController> controller);

  std::shared_ptr<ui::Window> window;
};

}  // namespace screens
