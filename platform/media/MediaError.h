#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace media {

inline constexpr const char* mediaErrorDomain = "media";

enum class MediaErrorCode {
  cannotOpen = 1,
  cannotRead,
  noVideoTrack,
  cannotDecode,
  noFrame,
  invalidTime,
  unsupportedFormat,
  cannotEncode,
};

// An error of domain "media" with the given code and readable description.
foundation::Error mediaError(MediaErrorCode code, std::string description);

}  // namespace media
