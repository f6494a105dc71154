#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// How long a test waits for an event that must come. Generous, so a loaded
// machine never fails a test; every wait returns as soon as the event comes.
inline constexpr std::chrono::seconds kPatience{60};

// Polls `done` until it holds or `timeout` passed; returns `done()`. For
// events outside the process (files, screens, other programs).
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = kPatience) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testsupport
