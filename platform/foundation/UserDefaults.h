#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace foundation {

// A persistent table of key to value. Every change is written to disk
// atomically before the setter returns, so it survives a crash right after.
class UserDefaults {
 public:
  // The app's store, `Library/Preferences/UserDefaults.json` in the container,
  // loaded at first use. A file that cannot be read is renamed aside with a
  // console line and the store starts empty.
  static UserDefaults& standard();
  // Points the standard store at the current container and loads it again
  // (a test case that starts in a fresh container).
  static void reloadStandard();

  explicit UserDefaults(std::filesystem::path file);

  // The stored value, or none when the key is absent.
  std::optional<Value> object(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  void set(Value value, const std::string& key);
  void removeObject(const std::string& key);

 private:
  void load();
  void persist() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Value::Table values_;
};

}  // namespace foundation
