#pragma once

// The app's store in $RECLIP_HOME filled with numbered reposts, as the store
// benchmarks need it; a failure ends the program.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/coredata/PersistentContainer.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace bench {

// Saves `count` reposts whose covers `cover(i)` gives; the covers' total bytes.
inline std::size_t storeReposts(int count, const std::function<foundation::Bytes(int)>& cover) {
  coredata::PersistentContainer container("CoreData");
  container.loadPersistentStores([](const auto&, const auto& error) {
    if (error) {
      std::fprintf(stderr, "%s\n", error->description().c_str());
      std::exit(1);
    }
  });
  auto& context = container.viewContext();
  std::size_t coverBytes = 0;
  for (int i = 0; i < count; ++i) {
    auto record = context.insertNewObject("VideoModel");
    foundation::Bytes bytes = cover(i);
    coverBytes += bytes.size();
    record->setValue(std::move(bytes), "cover_image_data");
    record->setValue("video-" + std::to_string(i) + ".mp4", "videoName");
    record->setValue(
        *foundation::URL::fromString("https://www.tiktok.com/@a/video/" + std::to_string(i)),
        "tiktok_url");
    record->setValue("2024-03-15 09:26:53 +0000", "repostDate");
    for (const char* key : {"viewCount", "likeCount", "commentCount", "shareCount"})
      record->setValue(std::int64_t{2'400'000} + i, key);
  }
  if (!context.save()) {
    std::fprintf(stderr, "filling the store failed\n");
    std::exit(1);
  }
  return coverBytes;
}

}  // namespace bench
