#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A program started with this process's environment, killed by its id when
// the test is done with it.
class ChildProcess {
 public:
  // stdin from `in`, stdout and stderr to `out` and `err`, when given.
  static std::optional<ChildProcess> start(const std::vector<std::string>& argv,
                                           const std::filesystem::path& in = {},
                                           const std::filesystem::path& out = {},
                                           const std::filesystem::path& err = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ~ChildProcess();

  // The exit status (128 + the signal when killed by one) once it ended
  // within `timeout`; none while it runs on.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void signal(int number);

 private:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

}  // namespace testsupport
