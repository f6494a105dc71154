/*
 * Runs the installed ffmpeg through the shell, either to test that it is present or to write one
 * decoded frame to a raw BGRA file. frameAt then reads that file back as words.
 */
#include "tests/platform/media/FfmpegProgram.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace media {

bool FfmpegProgram::exists() {
  return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

bool FfmpegProgram::run(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -v error " + arguments;
  return std::system(command.c_str()) == 0;
}

std::optional<std::vector<std::uint32_t>> FfmpegProgram::frameAt(const std::filesystem::path& file,
                                                                 double seconds,
                                                                 Orientation orientation) {
  // Into the test's own folder, never beside a fixture.
  const std::filesystem::path out =
      std::filesystem::path(std::getenv("RECLIP_HOME")) / (file.filename().string() + ".frame.raw");
  std::ostringstream arguments;
  // Seven significant digits, so 1/60 reaches ffmpeg as 0.01666667.
  arguments.precision(7);
  if (orientation == Orientation::stored)
    arguments << "-noautorotate ";
  // Placing -ss before -i makes ffmpeg seek in the input before decoding.
  arguments << "-ss " << seconds << " -i '" << file.string() << "' ";
  if (orientation == Orientation::upsideDown)
    arguments << "-vf hflip,vflip ";
  arguments << "-frames:v 1 -f rawvideo -pix_fmt bgra -y '" << out.string() << "'";
  if (!run(arguments.str()))
    return std::nullopt;
  std::ifstream in(out, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    auto byte = [&](int k) { return static_cast<std::uint32_t>(std::uint8_t(bytes[i * 4 + k])); };
    // bgra writes the bytes B, G, R, A for each pixel. Packing them with A highest gives
    // 0xAARRGGBB: the bytes 30 20 10 FF become 0xFF102030.
    words[i] = byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
  }
  return words;
}

}  // namespace media
