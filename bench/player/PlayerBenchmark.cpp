// The preview's loop of a 1080p clip, beside the ffmpeg program making the
// same frames in real time, run after run (A B A B):
// - CPU of the whole process (every thread) while the player plays into a
//   390 x 844 point layer at scale 2, aspect fill, drawn by the window's
//   renderer at every frame and sought to the start at every end as the
//   preview does, against the CPU of `ffmpeg -re ... -vf crop,scale,format
//   -f null` over as long; goal: a ratio of at most 1.2. Both make the same
//   pixels: the part of the video the layer shows, scaled bilinearly (luma
//   and chroma) to the layer's pixels in the renderer's 32-bit BGRA;
// - the hold at the loop: the longest gap between two frames delivered
//   around a restart; goal: at most one frame interval.
// Usage: player_bench [seconds per run] [pairs of runs]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/media/Player.h"
#include "platform/render/WindowRenderer.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFramesPerSecond = 30;
constexpr double kClipSeconds = 4;
// Frames at the start of a run, shown while the decoder starts up.
constexpr std::size_t kSettlingFrames = 5;

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double cpuSeconds(const rusage& usage) {
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpuSeconds(usage);
}

// The value `fraction` of the way up the sorted values.
double quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double median(const std::vector<double>& values) {
  return quantile(values, 0.5);
}

struct PlayerRun {
  double cpuShare = 0;  // of one core, over the run's wall time
  double framesPerSecond = 0;
  std::vector<double> restartGaps;  // seconds
  std::vector<double> otherGaps;
};

// What the app does while the preview shows: the player in an aspect-fill
// layer, each frame drawn into the window's pixels, a seek to zero at each end.
PlayerRun playInLayer(const fs::path& clip, double runSeconds) {
  const double cpuBefore = processCpuSeconds();
  const auto start = Clock::now();

  const ui::Rect bounds = ui::Screen::main().bounds();
  const double scale = ui::Screen::main().scale();
  auto root = std::make_shared<ui::View>(bounds);
  root->setBackgroundColor(ui::Color::white());
  auto player = std::make_shared<media::Player>(foundation::URL::fileURL(clip));
  auto layer = ui::PlayerLayer::make(player);
  layer->setVideoGravity(ui::ContentGravity::resizeAspectFill);
  layer->setFrame({{0, 0}, bounds.size});
  root->layer().addSublayer(layer);

  render::WindowRenderer renderer;
  const int width = static_cast<int>(bounds.width() * scale);
  const int height = static_cast<int>(bounds.height() * scale);
  std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height);
  const render::PixelBuffer target{reinterpret_cast<std::uint8_t*>(window.data()), width, height,
                                   width * 4};

  auto draw = [&] {
    if (!renderer.render(*root, target, scale))
      std::fprintf(stderr, "render failed\n");
  };
  // The layer's own handler asks its window for a redraw, which comes on a
  // later turn of the run loop; this one does the same without a window.
  std::vector<Clock::time_point> frameTimes;
  std::vector<std::size_t> restarts;  // indexes of the first frame of each new pass
  bool drawQueued = false;
  player->setFrameReadyHandler([&] {
    if (std::exchange(drawQueued, true))
      return;
    dispatch::Queue::main().async([&] {
      drawQueued = false;
      draw();
      frameTimes.push_back(Clock::now());
    });
  });
  auto token = std::make_shared<int>();
  foundation::NotificationCenter::defaultCenter().addObserver(
      token, media::PlayerItem::kDidPlayToEndTimeNotification,
      [&](const foundation::Notification&) {
        // A draw still queued shows the pass's last frame.
        restarts.push_back(frameTimes.size() + (drawQueued ? 1 : 0));
        player->currentItem()->seek({0, 1});
      });
  player->setActionAtItemEnd(media::ActionAtItemEnd::none);
  draw();  // as a window's first draw, which sizes the frames
  player->play();
  dispatch::RunLoop::main().runUntil([] { return false; }, dispatch::seconds(runSeconds));
  token.reset();
  player.reset();
  layer.reset();
  dispatch::RunLoop::main().runUntilIdle();  // the draws queued, which use this run's locals

  PlayerRun run;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuShare = (processCpuSeconds() - cpuBefore) / wall;
  if (frameTimes.size() > 1) {
    run.framesPerSecond =
        static_cast<double>(frameTimes.size() - 1) /
        std::chrono::duration<double>(frameTimes.back() - frameTimes.front()).count();
  }
  // The gap at each restart, from the pass's last frame to the next pass's
  // first, and every other gap between frames once playback settled.
  std::vector<bool> atRestart(frameTimes.size(), false);
  for (std::size_t first : restarts) {
    if (first > 0 && first < frameTimes.size())
      atRestart[first] = true;
  }
  for (std::size_t i = kSettlingFrames; i < frameTimes.size(); ++i) {
    const double gap = std::chrono::duration<double>(frameTimes[i] - frameTimes[i - 1]).count();
    (atRestart[i] ? run.restartGaps : run.otherGaps).push_back(gap);
  }
  return run;
}

// The ffmpeg program's CPU share over its wall time, from wait4; -1 when it failed.
double ffmpegCpuShare(const std::string& arguments) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", ("exec ffmpeg " + arguments).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return cpuSeconds(usage) / std::chrono::duration<double>(Clock::now() - start).count();
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

void printLoad(const char* when) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
  const double runSeconds = argc > 1 ? std::atof(argv[1]) : 12;
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (runSeconds <= 0 || pairs <= 0) {
    std::fprintf(stderr, "usage: %s [seconds per run] [pairs of runs]\n", argv[0]);
    return 2;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("reclip-player-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // A container of its own, the preview's screen, no sound device.
  setenv("RECLIP_HOME", folder.c_str(), 1);
  setenv("RECLIP_SCREEN", "390x844", 1);
  setenv("RECLIP_SCALE", "2", 1);
  setenv("RECLIP_HEADLESS", "1", 1);

  const fs::path clip = folder / "clip.mp4";
  if (ffmpegCpuShare("-v quiet -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=4 "
                     "-c:v libx264 -pix_fmt yuv420p -y " +
                     quoted(clip)) < 0) {
    std::fprintf(stderr, "the ffmpeg program is needed to make the 1080p clip\n");
    fs::remove_all(folder);
    return 1;
  }
  const ui::Size points = ui::Screen::main().bounds().size;
  const double scale = ui::Screen::main().scale();
  const int width = static_cast<int>(points.width * scale);
  const int height = static_cast<int>(points.height * scale);
  // Aspect fill: the middle of the video in the layer's proportions, scaled
  // to the layer's pixels as the player's scaler does (bilinear, chroma
  // interpolated to every pixel), in the pixel format the player draws.
  const std::string size = std::to_string(width) + ":" + std::to_string(height);
  const std::string reference =
      "-v quiet -re -stream_loop -1 -i " + quoted(clip) + " -t " + std::to_string(runSeconds) +
      " -vf crop=ih*" + std::to_string(width) + "/" + std::to_string(height) + ":ih,scale=" + size +
      ":flags=bilinear+full_chroma_int,format=bgra -f null -";

  std::printf(
      "preview loop of a 1920x1080 30 fps H.264 clip (%.0f s) into %dx%d pixels, %d x %.0f s"
      " runs a side\n",
      kClipSeconds, width, height, pairs, runSeconds);
  printLoad("before");
  std::vector<double> ratios;
  std::vector<double> restartGaps;
  std::vector<double> otherGaps;
  for (int pair = 1; pair <= pairs; ++pair) {
    const PlayerRun app = playInLayer(clip, runSeconds);
    const double program = ffmpegCpuShare(reference);
    if (program <= 0) {
      std::fprintf(stderr, "ffmpeg %s failed\n", reference.c_str());
      fs::remove_all(folder);
      return 1;
    }
    ratios.push_back(app.cpuShare / program);
    restartGaps.insert(restartGaps.end(), app.restartGaps.begin(), app.restartGaps.end());
    otherGaps.insert(otherGaps.end(), app.otherGaps.begin(), app.otherGaps.end());
    std::printf(
        "  pair %d: player %5.1f %% of a core at %4.1f fps, ffmpeg %5.1f %%: ratio %.2f;"
        " %zu restarts\n",
        pair, 100 * app.cpuShare, app.framesPerSecond, 100 * program, ratios.back(),
        app.restartGaps.size());
  }
  printLoad("after");
  fs::remove_all(folder);

  std::printf("CPU ratio player / ffmpeg: min %.2f, median %.2f (goal <= 1.2)\n",
              *std::min_element(ratios.begin(), ratios.end()), median(ratios));
  if (restartGaps.empty() || otherGaps.empty()) {
    std::printf("hold at the loop: no restart seen\n");
    return 1;
  }
  std::printf(
      "hold at the loop, the gap from a pass's last frame to the next one's first:"
      " median %.1f ms, max %.1f ms over %zu restarts (goal <= one frame, %.1f ms)\n",
      1000 * median(restartGaps), 1000 * *std::max_element(restartGaps.begin(), restartGaps.end()),
      restartGaps.size(), 1000 / kFramesPerSecond);
  std::printf(
      "  every other gap between frames: median %.1f ms, 95th percentile %.1f ms,"
      " max %.1f ms\n",
      1000 * median(otherGaps), 1000 * quantile(otherGaps, 0.95),
      1000 * *std::max_element(otherGaps.begin(), otherGaps.end()));
  return 0;
}
