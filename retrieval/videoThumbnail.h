#pragma once

#include <optional>

#include "platform/foundation/URL.h"
#include "platform/media/Image.h"

namespace retrieval {

// The frame of a local video file at 1/60 s; none, after a console line with
// the error, when no frame can be made.
std::optional<media::Image> videoThumbnail(const foundation::URL& url);

}  // namespace retrieval
