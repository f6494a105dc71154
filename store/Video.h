#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace store {

// The in-memory record of one repost, shared by reference (never copied) by
// the list `videos`, the preview screen and the retrieval chain.
class Video {
 public:
  // Empty bytes, no URLs, the current date, zero counts, an empty name.
  Video();

  foundation::Bytes cover_image_data;         // JPEG bytes of the cover frame
  std::optional<foundation::URL> local_url;   // nothing sets or reads it
  std::optional<foundation::URL> tiktok_url;  // the video's final platform address
  foundation::Date repostDate;
  std::int64_t viewCount = 0;
  std::int64_t likeCount = 0;
  std::int64_t commentCount = 0;
  std::int64_t shareCount = 0;
  std::string videoName;  // the file name in Documents
};

}  // namespace store
