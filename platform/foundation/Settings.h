#pragma once

#include <map>
#include <optional>
#include <string>

namespace foundation {

// The app's settings, read from `resources/Settings.json`, then the
// container's `Library/Preferences/Settings.json`, then the environment
// (`RECLIP_` + the key in upper snake case: `apiHost` is RECLIP_API_HOST),
// the later winning. Secrets (the API keys) are never printed.
class Settings {
 public:
  // Loaded at first use.
  static const Settings& current();
  // Reads the three sources again (tests that change the environment).
  static void reload();

  // The value of `key`; none when no source gives a non-empty value.
  std::optional<std::string> value(const std::string& key) const;
  // `value(key)` or the empty text.
  std::string text(const std::string& key) const;
  std::optional<double> number(const std::string& key) const;

  static bool isSecret(const std::string& key);
  // "RECLIP_API_HOST" for "apiHost".
  static std::string environmentName(const std::string& key);

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace foundation
