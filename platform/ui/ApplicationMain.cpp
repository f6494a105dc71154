#include "platform/ui/ApplicationMain.h"

#include <cassert>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardPanel.h"

namespace ui {

int ApplicationMain(int /*argc*/, char** /*argv*/, const ApplicationDelegateFactory& makeDelegate) {
  Application& application = Application::shared();
  std::shared_ptr<KeyboardPanel> keyboard = KeyboardPanel::followingKeyboard();
  application.setDelegate(makeDelegate());
  assert(application.delegate() && "ApplicationMain needs a delegate");
  application.delegate()->didFinishLaunching(application, LaunchOptions{});
  // A terminate() during the launch makes this a single turn.
  dispatch::RunLoop::main().run();
  return 0;
}

}  // namespace ui
