#include "platform/foundation/Console.h"

#include <algorithm>
#include <cstdio>

namespace foundation {
namespace {

// Guards standard output and the list of recorders together, so recorders see
// lines in the order they were written.
struct ConsoleState {
  std::mutex mutex;
  std::vector<Console::Recorder*> recorders;
};

ConsoleState& state() {
  static ConsoleState shared;
  return shared;
}

}  // namespace

void Console::log(std::string_view line) {
  ConsoleState& console = state();
  std::lock_guard lock(console.mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Watchers (users and tests) read the output live.
  std::fflush(stdout);
  for (Recorder* recorder : console.recorders) {
    std::lock_guard recorderLock(recorder->mutex_);
    recorder->lines_.emplace_back(line);
  }
}

Console::Recorder::Recorder() {
  ConsoleState& console = state();
  std::lock_guard lock(console.mutex);
  console.recorders.push_back(this);
}

Console::Recorder::~Recorder() {
  ConsoleState& console = state();
  std::lock_guard lock(console.mutex);
  std::erase(console.recorders, this);
}

std::vector<std::string> Console::Recorder::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace foundation
