/*
 * Starts a private Xvfb and learns its display number through a pipe, finds windows by title and
 * position with xdotool, and points app-related environment variables at the display. The
 * Subprocess held inside keeps the server alive exactly as long as the VirtualDisplay.
 */
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdlib.h>

#include <chrono>
#include <sstream>

#include "tests/support/Patience.h"

namespace testsupport {

std::optional<VirtualDisplay> VirtualDisplay::start() {
  int fds[2];
  if (pipe(fds) != 0)
    return std::nullopt;
  // Only Xvfb gets the writing end.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  auto server = Subprocess::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                   "800x1000x24", "-nolisten", "tcp"});
  // The parent drops its writing end so read reports end of file once Xvfb exits, rather than
  // waiting out the patience.
  close(fds[1]);
  std::string number;
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (server && number.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    pollfd readable{fds[0], POLLIN, 0};
    // The 100 ms poll lets the loop recheck the deadline; a timeout or interrupted poll just
    // retries.
    if (poll(&readable, 1, 100) <= 0)
      continue;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0)
      break;  // Xvfb ended without naming a display
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (!server || number.find('\n') == std::string::npos)
    return std::nullopt;
  // Xvfb writing "5\n" gives the name ":5"; anything after the first newline is dropped.
  return VirtualDisplay(std::move(*server), ":" + number.substr(0, number.find('\n')));
}

std::optional<VirtualDisplay::Window> VirtualDisplay::findWindow(
    const std::string& title, const std::filesystem::path& scratch) {
  const auto found =
      runToEnd({"xdotool", "search", "--sync", "--name", "^" + title + "$"}, scratch);
  if (!found || found->empty())
    return std::nullopt;
  // Only the first matching id is kept when several windows share the title.
  Window window{found->substr(0, found->find('\n'))};
  const auto geometry = runToEnd({"xdotool", "getwindowgeometry", "--shell", window.id}, scratch);
  if (!geometry)
    return std::nullopt;
  std::istringstream lines(*geometry);
  for (std::string line; std::getline(lines, line);) {
    // rfind at position 0 tests the prefix; lines other than X= and Y= are skipped, and a missing
    // one leaves 0.
    if (line.rfind("X=", 0) == 0)
      window.x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0)
      window.y = std::stoi(line.substr(2));
  }
  return window;
}

void VirtualDisplay::showAppsHere() const {
  // Only apps started after this call read these values.
  setenv("DISPLAY", name_.c_str(), 1);
  unsetenv("RECLIP_HEADLESS");
  setenv("RECLIP_SCREEN", "390x844", 1);
  setenv("RECLIP_SCALE", "1", 1);
  // SDL unloads the X libraries it loaded when it quits, so what they keep
  // to the end shows up as leaks nobody can name; the headless tests check ours.
  setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
}

}  // namespace testsupport
