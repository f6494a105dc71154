#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// An opener program that only writes down the arguments it was given. While
// alive it is the `opener` setting ($RECLIP_OPENER); its files live in
// `folder`.
class RecordingOpener {
 public:
  explicit RecordingOpener(const std::filesystem::path& folder);
  ~RecordingOpener();
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  const std::filesystem::path& program() const { return program_; }
  // Whether it ran and wrote its arguments down.
  bool ran() const;
  // The arguments of its last run once one was written down within `timeout`.
  std::optional<std::vector<std::string>> waitForArguments(std::chrono::milliseconds timeout) const;

 private:
  std::filesystem::path program_;
  std::filesystem::path record_;
};

}  // namespace testsupport
