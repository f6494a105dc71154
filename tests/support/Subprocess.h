#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A program the test started, ended by its id (SIGKILL) when the test is
// done with it, unless it ended before.
class Subprocess {
 public:
  // Looks `argv[0]` up on PATH. Standard input from `in`, standard output
  // to `out` and standard error to `err`, when given; none when the program
  // cannot start.
  static std::optional<Subprocess> start(const std::vector<std::string>& argv,
                                         const std::filesystem::path& in = {},
                                         const std::filesystem::path& out = {},
                                         const std::filesystem::path& err = {});

  Subprocess(Subprocess&& other) noexcept;
  Subprocess& operator=(Subprocess&& other) noexcept;
  ~Subprocess();

  // The exit status (128 + the signal when a signal ended it) once it ended
  // within `timeout`; none while it runs on.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void signal(int number);

 private:
  explicit Subprocess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

// Runs a program to its end (within the patience) and returns what it
// printed; none when it could not start, failed or did not end.
std::optional<std::string> runToEnd(const std::vector<std::string>& argv,
                                    const std::filesystem::path& outputFile);

std::string readFile(const std::filesystem::path& path);

}  // namespace testsupport
