// The defaults file. The input is the file's bytes. A file that loads keeps
// every value it held through a save and a reload; a file that does not is
// kept aside byte for byte, the store starts empty, and the console line
// names the file without showing its bytes.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/foundation/Console.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/fuzz/FuzzSupport.h"

using foundation::UserDefaults;
using fuzzsupport::require;

namespace {

constexpr const char* markerKey = "fuzz marker";

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(entry.path());
  return files;
}

// The keys the file names at its top, read without UserDefaults' decoding.
std::vector<std::string> storedKeys(std::string_view input) {
  std::vector<std::string> keys;
  const auto parsed = foundation::JSON::parse(input);
  if (!parsed)
    return keys;
  if (const auto* table = (*parsed)["$table"].table()) {
    for (const auto& [key, value] : *table)
      keys.push_back(key);
  }
  return keys;
}

void checkKeptAside(const std::filesystem::path& file, std::string_view input,
                    const std::vector<std::string>& lines) {
  const auto files = filesIn(file.parent_path());
  require(files.size() == 1, "only the kept-aside file is left");
  const std::filesystem::path& aside = files.front();
  require(aside.filename().string().starts_with("UserDefaults.json.corrupt-"),
          "the file is kept aside under its name");
  require(contentsOf(aside) == input, "the file is kept aside byte for byte");
  require(lines.size() == 1, "one console line tells of it");
  std::string line = lines.front();
  require(line.find(file.string()) != std::string::npos, "the line names the file");
  for (const std::string& path : {aside.string(), file.string()}) {
    for (std::size_t at = line.find(path); at != std::string::npos; at = line.find(path))
      line.erase(at, path.size());
  }
  // Any text the file holds starts with a quote, and no word of the line's
  // own has one: a quote or a raw byte left on the line came from the file.
  require(std::all_of(line.begin(), line.end(),
                      [](char c) { return c != '"' && c >= 0x20 && c < 0x7F; }),
          "the line does not show the file's bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzsupport::textOf(data, size);
  const std::filesystem::path file = fuzzsupport::freshFolder() / "UserDefaults.json";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
  }

  foundation::Console::Recorder console;
  UserDefaults defaults(file);
  if (!std::filesystem::exists(file)) {
    checkKeptAside(file, input, console.lines());
    require(!defaults.object(markerKey), "a store that could not be read starts empty");
    return 0;
  }
  require(console.lines().empty(), "a file that loads is not complained of");
  // A save writes back every loaded value, which then loads the same.
  defaults.set("marked", markerKey);
  const UserDefaults reloaded(file);
  require(reloaded.string(markerKey) == "marked", "a save is kept");
  for (const std::string& key : storedKeys(input)) {
    if (key == markerKey)
      continue;
    require(defaults.object(key).has_value(), "every stored key is loaded");
    require(reloaded.object(key) == defaults.object(key), "a loaded value survives a save");
  }
  return 0;
}
