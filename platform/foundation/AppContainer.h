#pragma once

#include <filesystem>
#include <optional>

namespace foundation {

// The app's folders. The root is $RECLIP_HOME, else $XDG_DATA_HOME/reclip,
// else ~/.local/share/reclip, read anew on every call. Each getter creates
// its folder when missing and gives none when it cannot.
class AppContainer {
 public:
  static std::filesystem::path root();
  static std::optional<std::filesystem::path> documents();
  static std::optional<std::filesystem::path> applicationSupport();
  static std::optional<std::filesystem::path> preferences();
  static std::optional<std::filesystem::path> caches();
};

}  // namespace foundation
