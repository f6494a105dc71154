// The cover frame of a 1080p H.264 file (the frame at 1/60 s, as JPEG at
// quality 0.5), made by the app's code side by side with a plain libav
// decode of the same frame encoded by the same JPEG encoder at the same
// quality, in turns in one process. Goal: on par (a ratio of at most 1.1).

#include <turbojpeg.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/PairedRuns.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/ImageCodec.h"

namespace {

namespace fs = std::filesystem;

constexpr int rounds = 15;
constexpr int jpegQuality = 50;  // ImageCodec's 0.5

std::size_t appCover(const fs::path& video) {
  auto image = media::AssetImageGenerator(video).copyImage({1, 60});
  if (!image)
    return 0;
  auto bytes = media::ImageCodec::jpegData(*image, jpegQuality / 100.0);
  return bytes ? bytes->size() : 0;
}

// The reference: open, seek back to the frame at 1/60 s, decode up to it,
// convert to 32-bit BGRA and encode, with nothing else around it.
std::size_t libavCover(const fs::path& video) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, video.c_str(), nullptr, nullptr) != 0)
    return 0;
  std::size_t size = 0;
  const AVCodec* codec = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int index = -1;
  if (avformat_find_stream_info(input, nullptr) >= 0 &&
      (index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) >= 0 &&
      (decoder = avcodec_alloc_context3(codec)) &&
      avcodec_parameters_to_context(decoder, input->streams[index]->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    AVStream* stream = input->streams[index];
    const std::int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const std::int64_t target = start + av_rescale_q(1, AVRational{1, 60}, stream->time_base);
    av_seek_frame(input, index, target, AVSEEK_FLAG_BACKWARD);
    bool found = false;
    while (!found && av_read_frame(input, packet) >= 0) {
      if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) {
        while (!found && avcodec_receive_frame(decoder, frame) >= 0)
          found = frame->best_effort_timestamp >= target;
      }
      av_packet_unref(packet);
    }
    if (found) {
      const int width = frame->width;
      const int height = frame->height;
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4 + 64);
      SwsContext* scaler =
          sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                         AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
      std::uint8_t* planes[1] = {pixels.data()};
      const int strides[1] = {width * 4};
      sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides);
      sws_freeContext(scaler);
      tjhandle compressor = tjInitCompress();
      unsigned char* jpeg = nullptr;
      unsigned long jpegSize = 0;
      if (tjCompress2(compressor, pixels.data(), width, width * 4, height, TJPF_BGRA, &jpeg,
                      &jpegSize, TJSAMP_420, jpegQuality, 0) == 0)
        size = jpegSize;
      tjFree(jpeg);
      tjDestroy(compressor);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return size;
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
  fs::path folder = fs::temp_directory_path() / ("reclip-media-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path video = folder / "f.mp4";
  if (!run("ffmpeg -v quiet -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=5 "
           "-c:v libx264 -pix_fmt yuv420p -y '" +
           video.string() + "'")) {
    std::fprintf(stderr, "the ffmpeg program is needed to make the 1080p video\n");
    fs::remove_all(folder);
    return 1;
  }
  av_log_set_level(AV_LOG_QUIET);
  const std::string load = bench::loadAverage();

  std::size_t appBytes = 0;
  std::size_t libavBytes = 0;
  // Once each first, so both run on a warm page cache and loaded libraries.
  appCover(video);
  libavCover(video);
  const bench::Pairs pairs = bench::interleave(
      rounds,
      [&] {
        return bench::timeOrExit("the app's cover",
                                 [&] { return (appBytes = appCover(video)) > 0; });
      },
      [&] {
        return bench::timeOrExit("the libav cover",
                                 [&] { return (libavBytes = libavCover(video)) > 0; });
      });
  fs::remove_all(folder);

  std::printf("cover frame of 1920x1080 H.264 at 1/60 s, JPEG quality %d, load average %s\n",
              jpegQuality, load.c_str());
  bench::printPairs(stdout, "copyImage + jpegData", "plain libav + TurboJPEG", pairs, 1.1);
  std::printf("  JPEG sizes: %zu and %zu bytes\n", appBytes, libavBytes);
  return 0;
}
