/*
 * Finds the app's data root from environment variables or the user's home folder, and makes named
 * subfolders under it on demand. `homeFolder` falls back from $HOME to the password database, then
 * to `/`. Each getter joins a fixed relative path to a fresh `root()` and returns it only once it
 * exists as a folder.
 */
#include "platform/foundation/AppContainer.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace foundation {
namespace {

// An empty value counts as unset, so `HOME=` falls through to the next choice exactly as an unset
// variable would.
const char* nonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::filesystem::path homeFolder() {
  if (const char* home = nonEmptyEnvironment("HOME"))
    return home;
  // Reached only when $HOME is unset or empty; the buffer receives the strings of the user's
  // password entry.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The entry's folder is used only when the call returned 0, found an entry and that entry has a
  // folder; otherwise the root `/` is used.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

std::optional<std::filesystem::path> folder(const std::filesystem::path& relative) {
  const std::filesystem::path path = AppContainer::root() / relative;
  std::error_code error;
  // Failure here or any non-folder at the path gives none, so callers never get a path they cannot
  // use as a folder.
  std::filesystem::create_directories(path, error);
  if (error || !std::filesystem::is_directory(path, error))
    return std::nullopt;
  return path;
}

}  // namespace

std::filesystem::path AppContainer::root() {
  if (const char* home = nonEmptyEnvironment("RECLIP_HOME"))
    return home;
  if (const char* data = nonEmptyEnvironment("XDG_DATA_HOME")) {
    return std::filesystem::path(data) / "reclip";
  }
  return homeFolder() / ".local" / "share" / "reclip";
}

std::optional<std::filesystem::path> AppContainer::documents() {
  return folder("Documents");
}

std::optional<std::filesystem::path> AppContainer::applicationSupport() {
  return folder(std::filesystem::path("Library") / "Application Support");
}

std::optional<std::filesystem::path> AppContainer::preferences() {
  return folder(std::filesystem::path("Library") / "Preferences");
}

std::optional<std::filesystem::path> AppContainer::caches() {
  return folder(std::filesystem::path("Library") / "Caches");
}

}  // namespace foundation
