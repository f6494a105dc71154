// Start-up with 1,000 stored reposts (real-size 1080x1920 covers) against an
// empty store, each launch a fresh process, in turns: from exec to the first
// frame of the home screen rendered at scale 2, and the resident memory then.
// Headless: the launch, its first layout and the renderer's first frame, with
// no window to present it in. Goals: the first frame at most 1.2x the empty
// store's; memory at most the covers' bytes + 60 MiB.
//
//   startup_bench            prepares both stores and prints the figures
//   startup_bench --launch   launches the app in $RECLIP_HOME, renders its
//                            first frame and prints its resident and
//                            anonymous KiB

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/store/StoredReposts.h"
#include "bench/support/PairedRuns.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "screens/AppDelegate.h"

namespace {

namespace fs = std::filesystem;

constexpr int recordCount = 1000;
constexpr int rounds = 9;

// A portrait video frame's cover: soft gradients with some detail, which
// JPEG at quality 0.5 keeps in about the size the cover step gives.
foundation::Bytes cover(int seed) {
  media::Image frame(1080, 1920);
  for (int y = 0; y < frame.height(); ++y) {
    auto* row = frame.data() + static_cast<std::size_t>(y) * frame.stride();
    for (int x = 0; x < frame.width(); ++x) {
      const auto red = static_cast<std::uint8_t>((x / 5 + seed) & 0xff);
      const auto green = static_cast<std::uint8_t>((y / 8) & 0xff);
      const auto blue = static_cast<std::uint8_t>(((x ^ y) >> 4) * 9 & 0xff);
      row[4 * x] = blue;
      row[4 * x + 1] = green;
      row[4 * x + 2] = red;
      row[4 * x + 3] = 255;
    }
  }
  return media::ImageCodec::jpegData(frame, 0.5).value();
}

// A container home whose store holds `count` reposts and whose onboarding is
// done; the covers' total bytes.
std::size_t prepareHome(const fs::path& home, int count) {
  setenv("RECLIP_HOME", home.c_str(), 1);
  foundation::UserDefaults::standard().set("userFirst", "userFirst");
  return bench::storeReposts(count, cover);
}

// A line of /proc/self/status in KiB, such as "VmRSS".
long statusKiB(const char* name) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  const std::string pattern = std::string(name) + ": %ld kB";
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, pattern.c_str(), &kib) == 1)
      break;
  }
  std::fclose(status);
  return kib;
}

int launchMain() {
  // The app's console lines go to /dev/null; the figure to the pipe.
  FILE* results = fdopen(dup(STDOUT_FILENO), "w");
  if (!freopen("/dev/null", "w", stdout))
    return 1;
  ui::Application& application = ui::Application::shared();
  auto delegate = std::make_shared<screens::AppDelegate>();
  application.setDelegate(delegate);
  delegate->didFinishLaunching(application, ui::LaunchOptions{});
  dispatch::RunLoop::main().runUntilIdle();
  render::WindowRenderer renderer;
  if (!delegate->window || !renderer.renderImage(*delegate->window, ui::Screen::main().scale()))
    return 1;
  std::fprintf(results, "%ld %ld\n", statusKiB("VmRSS"), statusKiB("RssAnon"));
  std::fflush(results);
  // The first frame is what is timed; tearing the app down is not.
  _exit(0);
}

struct Launch {
  double seconds = 0;
  long residentKiB = 0;
  long anonymousKiB = 0;  // the resident pages that are not mapped files (libraries)
};

// One launch of this program in `home`, timed from fork to the first frame's
// report.
Launch launch(const std::string& self, const fs::path& home) {
  int output[2];
  if (pipe(output) != 0)
    std::exit(1);
  const auto start = bench::Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    setenv("RECLIP_HOME", home.c_str(), 1);
    execl(self.c_str(), self.c_str(), "--launch", nullptr);
    _exit(127);
  }
  close(output[1]);
  char text[64] = {};
  const ssize_t got = read(output[0], text, sizeof text - 1);
  Launch result{bench::secondsSince(start)};
  if (got <= 0 || std::sscanf(text, "%ld %ld", &result.residentKiB, &result.anonymousKiB) != 2)
    result.residentKiB = -1;
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (result.residentKiB < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a launch failed\n");
    std::exit(1);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--launch")
    return launchMain();

  setenv("RECLIP_SCREEN", "390x844", 1);
  setenv("RECLIP_SCALE", "2", 1);
  setenv("RECLIP_HEADLESS", "1", 1);
  std::string root = (fs::temp_directory_path() / "reclip-startup-bench-XXXXXX").string();
  if (!mkdtemp(root.data()))
    return 1;
  const fs::path full = fs::path(root) / "full";
  const fs::path empty = fs::path(root) / "empty";
  std::size_t coverBytes = 0;
  // Each store is filled in a child, so this process starts nothing of the app.
  for (const auto& [home, count] : {std::pair{full, recordCount}, std::pair{empty, 0}}) {
    int output[2];
    if (pipe(output) != 0)
      return 1;
    if (const pid_t child = fork(); child == 0) {
      const std::size_t bytes = prepareHome(home, count);
      if (write(output[1], &bytes, sizeof bytes) != sizeof bytes)
        _exit(1);
      _exit(0);
    } else {
      std::size_t bytes = 0;
      const bool got = read(output[0], &bytes, sizeof bytes) == sizeof bytes;
      int status = 0;
      waitpid(child, &status, 0);
      if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
      coverBytes += bytes;
      close(output[0]);
      close(output[1]);
    }
  }

  const std::string self = argv[0];
  launch(self, full);
  launch(self, empty);
  const std::string load = bench::loadAverage();
  std::vector<long> fullKiB, fullAnonKiB;
  std::vector<long> emptyKiB, emptyAnonKiB;
  const bench::Pairs pairs = bench::interleave(
      rounds,
      [&] {
        const Launch run = launch(self, full);
        fullKiB.push_back(run.residentKiB);
        fullAnonKiB.push_back(run.anonymousKiB);
        return run.seconds;
      },
      [&] {
        const Launch run = launch(self, empty);
        emptyKiB.push_back(run.residentKiB);
        emptyAnonKiB.push_back(run.anonymousKiB);
        return run.seconds;
      });
  fs::remove_all(root);

  auto medianMiB = [](const std::vector<long>& kib) {
    return bench::median(std::vector<double>(kib.begin(), kib.end())) / 1024;
  };
  const double coversMiB = static_cast<double>(coverBytes) / (1 << 20);
  const double fullMiB = medianMiB(fullKiB);
  std::printf("start-up to the first frame (headless, 390x844 at scale 2), load average %s\n",
              load.c_str());
  bench::printPairs(stdout, "1,000 reposts", "empty store", pairs, 1.2);
  std::printf("memory after start, median resident: %.1f MiB with 1,000 reposts, %.1f MiB empty\n",
              fullMiB, medianMiB(emptyKiB));
  std::printf("  of which not mapped from files: %.1f MiB and %.1f MiB\n", medianMiB(fullAnonKiB),
              medianMiB(emptyAnonKiB));
  std::printf("  goal <= covers %.1f MiB + 60 MiB = %.1f MiB: %s\n", coversMiB, coversMiB + 60,
              fullMiB <= coversMiB + 60 ? "met" : "NOT met");
  return 0;
}
