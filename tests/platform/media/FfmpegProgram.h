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

  // The frame ffmpeg picks at `seconds`, in the stored orientation (no
  // rotation applied), as native 0xAARRGGBB words.
  static std::optional<std::vector<std::uint32_t>> frameAt(const std::filesystem::path& file,
                                                           double seconds);
};

}  // namespace media
