#pragma once

#include <sys/types.h>

#include <filesystem>

namespace testsupport {

// A fresh app container for one test case: sets $RECLIP_HOME to a new
// folder under the system's temporary folder and removes it when done; a
// forked child (a death test) that ends leaves it to the process that made it.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  pid_t owner_;
};

}  // namespace testsupport
