#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/Subprocess.h"

namespace testsupport {

// An Xvfb display of its own (800x1000, 24 bits), numbered by Xvfb itself
// (-displayfd), so tests running side by side never clash. Ends with it.
class VirtualDisplay {
 public:
  struct Window {
    std::string id;  // as xdotool names it
    int x = 0;       // where it is on the screen
    int y = 0;
  };

  // None when Xvfb cannot start or name its display within the patience.
  static std::optional<VirtualDisplay> start();

  // ":<number>", the form $DISPLAY takes.
  const std::string& name() const { return name_; }
  // Makes the app windows this process starts from now on open here, as a
  // 390x844 screen at one pixel per point.
  void showAppsHere() const;
  // The window titled exactly `title`, waited for (within the patience);
  // none when it does not come. `scratch` takes xdotool's answers.
  static std::optional<Window> findWindow(const std::string& title,
                                          const std::filesystem::path& scratch);

 private:
  VirtualDisplay(Subprocess server, std::string name)
      : server_(std::move(server)), name_(std::move(name)) {}

  Subprocess server_;
  std::string name_;
};

}  // namespace testsupport
