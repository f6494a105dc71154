#pragma once

#include <functional>
#include <memory>

#include "platform/ui/ApplicationDelegate.h"

namespace ui {

using ApplicationDelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

// The process's application loop: makes the shared application and its
// delegate, tells the delegate once that launching finished, shows the
// on-screen keyboard when a field takes focus, and runs the main run loop
// until the app ends (`Application::terminate`). Returns the exit status.
int ApplicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate);

}  // namespace ui
