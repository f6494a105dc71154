#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace foundation {

// The app's resources folder: $RECLIP_RESOURCES, else the source tree's
// `resources/`.
class Bundle {
 public:
  static Bundle& main();
  // Makes the main bundle again from $RECLIP_RESOURCES (a test case that
  // starts as a new process would).
  static void reloadMain();

  explicit Bundle(std::filesystem::path resourcePath);

  const std::filesystem::path& resourcePath() const { return resourcePath_; }
  // `resources/<name>.<type>` when it exists.
  std::optional<std::filesystem::path> path(const std::string& name, const std::string& type) const;

  // The text for `key` in `<lang>.lproj/Localizable.strings`, the language
  // taken from $LANG (default "en"); the key itself when there is none.
  std::string localizedString(const std::string& key) const;

 private:
  const std::map<std::string, std::string>& strings() const;

  std::filesystem::path resourcePath_;
  mutable std::once_flag stringsLoaded_;
  mutable std::map<std::string, std::string> strings_;
};

}  // namespace foundation
