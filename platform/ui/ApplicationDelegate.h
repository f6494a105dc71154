#pragma once

#include "platform/foundation/Value.h"

namespace ui {

class Application;

// What the app was launched with (an address, a notification); empty on the desktop.
using LaunchOptions = foundation::Value::Table;

// The app's side of the application: told once when launching has finished.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // Runs once, on the main thread, before the run loop starts. The result is
  // the delegate's answer to the platform; the launch goes on either way.
  virtual bool didFinishLaunching(Application& application, const LaunchOptions& options) = 0;
};

}  // namespace ui
