/*
 * Builds a media-domain foundation::Error whose code is the enum's integer value and whose
 * description is moved in.
 */
#include "platform/media/MediaError.h"

#include <utility>

namespace media {

foundation::Error mediaError(MediaErrorCode code, std::string description) {
  foundation::Error error;
  error.domain = mediaErrorDomain;
  error.code = static_cast<int>(code);
  error.localizedDescription = std::move(description);
  return error;
}

}  // namespace media
