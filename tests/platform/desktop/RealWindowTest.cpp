// Drives the probe app in a real X window: Xvfb for the display, xdotool for
// the pointer and keys, xclip for the clipboard, ImageMagick for a screenshot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/Patience.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process, ended by its id when the test is done with it.
class Child {
 public:
  // stdin and stdout from and to files when given.
  static std::optional<Child> start(const std::vector<std::string>& argv,
                                    const std::filesystem::path& in = {},
                                    const std::filesystem::path& out = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.empty() ? "/dev/null" : in.c_str(),
                                     O_RDONLY, 0);
    if (!out.empty())
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
      return std::nullopt;
    return Child(pid);
  }

  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)) {}
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status once it ended within `timeout`; none while it runs on.
  std::optional<int> wait(std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (true) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= giveUp)
        return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
  }
  void signal(int number) { kill(pid_, number); }

 private:
  explicit Child(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto giveUp = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= giveUp)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class RealWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("reclip-xvfb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    for (int display = 90 + getpid() % 50; display < 200 && !xvfb_; ++display) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
      if (std::filesystem::exists(socket) || std::filesystem::exists(lock))
        continue;
      std::string name = ":";
      name += std::to_string(display);
      xvfb_ = Child::start({"Xvfb", name, "-screen", "0", "800x1000x24", "-nolisten", "tcp"});
      if (!xvfb_)
        break;
      if (waitFor([&] { return std::filesystem::exists(socket); }, testsupport::kPatience)) {
        display_ = name;
        break;
      }
      xvfb_.reset();  // lost a race for this number, or failed: try the next
    }
    if (display_.empty())
      GTEST_SKIP() << "Xvfb could not start a display; the real-window test needs it";
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("RECLIP_HEADLESS");
    setenv("RECLIP_SCREEN", "390x844", 1);
    setenv("RECLIP_SCALE", "1", 1);
    // SDL unloads the X libraries it loaded when it quits, so what they keep
    // to the end shows up as leaks nobody can name; the headless tests check ours.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }

  void TearDown() override {
    probe_.reset();
    xclip_.reset();
    xvfb_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Runs a tool to its end and returns what it printed; none when it failed.
  std::optional<std::string> run(const std::vector<std::string>& argv) {
    const std::filesystem::path out = dir_ / "tool-output";
    auto child = Child::start(argv, {}, out);
    if (!child)
      return std::nullopt;
    if (child->wait(testsupport::kPatience) != 0)
      return std::nullopt;
    return readFile(out);
  }

  std::string probeOutput() const { return readFile(dir_ / "probe-output"); }
  bool probePrinted(const std::string& line) {
    return waitFor([&] { return probeOutput().find(line + "\n") != std::string::npos; },
                   testsupport::kPatience);
  }

  std::filesystem::path dir_;
  std::string display_;
  std::optional<Child> xvfb_;
  std::optional<Child> xclip_;
  std::optional<Child> probe_;
};

// A screenshot in binary PPM, as ImageMagick writes it: the distinct colours
// inside the window's rectangle.
std::set<std::uint32_t> coloursIn(const std::string& ppm, int x0, int y0, int width, int height) {
  std::istringstream in(ppm);
  std::string magic;
  int imageWidth = 0, imageHeight = 0, maxValue = 0;
  in >> magic >> imageWidth >> imageHeight >> maxValue;
  in.get();
  std::set<std::uint32_t> colours;
  if (magic != "P6" || maxValue != 255)
    return colours;
  const std::string pixels(std::istreambuf_iterator<char>(in), {});
  for (int y = y0; y < y0 + height && y < imageHeight; ++y) {
    for (int x = x0; x < x0 + width && x < imageWidth; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * imageWidth + x) * 3;
      if (at + 2 >= pixels.size())
        return colours;
      colours.insert(static_cast<std::uint8_t>(pixels[at]) << 16 |
                     static_cast<std::uint8_t>(pixels[at + 1]) << 8 |
                     static_cast<std::uint8_t>(pixels[at + 2]));
    }
  }
  return colours;
}

TEST_F(RealWindowTest, ClicksKeysClipboardAndPixelsReachTheApp) {
  const std::string link = "https://www.tiktok.com/@someone/video/7312345678901234567";
  std::ofstream(dir_ / "clipboard") << link;
  // -quiet keeps xclip in the foreground, serving the selection until ended.
  xclip_ = Child::start({"xclip", "-selection", "clipboard", "-quiet"}, dir_ / "clipboard",
                        dir_ / "xclip-output");
  ASSERT_TRUE(xclip_) << "xclip is needed";

  probe_ = Child::start({RECLIP_DESKTOP_PROBE}, {}, dir_ / "probe-output");
  ASSERT_TRUE(probe_);
  ASSERT_TRUE(probePrinted("ready")) << probeOutput();
  auto found = run({"xdotool", "search", "--sync", "--name", "^Reclip$"});
  ASSERT_TRUE(found && !found->empty()) << "no window titled Reclip";
  const std::string window = found->substr(0, found->find('\n'));

  // The text field at (20, 100), the button at (20, 200), both 350 wide.
  ASSERT_TRUE(run({"xdotool", "windowfocus", "--sync", window}));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "100", "120", "click", "1"}));
  ASSERT_TRUE(run({"xdotool", "key", "--window", window, "ctrl+v"}));
  ASSERT_TRUE(run({"xdotool", "type", "--window", window, "--delay", "30", "?x"}));
  ASSERT_TRUE(run({"xdotool", "key", "--window", window, "BackSpace"}));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "195", "230", "click", "1"}));
  EXPECT_TRUE(probePrinted("tapped field=" + link + "? pasteboard=" + link)) << probeOutput();

  // A text copied while the app runs is what the pasteboard reads next.
  const std::string other = "https://www.tiktok.com/@other/video/42";
  std::ofstream(dir_ / "clipboard") << other;
  xclip_.reset();
  xclip_ = Child::start({"xclip", "-selection", "clipboard", "-quiet"}, dir_ / "clipboard",
                        dir_ / "xclip-output");
  ASSERT_TRUE(xclip_);
  ASSERT_TRUE(waitFor(
      [&] {
        return run({"xclip", "-selection", "clipboard", "-o"}) == other;
      },
      testsupport::kPatience));
  ASSERT_TRUE(run({"xdotool", "mousemove", "--window", window, "195", "230", "click", "1"}));
  EXPECT_TRUE(probePrinted("tapped field=" + link + "? pasteboard=" + other)) << probeOutput();

  // The screenshot shows the drawn window: white, the button's colour, text.
  auto geometry = run({"xdotool", "getwindowgeometry", "--shell", window});
  ASSERT_TRUE(geometry);
  int x = 0, y = 0;
  std::istringstream lines(*geometry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X=", 0) == 0)
      x = std::stoi(line.substr(2));
    if (line.rfind("Y=", 0) == 0)
      y = std::stoi(line.substr(2));
  }
  const std::filesystem::path shot = std::filesystem::current_path() / "desktop_screenshot.ppm";
  ASSERT_TRUE(run({"import", "-window", "root", "-depth", "8", shot.string()}));
  const std::set<std::uint32_t> colours = coloursIn(readFile(shot), x, y, 390, 844);
  EXPECT_GT(colours.size(), 8u) << "the window looks blank; see " << shot;
  EXPECT_TRUE(colours.contains(0xFFFFFF));
  EXPECT_TRUE(colours.contains(0xE6285A)) << "no button in " << shot;

  // Closing the window (SDL turns SIGTERM into the same quit event) ends the loop.
  probe_->signal(SIGTERM);
  EXPECT_EQ(probe_->wait(testsupport::kPatience), 0);
  EXPECT_TRUE(probePrinted("ended"));
}

}  // namespace
