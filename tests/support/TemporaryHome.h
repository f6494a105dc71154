#pragma once

#include <filesystem>

namespace testsupport {

// A fresh app container for one test case: sets $RECLIP_HOME to a new
// folder under the system's temporary folder and removes it when done.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
