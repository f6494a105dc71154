#pragma once

#include <cstdint>

namespace media {

// A time in a media file as a rational number of seconds: value / timescale.
struct MediaTime {
  std::int64_t value = 0;
  std::int32_t timescale = 1;

  double seconds() const { return static_cast<double>(value) / timescale; }
};

}  // namespace media
