#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/DownloadResponse.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/Progress.h"
#include "store/Video.h"

namespace retrieval {

// Notifications a repost run posts on the default centre.
inline constexpr const char* progressNotification = "Progress";  // userInfo "ProgressCompleted"
inline constexpr const char* progressCompletedKey = "ProgressCompleted";
inline constexpr const char* failedNotification = "Failed";
inline constexpr const char* fetchVideoDataFailedNotification = "fetchVideoDataFailed";

// Turns a pasted link into a filled `Video`: resolves the link, looks the
// video up, downloads it with progress, takes its cover and its counts. A run
// keeps its state only in what its callbacks capture. Every road that does not
// end in the completion with a `Video` posts "Failed", so the home screen
// always leaves its loading view.
class MediaManager : public std::enable_shared_from_this<MediaManager> {
 public:
  // Called at most once per run: with the filled `Video` on the main queue,
  // or with none on the URL session's queue when the lookup has no list.
  using Completion = std::function<void(std::shared_ptr<store::Video>)>;
  // The copy's name in Documents, and the client's own file beside it, which
  // a run that fails after the download removes with the copy.
  using DownloadCompletion =
      std::function<void(const std::string& storedFileName, const foundation::URL& downloadedFile)>;

  static const std::shared_ptr<MediaManager>& shared();

  // Starts the HEAD request of `link` and returns at once.
  void fetchVideo(const std::string& link, Completion completion);
  void downloadVideo(const std::string& url, DownloadCompletion completion);
  void fetchVideoStatistics(std::shared_ptr<store::Video> video, Completion completion);

  // The run's callbacks, in the order they run.
  // The body and the error are not looked at: a failed HEAD goes on with the
  // empty address.
  void headResponseHandler(const Completion& completion,
                           const std::optional<foundation::Bytes>& data,
                           const std::optional<net::HTTPURLResponse>& response,
                           const std::optional<foundation::Error>& error);
  void indexResponseHandler(const std::string& resolvedAddress, const Completion& completion,
                            const std::optional<foundation::Bytes>& data,
                            const std::optional<net::HTTPURLResponse>& response,
                            const std::optional<foundation::Error>& error);
  static void downloadProgressHandler(const net::Progress& progress);
  void downloadResponseHandler(const DownloadCompletion& completion,
                               const net::DownloadResponse& response);
  void downloadCompletionHandler(const std::shared_ptr<store::Video>& video,
                                 const Completion& completion, const std::string& storedFileName,
                                 const foundation::URL& downloadedFile);
  void statisticsResponseHandler(const std::shared_ptr<store::Video>& video,
                                 const Completion& completion,
                                 std::optional<foundation::Bytes> data,
                                 std::optional<net::HTTPURLResponse> response,
                                 const std::optional<foundation::Error>& error);
  static void statisticsParseBlock(const std::optional<net::HTTPURLResponse>& response,
                                   const std::optional<foundation::Bytes>& data,
                                   const std::shared_ptr<store::Video>& video,
                                   const Completion& completion);
};

}  // namespace retrieval
