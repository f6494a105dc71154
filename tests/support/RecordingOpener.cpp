/*
 * Writes a shell script that saves its arguments to a record file and points RECLIP_OPENER at it
 * for this object's lifetime. Tests then poll for the record and read back the arguments.
 */
#include "tests/support/RecordingOpener.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/foundation/Settings.h"

namespace testsupport {

RecordingOpener::RecordingOpener(const std::filesystem::path& folder)
    : program_(folder / "recording-opener"), record_(folder / "opener-arguments") {
  std::filesystem::create_directories(folder);
  const std::string partial = record_.string() + ".part";
  // NUL after each argument; renamed into place so a reader never sees half.
  std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << partial << "' && mv '"
                          << partial << "' '" << record_.string() << "'\n";
  // owner_all makes the script executable by this user; it replaces the file's permissions rather
  // than adding to them.
  std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  setenv("RECLIP_OPENER", program_.c_str(), 1);
  foundation::Settings::reload();
}

RecordingOpener::~RecordingOpener() {
  unsetenv("RECLIP_OPENER");
  foundation::Settings::reload();
}

bool RecordingOpener::ran() const {
  return std::filesystem::exists(record_);
}

std::optional<std::vector<std::string>> RecordingOpener::waitForArguments(
    std::chrono::milliseconds timeout) const {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (!ran()) {
    if (std::chrono::steady_clock::now() >= giveUp)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record_, std::ios::binary);
  std::vector<std::string> arguments;
  // Splits at each NUL the script wrote; arguments "a" and "b c" are stored as "a\0b c\0" and read
  // back as two strings, keeping the space.
  for (std::string argument; std::getline(in, argument, '\0');)
    arguments.push_back(argument);
  return arguments;
}

}  // namespace testsupport
