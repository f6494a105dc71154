// Times the cover frame of a 1080p H.264 file (the frame at 1/60 s, as JPEG at
// quality 0.5) made in process against the ffmpeg program doing the same, and
// prints both medians and their ratio. Goal: a ratio of at most 0.5.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/media/AssetImageGenerator.h"
#include "platform/media/ImageCodec.h"

namespace {

namespace fs = std::filesystem;

constexpr int runs = 9;

double medianMilliseconds(const std::function<bool()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) {
      return -1;
    }
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
  fs::path folder = fs::temp_directory_path() / ("reclip-media-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path video = folder / "f.mp4";
  const fs::path jpeg = folder / "out.jpg";
  if (!run("ffmpeg -v quiet -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=5 "
           "-c:v libx264 -pix_fmt yuv420p -y '" +
           video.string() + "'")) {
    std::fprintf(stderr, "the ffmpeg program is needed to make the 1080p video\n");
    fs::remove_all(folder);
    return 1;
  }

  std::size_t coverSize = 0;
  double inProcess = medianMilliseconds([&] {
    auto image = media::AssetImageGenerator(video).copyImage({1, 60});
    if (!image) {
      std::fprintf(stderr, "copyImage: %s\n", image.error().localizedDescription.c_str());
      return false;
    }
    auto bytes = media::ImageCodec::jpegData(*image, 0.5);
    coverSize = bytes ? bytes->size() : 0;
    return bytes.ok();
  });
  double program = medianMilliseconds([&] {
    return run("ffmpeg -v quiet -ss 0.0166667 -i '" + video.string() + "' -frames:v 1 -q:v 5 -y '" +
               jpeg.string() + "'");
  });
  fs::remove_all(folder);
  if (inProcess < 0 || program < 0) {
    return 1;
  }

  std::printf("cover frame of 1920x1080 H.264, median of %d runs\n", runs);
  std::printf("  copyImage + jpegData(0.5): %8.2f ms (%zu bytes)\n", inProcess, coverSize);
  std::printf("  ffmpeg program:            %8.2f ms\n", program);
  std::printf("  ratio: %.3f (goal <= 0.5)\n", inProcess / program);
  return 0;
}
