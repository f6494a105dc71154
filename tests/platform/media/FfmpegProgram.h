#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace media {

// The `ffmpeg` program, as the reference our decoding is held against.
class FfmpegProgram {
 public:
  static bool exists();

  // Runs ffmpeg with `arguments` (already quoted for the shell), errors only
  // on stderr; true when it succeeded.
  static bool run(const std::string& arguments);

  // As stored (no display matrix applied), as shown, or shown turned by 180°.
  enum class Orientation { stored, upright, upsideDown };

  // The frame ffmpeg picks at `seconds`, as native 0xAARRGGBB words.
  static std::optional<std::vector<std::uint32_t>> frameAt(
      const std::filesystem::path& file, double seconds,
      Orientation orientation = Orientation::stored);
};

}  // namespace media
