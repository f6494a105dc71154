/*
 * Builds the settings map from two JSON files and then the environment, later sources overriding
 * earlier ones, and shares one instance that the first `current()` loads. Each file must be a JSON
 * object of texts or numbers, stored as text; empty values never override. Only keys some file
 * names are looked up in the environment.
 */
#include "platform/foundation/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"

namespace foundation {
namespace {

// Integers become decimal text and reals the shortest `to_chars` form, so 0.5 gives "0.5";
// Booleans, null and containers give none.
std::optional<std::string> settingText(const Value& value) {
  if (const std::string* text = value.text())
    return *text;
  if (const auto integer = value.integer())
    return std::to_string(*integer);
  if (const auto real = value.real()) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
    return std::string(buffer, result.ptr);
  }
  return std::nullopt;
}

// Adds the file's non-empty values over `values` and notes every key it
// names. Only file names reach the console: values may be secrets.
void mergeFile(const std::filesystem::path& file, std::map<std::string, std::string>& values,
               std::set<std::string>& keys) {
  std::error_code error;
  // A missing file is passed over silently; one that exists but cannot be read or parsed is logged
  // and skipped.
  if (!std::filesystem::exists(file, error))
    return;
  Result<Bytes> bytes = FileManager::contentsOf(file);
  if (!bytes) {
    Console::log("Settings: cannot read " + file.string() + " (" +
                 bytes.error().localizedDescription + "); skipped it.");
    return;
  }
  Result<Value> parsed = JSON::parse(*bytes);
  if (!parsed || !parsed->table()) {
    Console::log("Settings: " + file.string() + " is not a JSON object of settings; skipped it.");
    return;
  }
  for (const auto& [key, member] : *parsed->table()) {
    // The key is noted before its value is checked, so even an ignored or empty value lets the
    // environment supply that key.
    keys.insert(key);
    std::optional<std::string> text = settingText(member);
    if (!text) {
      Console::log("Settings: " + file.string() + ": \"" + key +
                   "\" is not a text or a number; ignored it.");
      continue;
    }
    if (!text->empty())
      values[key] = std::move(*text);
  }
}

std::map<std::string, std::string> loadValues() {
  std::map<std::string, std::string> values;
  std::set<std::string> keys;
  if (auto shipped = Bundle::main().path("Settings", "json"))
    mergeFile(*shipped, values, keys);
  mergeFile(AppContainer::root() / "Library" / "Preferences" / "Settings.json", values, keys);
  // A variable for a key no file names is never read; an empty variable is ignored like an empty
  // file value.
  for (const std::string& key : keys) {
    const char* environment = std::getenv(Settings::environmentName(key).c_str());
    if (environment && *environment)
      values[key] = environment;
  }
  return values;
}

struct SharedSettings {
  std::once_flag loaded;
  Settings settings;
};

SharedSettings& shared() {
  static SharedSettings instance;
  return instance;
}

}  // namespace

const Settings& Settings::current() {
  SharedSettings& instance = shared();
  std::call_once(instance.loaded, [&instance] { instance.settings.values_ = loadValues(); });
  return instance.settings;
}

void Settings::reload() {
  SharedSettings& instance = shared();
  // Marks the flag done so a later `current()` does not load again over this reload.
  std::call_once(instance.loaded, [] {});
  instance.settings.values_ = loadValues();
}

std::optional<std::string> Settings::value(const std::string& key) const {
  const auto found = values_.find(key);
  if (found == values_.end() || found->second.empty())
    return std::nullopt;
  return found->second;
}

std::string Settings::text(const std::string& key) const {
  return value(key).value_or("");
}

std::optional<double> Settings::number(const std::string& key) const {
  const std::optional<std::string> text = value(key);
  if (!text)
    return std::nullopt;
  double number = 0;
  const char* end = text->data() + text->size();
  const auto result = std::from_chars(text->data(), end, number);
  // The whole text must be a number: "12.5" gives 12.5, while "12px" or " 12" give none.
  if (result.ec != std::errc() || result.ptr != end)
    return std::nullopt;
  return number;
}

bool Settings::isSecret(const std::string& key) {
  // Case-sensitive markers anywhere, so "apiKey" matches; "monkey" does not, its "key" being lower
  // case and not at the start.
  for (const char* marker : {"Key", "Secret", "Token"}) {
    if (key.find(marker) != std::string::npos)
      return true;
  }
  // A key that starts with the word, in lower case ("secret", "tokenURL").
  std::string lower = key;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.starts_with("key") || lower.starts_with("secret") || lower.starts_with("token");
}

std::string Settings::environmentName(const std::string& key) {
  std::string name = "RECLIP_";
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    // For "apiV2Host", "V" follows "i" and "H" follows "2", giving RECLIP_API_V2_HOST.
    if (std::isupper(c) && i > 0) {
      const auto previous = static_cast<unsigned char>(key[i - 1]);
      const bool nextIsLower =
          i + 1 < key.size() && std::islower(static_cast<unsigned char>(key[i + 1]));
      // "apiHost" splits before "H"; "fallbackURL" keeps "URL" whole;
      // "URLString" splits before "S".
      if (std::islower(previous) || std::isdigit(previous) ||
          (std::isupper(previous) && nextIsLower)) {
        name += '_';
      }
    }
    name += static_cast<char>(std::toupper(c));
  }
  return name;
}

}  // namespace foundation
