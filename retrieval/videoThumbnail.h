#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/media/Image.h"

namespace retrieval {

// The frame of a local video file at 1/60 s; the error, after a console line
// with it, when no frame can be made.
foundation::Result<media::Image> videoThumbnail(const foundation::URL& url);

}  // namespace retrieval
