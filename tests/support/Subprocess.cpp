/*
 * Starts child programs with posix_spawnp, sends their standard streams to files, and owns each
 * child's id until it is reaped. wait polls waitpid without blocking, the destructor kills and
 * reaps a child still held, and runToEnd chains start, wait and readFile to collect a finished
 * program's output.
 */
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "tests/support/Patience.h"

// Passed to posix_spawnp so the child inherits the current environment, including variables a test
// changed with setenv.
extern char** environ;

namespace testsupport {

std::optional<Subprocess> Subprocess::start(const std::vector<std::string>& argv,
                                            const std::filesystem::path& in,
                                            const std::filesystem::path& out,
                                            const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is always redirected, to /dev/null when no file is given, so a child never
  // reads the test runner's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.empty() ? "/dev/null" : in.c_str(),
                                   O_RDONLY, 0);
  if (!out.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!err.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawnp needs the argument array to end in a null pointer; the pointers stay valid only
  // while argv lives.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed)
    return std::nullopt;
  return Subprocess(pid);
}

// Zeroing the moved-from id keeps its destructor from killing the child.
Subprocess::Subprocess(Subprocess&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept {
  // Swapping hands this object's former child to other, whose destructor then kills and reaps it.
  std::swap(pid_, other.pid_);
  return *this;
}

Subprocess::~Subprocess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Subprocess::wait(std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Clearing the id after reaping keeps the destructor from signalling an id the system may
      // reuse.
      pid_ = 0;
      // A child ended by SIGKILL (9) reports 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= giveUp)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Subprocess::signal(int number) {
  kill(pid_, number);
}

std::optional<std::string> runToEnd(const std::vector<std::string>& argv,
                                    const std::filesystem::path& outputFile) {
  auto child = Subprocess::start(argv, {}, outputFile);
  if (!child || child->wait(kPatience) != 0)
    return std::nullopt;
  return readFile(outputFile);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testsupport
