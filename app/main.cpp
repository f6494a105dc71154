// The process entry: puts the app on the desktop (a window, or none when
// RECLIP_HEADLESS=1) and hands control to the application loop.
#include <memory>

#include "platform/desktop/Desktop.h"
#include "platform/foundation/Console.h"
#include "platform/net/TrustStore.h"
#include "platform/ui/ApplicationMain.h"
#include "screens/AppDelegate.h"

int main(int argc, char** argv) {
  // The desktop must outlive the loop: it draws at the end of every turn.
  auto desktop = desktop::Desktop::start();
  if (!desktop) {
    foundation::Console::log(desktop.error().localizedDescription);
    return 1;
  }
  // Reads the extra CA bundle now, so a missing one is named at start, not at the first request.
  net::TrustStore::shared().bundle();
  return ui::ApplicationMain(argc, argv, [] { return std::make_shared<screens::AppDelegate>(); });
}
