#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace cloud {

// One of the remote-configuration client's files: a set of fetched values with
// the endpoint and time of their fetch, marked with the app it belongs to.
class RemoteConfigFile {
 public:
  struct Snapshot {
    foundation::Value::Table values;
    std::string endpoint;
    foundation::Date fetchDate;

    bool operator==(const Snapshot& other) const = default;
  };

  RemoteConfigFile(std::filesystem::path path, std::string appID);

  const std::filesystem::path& path() const { return path_; }
  // The stored snapshot; none when there is no file. A file that cannot be
  // read, holds no snapshot or belongs to another app reads as none too, with
  // a console line: stored values are a cache, never a reason to fail.
  std::optional<Snapshot> read() const;
  // Replaces the file whole (or leaves the old one).
  foundation::Status write(const Snapshot& snapshot) const;

 private:
  std::optional<Snapshot> ignore(const std::string& reason) const;

  std::filesystem::path path_;
  std::string appID_;
};

}  // namespace cloud
