/*
 * Grabs one still frame of a local video through the media image generator and logs the reason
 * when no frame comes back.
 */
#include "retrieval/videoThumbnail.h"

#include "platform/foundation/Console.h"
#include "platform/media/AssetImageGenerator.h"

namespace retrieval {

foundation::Result<media::Image> videoThumbnail(const foundation::URL& url) {
  media::AssetImageGenerator generator(url.filePath());
  auto image = generator.copyImage(media::MediaTime{1, 60});
  if (!image)
    foundation::Console::log(image.error().description());
  return image;
}

}  // namespace retrieval
