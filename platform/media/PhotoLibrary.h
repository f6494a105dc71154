#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace media {

// A request, made inside `PhotoLibrary::performChanges`, to add the video file
// at a file URL to the library.
class AssetChangeRequest {
 public:
  // Outside a change block the request is refused (a programming error).
  static std::shared_ptr<AssetChangeRequest> creationRequestForAssetFromVideo(
      const foundation::URL& fileURL);

  const foundation::URL& fileURL() const { return fileURL_; }

 private:
  explicit AssetChangeRequest(foundation::URL fileURL) : fileURL_(std::move(fileURL)) {}
  foundation::URL fileURL_;
};

// The user's photo library: a folder (setting `photosDir`, else ~/Videos)
// that takes copies of video files. Changes run on the library's own queue.
class PhotoLibrary {
 public:
  using Completion = std::function<void(bool success, std::optional<foundation::Error> error)>;

  static PhotoLibrary& shared();

  // Runs `changes` on the library's queue, then carries out the requests it
  // made: each video is copied in whole under a name not yet taken. Then
  // `completion` runs on the same queue, once: success when every request
  // was carried out, else the first error (a missing file, no video in it).
  void performChanges(std::function<void()> changes, Completion completion);

  // Where the library keeps its files.
  static std::filesystem::path directory();

 private:
  PhotoLibrary() = default;
};

}  // namespace media
