/*
 * Locates app resources and serves localized strings from the folder picked by $LANG. `main()`
 * builds the bundle on first use; `reloadMain` replaces it with a new object that has an empty,
 * unloaded table. Each bundle loads its strings once, on the first lookup. It tries the language's
 * folder, then English, and keeps an empty table when the file is missing, unreadable or
 * unparsable, so lookups then return the key.
 */
#include "platform/foundation/Bundle.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/StringsFile.h"

namespace foundation {
namespace {

// An empty override counts as unset; otherwise the compile-time resource folder applies.
std::filesystem::path mainResourcePath() {
  const char* overridden = std::getenv("RECLIP_RESOURCES");
  if (overridden && *overridden)
    return overridden;
  return RECLIP_RESOURCES_DIR;
}

// The two-letter language of $LANG ("de_DE.UTF-8" is "de"); "en" when unset
// or not a language ("C", "POSIX").
std::string preferredLanguage() {
  const char* lang = std::getenv("LANG");
  // Reading `lang[1]` stays in bounds: a one-letter value has its terminator there, which fails
  // `isalpha`.
  if (!lang || !std::isalpha(static_cast<unsigned char>(lang[0])) ||
      !std::isalpha(static_cast<unsigned char>(lang[1]))) {
    return "en";
  }
  const char third = lang[2];
  // The two letters must end the value or be followed by a separator, so "deu_DE" gives "en", not
  // "de".
  if (third != '\0' && third != '_' && third != '.' && third != '@' && third != '-')
    return "en";
  // Lower-cased, so "DE_de" yields "de".
  std::string language{lang, 2};
  for (char& c : language)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return language;
}

std::unique_ptr<Bundle>& mainSlot() {
  static auto bundle = std::make_unique<Bundle>(mainResourcePath());
  return bundle;
}

}  // namespace

Bundle& Bundle::main() {
  return *mainSlot();
}

void Bundle::reloadMain() {
  mainSlot() = std::make_unique<Bundle>(mainResourcePath());
}

Bundle::Bundle(std::filesystem::path resourcePath) : resourcePath_(std::move(resourcePath)) {}

std::optional<std::filesystem::path> Bundle::path(const std::string& name,
                                                  const std::string& type) const {
  // An empty type means the bare name with no dot: `path("icon", "")` looks for `icon` directly in
  // the resource folder.
  const std::filesystem::path candidate = resourcePath_ / (type.empty() ? name : name + "." + type);
  std::error_code error;
  if (!std::filesystem::exists(candidate, error))
    return std::nullopt;
  return candidate;
}

std::string Bundle::localizedString(const std::string& key) const {
  const auto& table = strings();
  const auto found = table.find(key);
  return found == table.end() ? key : found->second;
}

const std::map<std::string, std::string>& Bundle::strings() const {
  // Concurrent first lookups wait for one load. An early return still marks the flag done, so a
  // failed load is never retried and every key maps to itself.
  std::call_once(stringsLoaded_, [this] {
    std::error_code error;
    std::filesystem::path folder = resourcePath_ / (preferredLanguage() + ".lproj");
    // An unknown language falls back to English; if that folder is missing too, the file check
    // below fails.
    if (!std::filesystem::is_directory(folder, error))
      folder = resourcePath_ / "en.lproj";
    const std::filesystem::path file = folder / "Localizable.strings";
    if (!std::filesystem::exists(file, error))
      return;
    Result<Bytes> bytes = FileManager::contentsOf(file);
    if (!bytes) {
      Console::log("Bundle: cannot read " + file.string() + ": " +
                   bytes.error().localizedDescription);
      return;
    }
    Result<std::map<std::string, std::string>> parsed = StringsFile::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!parsed) {
      Console::log("Bundle: " + file.string() +
                   " is not a valid strings file: " + parsed.error().localizedDescription);
      return;
    }
    strings_ = std::move(parsed.value());
  });
  return strings_;
}

}  // namespace foundation
