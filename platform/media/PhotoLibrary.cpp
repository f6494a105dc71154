/*
 * Adds copies of video files to a library folder. performChanges runs the caller's block on one
 * serial queue while a thread-local list collects the requests the block creates. Each request's
 * file is then checked for a frame and copied in, in order. The first failure stops the rest and
 * is passed to the completion.
 */
#include "platform/media/PhotoLibrary.h"

#include <cassert>
#include <cstdlib>
#include <system_error>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"
#include "platform/media/AssetImageGenerator.h"
#include "platform/media/MediaError.h"

namespace media {

namespace {

// The requests of the change block running on this thread; null outside one.
thread_local std::vector<std::shared_ptr<AssetChangeRequest>>* currentRequests = nullptr;

// Every change block runs on this one serial queue, so blocks never overlap and the request list
// belongs to one block at a time.
dispatch::Queue& libraryQueue() {
  static const std::shared_ptr<dispatch::Queue> queue = dispatch::Queue::makeSerial("photos");
  return *queue;
}

// Returns nothing on success. Otherwise it returns the first failure: no file URL, no regular
// file, no frame at time 0, no folder, or a failed copy.
std::optional<foundation::Error> addVideo(const foundation::URL& fileURL) {
  if (!fileURL.isFileURL())
    return mediaError(MediaErrorCode::cannotOpen, "Not a file: " + fileURL.absoluteString());
  const std::filesystem::path source = fileURL.filePath();
  std::error_code error;
  if (!std::filesystem::is_regular_file(source, error))
    return mediaError(MediaErrorCode::cannotOpen, "No file at " + source.string());
  // The library takes videos only: the file must give a frame.
  if (auto frame = AssetImageGenerator(source).copyImage({0, 1}); !frame)
    return frame.error();

  const std::filesystem::path folder = PhotoLibrary::directory();
  std::filesystem::create_directories(folder, error);
  if (error)
    return mediaError(MediaErrorCode::cannotOpen,
                      "Cannot make " + folder.string() + ": " + error.message());
  const std::filesystem::path target =
      foundation::FileManager::freeFileName(folder, source.filename().string());
  if (auto copied = foundation::FileManager::copyAtomically(source, target); !copied)
    return copied.error();
  return std::nullopt;
}

}  // namespace

std::shared_ptr<AssetChangeRequest> AssetChangeRequest::creationRequestForAssetFromVideo(
    const foundation::URL& fileURL) {
  // With asserts compiled out, a call outside a block still returns a request, but it is recorded
  // nowhere and so never carried out.
  assert(currentRequests != nullptr && "asset change request outside PhotoLibrary::performChanges");
  std::shared_ptr<AssetChangeRequest> request(new AssetChangeRequest(fileURL));
  if (currentRequests != nullptr)
    currentRequests->push_back(request);
  return request;
}

PhotoLibrary& PhotoLibrary::shared() {
  static PhotoLibrary library;
  return library;
}

std::filesystem::path PhotoLibrary::directory() {
  if (auto configured = foundation::Settings::current().value("photosDir"))
    return *configured;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / "Videos";
}

void PhotoLibrary::performChanges(std::function<void()> changes, Completion completion) {
  libraryQueue().async([changes = std::move(changes), completion = std::move(completion)] {
    std::vector<std::shared_ptr<AssetChangeRequest>> requests;
    // Set only while changes() runs, so only requests made synchronously inside it are collected.
    currentRequests = &requests;
    changes();
    currentRequests = nullptr;

    std::optional<foundation::Error> failure;
    // Requests run in creation order; copies made before a failure stay in the folder.
    for (const auto& request : requests) {
      failure = addVideo(request->fileURL());
      if (failure)
        break;
    }
    // With no requests the loop is skipped and success is reported.
    if (completion)
      completion(!failure, std::move(failure));
  });
}

}  // namespace media
