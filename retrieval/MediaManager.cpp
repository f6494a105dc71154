/*
 * Runs one repost as a chain of callbacks: a HEAD request resolves the pasted link, and the index
 * lookup of that address lists video addresses. The first address is downloaded and stored in
 * Documents under a fresh name, a cover frame is taken from the stored copy, and the info lookup
 * fills in the counts. The callbacks capture the manager through shared_from_this, along with the
 * Video being filled and the completion, so the manager stays alive while any of the run's
 * requests is pending.
 */
#include "retrieval/MediaManager.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UUID.h"
#include "platform/media/ImageCodec.h"
#include "platform/media/MediaError.h"
#include "platform/net/DownloadClient.h"
#include "platform/net/DownloadRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionTask.h"
#include "retrieval/LookupAPI.h"
#include "retrieval/documentsFileURL.h"
#include "retrieval/videoThumbnail.h"
#include "store/urlValue.h"

namespace retrieval {

namespace {

using foundation::Console;

constexpr double coverQuality = 0.5;

void post(const char* name, foundation::Value::Table userInfo = {}) {
  foundation::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
}

void postFailed() {
  post(failedNotification);
}

std::string responseDescription(const std::optional<net::HTTPURLResponse>& response) {
  return response ? response->description() : std::string();
}

// The "video" member as a list of texts; none when it is missing or holds
// anything but texts.
std::optional<std::vector<std::string>> textList(const foundation::Value& value) {
  // Not a list gives none; a list with any non-text element also gives none, even if the others
  // are texts, and an empty list gives an empty vector.
  const auto* list = value.list();
  if (!list)
    return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(list->size());
  for (const auto& element : *list) {
    const auto* text = element.text();
    if (!text)
      return std::nullopt;
    texts.push_back(*text);
  }
  return texts;
}

// A count is a whole number in the signed 64-bit range; anything else is 0.
std::int64_t countValue(const foundation::Value& value) {
  // When wholeNumber reads nothing the count is 0, so a bad count never fails the run.
  return value.wholeNumber().value_or(0);
}

foundation::Bytes coverData(const foundation::Result<media::Image>& cover) {
  // A cover that could not be made and a JPEG encoding that fails both store empty bytes.
  if (!cover)
    return {};
  auto jpeg = media::ImageCodec::jpegData(*cover, coverQuality);
  return jpeg ? std::move(jpeg).value() : foundation::Bytes{};
}

// The file holds no video stream at all (an error page, a sound), unlike a
// video whose frame could not be made.
bool holdsNoVideo(const foundation::Error& error) {
  using media::MediaErrorCode;
  // Errors from other domains are not read as no video, so the run goes on with an empty cover.
  if (error.domain != media::mediaErrorDomain)
    return false;
  const auto code = static_cast<MediaErrorCode>(error.code);
  return code == MediaErrorCode::cannotOpen || code == MediaErrorCode::cannotRead ||
         code == MediaErrorCode::noVideoTrack;
}

// What a failed run downloaded is no repost's file: nothing of it stays.
void discard(const foundation::URL& file) {
  // This is the error_code overload: a file already gone or not removable neither throws nor stops
  // the failure from being posted.
  std::error_code ignored;
  std::filesystem::remove(file.filePath(), ignored);
}

}  // namespace

const std::shared_ptr<MediaManager>& MediaManager::shared() {
  // Created once on first use; being held by a shared_ptr is what lets the callbacks call
  // shared_from_this.
  static const auto instance = std::make_shared<MediaManager>();
  return instance;
}

void MediaManager::fetchVideo(const std::string& link, Completion completion) {
  const auto url = store::urlValue(foundation::Value(foundation::URL::fromString(link)));
  auto task = net::URLSession::shared().dataTask(
      LookupAPI::headRequest(url), [self = shared_from_this(), completion = std::move(completion)](
                                       auto data, auto response, auto error) {
        self->headResponseHandler(completion, data, response, error);
      });
  task->resume();
}

void MediaManager::headResponseHandler(const Completion& completion,
                                       const std::optional<foundation::Bytes>&,
                                       const std::optional<net::HTTPURLResponse>& response,
                                       const std::optional<foundation::Error>&) {
  // With no response the address is empty, and the index request below is still built with an
  // empty url value.
  const std::string resolvedAddress = response ? response->url().absoluteString() : std::string();
  Console::log(resolvedAddress);
  Console::log("****");

  auto request = LookupAPI::indexRequest(resolvedAddress);
  if (!request) {
    postFailed();
    return;
  }
  auto task = net::URLSession::shared().dataTask(
      std::move(*request), [self = shared_from_this(), resolvedAddress, completion](
                               auto data, auto response, auto error) {
        self->indexResponseHandler(resolvedAddress, completion, data, response, error);
      });
  task->resume();
}

void MediaManager::indexResponseHandler(const std::string& resolvedAddress,
                                        const Completion& completion,
                                        const std::optional<foundation::Bytes>& data,
                                        const std::optional<net::HTTPURLResponse>& response,
                                        const std::optional<foundation::Error>& error) {
  if (error) {
    Console::log(error->description());
    postFailed();
    return;
  }
  Console::log(responseDescription(response));

  // A missing body is no JSON either.
  auto parsed = foundation::JSON::parse(data.value_or(foundation::Bytes{}));
  if (!parsed) {
    Console::log("fdlsk");
    postFailed();
    Console::log("Error Parsing Object");
    return;
  }

  // The Video is made before the body is checked, and tiktok_url holds none if the resolved
  // address does not parse.
  auto video = std::make_shared<store::Video>();
  video->repostDate = foundation::Date::now();
  video->tiktok_url = foundation::URL::fromString(resolvedAddress);

  Console::log(parsed->description());
  if (!parsed->table()) {
    postFailed();
    return;
  }
  auto addresses = textList((*parsed)["video"]);
  if (!addresses) {
    // The only path that calls the completion with none; it runs before Failed is posted.
    completion(nullptr);
    postFailed();
    return;
  }
  // Only the first address is downloaded; an empty list or an empty first text posts Failed
  // without calling the completion.
  if (addresses->empty() || addresses->front().empty()) {
    postFailed();
    return;
  }
  // The callback captures the Video so that downloadCompletionHandler can fill it with the stored
  // name and the cover.
  downloadVideo(addresses->front(), [self = shared_from_this(), video, completion](
                                        const std::string& storedFileName,
                                        const foundation::URL& downloadedFile) {
    self->downloadCompletionHandler(video, completion, storedFileName, downloadedFile);
  });
}

void MediaManager::downloadVideo(const std::string& url, DownloadCompletion completion) {
  // Progress goes to a utility-class global queue and the response to the main queue, so the copy
  // and cover steps run on main.
  net::DownloadClient::shared()
      .download(url)
      ->downloadProgress(dispatch::Queue::global(dispatch::QualityOfService::utility),
                         &MediaManager::downloadProgressHandler)
      .validate()
      .response(dispatch::Queue::main(),
                [self = shared_from_this(),
                 completion = std::move(completion)](const net::DownloadResponse& response) {
                  self->downloadResponseHandler(completion, response);
                });
}

void MediaManager::downloadProgressHandler(const net::Progress& progress) {
  const double fraction = progress.fractionCompleted();
  // A NaN or infinite fraction posts nothing, so the cast below never converts one.
  if (!std::isfinite(fraction))
    return;
  // Truncates toward zero: 0.456 gives 45, 0.999 gives 99, and only a whole 1.0 reaches 100.
  const auto percent = static_cast<std::int64_t>(fraction * 100.0);
  post(progressNotification, {{progressCompletedKey, std::to_string(percent)}});
}

void MediaManager::downloadResponseHandler(const DownloadCompletion& completion,
                                           const net::DownloadResponse& response) {
  // An error page, a cut transfer or a file that could not be stored is no video.
  if (!response.fileURL || response.error) {
    if (response.error)
      Console::log(response.error->description());
    if (response.fileURL)
      discard(*response.fileURL);
    postFailed();
    return;
  }
  // A fresh UUID for each run, so stored copies never overwrite each other.
  const std::string storedFileName = foundation::UUID().uuidString() + ".mp4";
  auto documents = foundation::AppContainer::documents();
  if (!documents) {
    Console::log("There is no Documents folder to keep the video in");
    postFailed();
    return;
  }
  // Whole or not at all, and never through memory: nothing writes either
  // file again, so a link on the same disk serves as the copy.
  const foundation::Status copied = foundation::FileManager::linkOrCopyAtomically(
      response.fileURL->filePath(), *documents / storedFileName);
  // On failure the client's file is removed before Failed is posted.
  if (!copied) {
    Console::log(copied.error().description());
    discard(*response.fileURL);
    postFailed();
    return;
  }
  // On success the client's file is kept and handed on together with the copy's name.
  completion(storedFileName, *response.fileURL);
}

void MediaManager::downloadCompletionHandler(const std::shared_ptr<store::Video>& video,
                                             const Completion& completion,
                                             const std::string& storedFileName,
                                             const foundation::URL& downloadedFile) {
  video->videoName = storedFileName;
  auto copyURL = documentsFileURL(storedFileName);
  if (!copyURL) {
    postFailed();
    return;
  }
  const auto cover = videoThumbnail(*copyURL);
  // Only a file with no video stream ends the run, removing both files; any other frame error goes
  // on with an empty cover.
  if (!cover && holdsNoVideo(cover.error())) {
    discard(*copyURL);
    discard(downloadedFile);
    postFailed();
    return;
  }
  video->cover_image_data = coverData(cover);
  fetchVideoStatistics(
      video, [completion](std::shared_ptr<store::Video> filled) { completion(std::move(filled)); });
}

void MediaManager::fetchVideoStatistics(std::shared_ptr<store::Video> video,
                                        Completion completion) {
  // Holds none when the resolved address could not be parsed back into a URL.
  if (!video->tiktok_url) {
    Console::log("The video has no platform address to look its counts up by");
    postFailed();
    return;
  }
  auto request = LookupAPI::infoRequest(video->tiktok_url->absoluteString());
  if (!request) {
    postFailed();
    return;
  }
  auto task = net::URLSession::shared().dataTask(
      std::move(*request),
      [self = shared_from_this(), video = std::move(video), completion = std::move(completion)](
          auto data, auto response, auto error) {
        self->statisticsResponseHandler(video, completion, std::move(data), std::move(response),
                                        error);
      });
  task->resume();
}

void MediaManager::statisticsResponseHandler(const std::shared_ptr<store::Video>& video,
                                             const Completion& completion,
                                             std::optional<foundation::Bytes> data,
                                             std::optional<net::HTTPURLResponse> response,
                                             const std::optional<foundation::Error>& error) {
  // A transport error posts fetchVideoDataFailed and then Failed, in that order.
  if (error) {
    Console::log("error");
    post(fetchVideoDataFailedNotification);
    Console::log("ERROR 003");
    postFailed();
    return;
  }
  // Parsing moves to the main queue; the block calls a static member, so it holds no reference to
  // the manager.
  dispatch::Queue::main().async(
      [response = std::move(response), data = std::move(data), video, completion] {
        statisticsParseBlock(response, data, video, completion);
      });
}

void MediaManager::statisticsParseBlock(const std::optional<net::HTTPURLResponse>& response,
                                        const std::optional<foundation::Bytes>& data,
                                        const std::shared_ptr<store::Video>& video,
                                        const Completion& completion) {
  Console::log(responseDescription(response));
  // A missing body parses as empty bytes and so fails the same way bad JSON does.
  auto parsed = foundation::JSON::parse(data.value_or(foundation::Bytes{}));
  if (!parsed) {
    Console::log("Error Parsing Object");
    post(fetchVideoDataFailedNotification);
    Console::log("ERROR 004");
    postFailed();
    return;
  }
  Console::log(parsed->description());
  // A body that parses but is not a table posts both failure notifications, as a parse error does.
  if (!parsed->table()) {
    post(fetchVideoDataFailedNotification);
    postFailed();
    return;
  }
  // Only the four counts are read; each one countValue cannot read becomes 0, so bad statistics
  // never fail the run.
  const foundation::Value& statistics = (*parsed)["statistics"];
  video->viewCount = countValue(statistics["play_count"]);
  video->likeCount = countValue(statistics["digg_count"]);
  video->shareCount = countValue(statistics["share_count"]);
  video->commentCount = countValue(statistics["comment_count"]);
  // The same Video the run created in indexResponseHandler, now with its name, cover and counts.
  completion(video);
}

}  // namespace retrieval
