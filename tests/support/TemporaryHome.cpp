/*
 * Makes a unique folder under the temporary folder, points RECLIP_HOME at it, and deletes it only
 * from the process that made it.
 */
#include "tests/support/TemporaryHome.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace testsupport {

TemporaryHome::TemporaryHome() : owner_(getpid()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "reclip-test-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
  setenv("RECLIP_HOME", path_.c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
  // A forked copy returns here, leaving the folder to its parent.
  if (getpid() != owner_)
    return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
