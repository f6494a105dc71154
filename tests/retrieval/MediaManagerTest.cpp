/*
 * Drives MediaManager's repost of a share link against a local LookupServer. The link is followed
 * by HEAD requests, the index lookup names the file, the file is downloaded and copied into
 * Documents, and the info lookup fills the counts. The fixture points the API host and keys at
 * that server through the environment and Settings::reload. It records completion calls and three
 * notifications in a RunRecord, each with its queue and the console's last line. repost turns the
 * main run loop until the run ends, so checks read the record afterwards. Parameterized suites
 * vary the index, info and file answers.
 */
#include "retrieval/MediaManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>

#include "platform/dispatch/Queue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/media/ImageCodec.h"
#include "platform/net/URLSession.h"
#include "retrieval/documentsFileURL.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LookupServer.h"
#include "tests/support/Patience.h"

namespace retrieval {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::LookupServer;
using Answer = LookupServer::Answer;

// The two keys differ, so the header checks can tell which lookup carried which key, and the
// console can be searched for one of them.
constexpr const char* indexKey = "indexkey0123456789abcdefghijklmnopqrstuvwxyz012345";
constexpr const char* infoKey = "infokey00123456789abcdefghijklmnopqrstuvwxyz012345";

// Reads a media fixture from RECLIP_FIXTURES_DIR. A missing file records a non-fatal failure and
// yields an empty string, so the test goes on with an empty body.
std::string fixture(const std::string& name) {
  auto bytes = foundation::FileManager::contentsOf(std::filesystem::path(RECLIP_FIXTURES_DIR) /
                                                   "media" / name);
  EXPECT_TRUE(bytes.ok()) << name;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Wraps members in an info answer: statistics(R"("play_count": 5)") gives {"id": "7",
// "statistics": {"play_count": 5}}, and an empty argument gives an empty statistics object.
std::string statistics(const std::string& members) {
  return R"({"id": "7", "statistics": {)" + members + "}}";
}

// What a run left behind: the completion's calls and the notifications, each
// with the queue it came on.
struct RunRecord {
  struct Event {
    std::string name;
    std::string queue;
    std::string progress;
    std::string lastLine;  // the console's last line when the event came
  };
  // Events come from handlers on other queues as well as from the main one, so every read and
  // write of events takes this lock.
  std::mutex mutex;
  std::vector<Event> events;
  std::shared_ptr<store::Video> video;
  // Set by a notification handler or by the completion, and polled by repost's run loop predicate
  // on the main thread.
  std::atomic<bool> ended = false;

  void add(Event event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  // Progress events are left out, so outcome lists hold only completion calls and failure
  // notifications. progressTexts gives the progress texts separately, in arrival order.
  std::vector<std::string> names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> result;
    for (const auto& event : events) {
      if (event.name != progressNotification)
        result.push_back(event.name);
    }
    return result;
  }
  std::vector<std::string> progressTexts() {
    std::lock_guard lock(mutex);
    std::vector<std::string> result;
    for (const auto& event : events) {
      if (event.name == progressNotification)
        result.push_back(event.progress);
    }
    return result;
  }
  // The first event of that name; "(none)" everywhere when there was none.
  Event first(const std::string& name) {
    // The match is copied out under the lock. The placeholder lets callers read any field without
    // first checking whether the event came.
    std::lock_guard lock(mutex);
    for (const auto& event : events) {
      if (event.name == name)
        return event;
    }
    return {"(none)", "(none)", "(none)", "(none)"};
  }
  std::string queueOf(const std::string& name) { return first(name).queue; }
};

class MediaManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The host takes this server's port and both keys are set before reload, so the manager reads
    // this test's values.
    setenv("RECLIP_API_HOST", ("127.0.0.1:" + std::to_string(server_.port())).c_str(), 1);
    setenv("RECLIP_INDEX_API_KEY", indexKey, 1);
    setenv("RECLIP_INFO_API_KEY", infoKey, 1);
    foundation::Settings::reload();
    // The int's value is never used; the pointer only owns the observations, and TearDown watches
    // it to learn when handlers have returned.
    observer_ = std::make_shared<int>(0);
    for (const char* name :
         {progressNotification, failedNotification, fetchVideoDataFailedNotification}) {
      foundation::NotificationCenter::defaultCenter().addObserver(
          observer_, name, [this, name](const foundation::Notification& notification) {
            std::string progress;
            // Progress text is taken only when the key is present and holds text; other events
            // record an empty string.
            if (auto it = notification.userInfo.find(progressCompletedKey);
                it != notification.userInfo.end() && it->second.text()) {
              progress = *it->second.text();
            }
            // The console snapshot is taken as the event arrives, so tests can see which line was
            // logged just before Failed.
            const auto lines = console_.lines();
            record_.add({name, dispatch::Queue::currentLabel(), progress,
                         lines.empty() ? std::string() : lines.back()});
            // Failed ends a run. A successful run ends through the completion instead, and a
            // completion without a video does not end it, because Failed follows.
            if (std::string(name) == failedNotification)
              record_.ended = true;
          });
    }
  }

  // A notification a download's thread posted may still be in its handler
  // when the case ends; the handler holds the observer until it returns.
  void TearDown() override {
    // The handlers capture this, so the fixture must outlive any handler still running. Dropping
    // the strong pointer and waiting for the weak one to expire waits those handlers out.
    std::weak_ptr<int> inHandler = observer_;
    observer_.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inHandler.expired(); }));
  }

  // A share link that redirects three times to the video's page, an index
  // answer naming `fileBody` as the file, and `infoAnswer` for the counts.
  void serveVideo(const std::string& fileBody, Answer infoAnswer) {
    // The index list puts the local file route first and a placeholder entry second.
    server_.setRoute(
        "/index",
        Answer::json(200, R"({"video": [")" + server_.url("/files/clip.mp4") + R"(", "x"]})"));
    server_.setRoute("/files/clip.mp4", Answer::text(200, fileBody));
    server_.setRoute("/info/index", std::move(infoAnswer));
  }

  void repost(const std::string& link) {
    // The completion logs the queue it ran on. Only a video ends the run here, since a completion
    // with nothing is followed by Failed.
    MediaManager::shared()->fetchVideo(link, [this](std::shared_ptr<store::Video> video) {
      record_.add({video ? "completion(video)" : "completion(none)",
                   dispatch::Queue::currentLabel(), "", ""});
      record_.video = std::move(video);
      if (record_.video)
        record_.ended = true;
    });
    // An ASSERT here leaves only repost. The calling test still runs its own checks, which report
    // what is missing.
    ASSERT_TRUE(dispatch::RunLoop::main().runUntil([this] { return record_.ended.load(); },
                                                   testsupport::kPatience));
    // What the run posts after its end goes through the session's serial
    // queue, then the main one: a round trip through both lets it arrive.
    std::atomic<bool> roundTrip = false;
    net::URLSession::shared().callbackQueue().async(
        [&roundTrip] { dispatch::Queue::main().async([&roundTrip] { roundTrip = true; }); });
    ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return roundTrip.load(); },
                                                   testsupport::kPatience));
  }

  std::string shareLink() const { return server_.url("/s/3"); }
  std::string videoPage() const { return server_.url(LookupServer::videoPath); }

  // Requests are matched on path alone, so a request that carries a query still counts.
  std::vector<LookupServer::Request> requestsTo(const std::string& path) const {
    std::vector<LookupServer::Request> matching;
    for (auto& request : server_.requests()) {
      if (request.path == path)
        matching.push_back(request);
    }
    return matching;
  }

  LookupServer server_;
  foundation::Console::Recorder console_;
  RunRecord record_;
  std::shared_ptr<int> observer_;
};

TEST_F(MediaManagerTest, ShareLinkEndsInAFilledVideo) {
  const std::string clip = fixture("testsrc2-320x240-30fps-2s.mp4");
  // play_count becomes viewCount, digg_count becomes likeCount, share_count becomes shareCount and
  // comment_count becomes commentCount.
  serveVideo(clip, Answer::json(200, statistics(R"("play_count": 2400000, "digg_count": 1200,
                                                   "share_count": 35, "comment_count": 41)")));
  repost(shareLink());

  ASSERT_TRUE(record_.video);
  const store::Video& video = *record_.video;
  EXPECT_EQ(video.viewCount, 2400000);
  EXPECT_EQ(video.likeCount, 1200);
  EXPECT_EQ(video.shareCount, 35);
  EXPECT_EQ(video.commentCount, 41);
  ASSERT_TRUE(video.tiktok_url);
  // The stored page address is where the redirects end, not the share link that was given.
  EXPECT_EQ(video.tiktok_url->absoluteString(), videoPage());
  // The copy's name is an uppercase UUID with the .mp4 extension.
  EXPECT_TRUE(std::regex_match(video.videoName,
                               std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                          "[0-9A-F]{12}\\.mp4")));

  const auto documents = *foundation::AppContainer::documents();
  // The copy must hold exactly the bytes the server sent.
  auto copy = foundation::FileManager::contentsOf(documents / video.videoName);
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(std::string(copy->begin(), copy->end()), clip);
  EXPECT_TRUE(std::filesystem::exists(documents / "clip.mp4")) << "the client's own file stays";

  auto cover = media::ImageCodec::decode(video.cover_image_data);
  ASSERT_TRUE(cover.ok()) << "the cover is a JPEG";
  // The cover keeps the fixture's 320-pixel width.
  EXPECT_EQ(cover->width(), 320);

  EXPECT_THAT(record_.names(), ElementsAre("completion(video)"));
  EXPECT_EQ(record_.queueOf("completion(video)"), "main");
  // The last report travels by the utility queue, the record by the main one.
  dispatch::RunLoop::main().runUntil(
      [this] {
        auto texts = record_.progressTexts();
        return !texts.empty() && texts.back() == "100";
      },
      testsupport::kPatience);
  auto progress = record_.progressTexts();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "100");
  EXPECT_EQ(record_.queueOf(progressNotification), "global.utility");

  // Console order: the video page, a separator, then the index answer's status and video list. The
  // info answer's status and statistics come last.
  auto lines = console_.lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], videoPage());
  EXPECT_EQ(lines[1], "****");
  EXPECT_THAT(lines[2], HasSubstr("Status Code: 200"));
  EXPECT_THAT(lines[3], HasSubstr("video ="));
  EXPECT_THAT(lines[lines.size() - 2], HasSubstr("Status Code: 200"));
  EXPECT_THAT(lines.back(), HasSubstr("statistics ="));
}

TEST_F(MediaManagerTest, RequestsGoOnTheWireAsTheApiExpects) {
  // The page's own query must reach the API whole, inside the one "url" value.
  server_.setRoute("/share", Answer::redirect(server_.url("/video/9?lang=en&u=1")));
  server_.setRoute("/video/9", Answer::text(200, "page"));
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), Answer::json(200, statistics("")));
  repost(server_.url("/share"));

  // Percent-encoding the whole page address keeps its ? and & from splitting into extra query
  // parameters.
  const std::string encodedPage =
      foundation::URL::percentEncodedQueryValue(server_.url("/video/9?lang=en&u=1"));
  ASSERT_EQ(requestsTo("/share").size(), 1u);
  // Each hop of the redirect chain is asked once, with HEAD.
  EXPECT_EQ(requestsTo("/share")[0].method, "HEAD");
  ASSERT_EQ(requestsTo("/video/9").size(), 1u);
  EXPECT_EQ(requestsTo("/video/9")[0].method, "HEAD");

  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  // Host is dropped because the transport adds it. What remains must be exactly the two lookup
  // headers, in order.
  auto lookupHeaders = [](const LookupServer::Request& request) {
    LookupServer::HeaderFields own;
    for (const auto& field : request.headers) {
      if (field.first != "Host")
        own.push_back(field);
    }
    return own;
  };
  auto index = requestsTo("/index");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].method, "GET");
  EXPECT_EQ(index[0].query, "url=" + encodedPage);
  // The index lookup sends lower-case header names, while the info lookup sends mixed case. Both
  // carry the server's host and port as the host value.
  EXPECT_THAT(lookupHeaders(index[0]),
              ElementsAre(std::pair<std::string, std::string>("x-rapidapi-host", host),
                          std::pair<std::string, std::string>("x-rapidapi-key", indexKey)));

  auto info = requestsTo("/info/index");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].method, "GET");
  EXPECT_EQ(info[0].query, "url=" + encodedPage);
  EXPECT_THAT(lookupHeaders(info[0]),
              ElementsAre(std::pair<std::string, std::string>("X-RapidAPI-Host", host),
                          std::pair<std::string, std::string>("X-RapidAPI-Key", infoKey)));

  auto download = requestsTo("/files/clip.mp4");
  ASSERT_EQ(download.size(), 1u);
  // The file itself is fetched once, with GET.
  EXPECT_EQ(download[0].method, "GET");
}

struct IndexCase {
  std::string name;
  Answer answer;
  std::vector<std::string> outcome;  // completion calls and notifications, in order
  std::vector<std::string> lines;    // console lines that must be there
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class IndexAnswerTest : public MediaManagerTest, public testing::WithParamInterface<IndexCase> {};

// The file and info routes both work, so only the index answer decides how the run ends.
TEST_P(IndexAnswerTest, EndsAsTheAnswerSays) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"),
             Answer::json(200, statistics(R"("play_count": 1)")));
  server_.setRoute("/index", GetParam().answer);
  repost(shareLink());

  EXPECT_EQ(record_.names(), GetParam().outcome);
  auto lines = console_.lines();
  for (const auto& expected : GetParam().lines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  // No listed case expects a video, so each must end without the file ever being requested.
  const bool downloaded = !requestsTo("/files/clip.mp4").empty();
  EXPECT_EQ(downloaded, GetParam().outcome == std::vector<std::string>{"completion(video)"});
}

// The connection closes before any headers, so the client sees a transport error, not a status.
Answer dropped() {
  Answer answer = Answer::json(200, "{}");
  answer.ending = Answer::Ending::dropBeforeHeaders;
  return answer;
}

const std::string fileAddress = "https://127.0.0.1:1/x.mp4";  // never fetched
// A fixed 4096-byte pattern, the same on every run, that begins with a zero byte and so cannot
// parse as JSON.
std::string randomBytes() {
  std::string bytes(4096, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919) % 256);
  return bytes;
}

// Bodies that do not parse, a top-level array, an empty list, an empty first address and a
// transport error end in Failed alone. An object whose video member is missing, is text, or holds
// a number first calls the completion with nothing before Failed. DeepNesting sends 4 << 20 =
// 4194304 opening brackets and must still end in Failed.
INSTANTIATE_TEST_SUITE_P(
    Answers, IndexAnswerTest,
    testing::Values(
        IndexCase{"NotJson",
                  Answer::text(200, "<html>busy</html>"),
                  {"Failed"},
                  {"fdlsk", "Error Parsing Object"}},
        IndexCase{"EmptyBody", Answer::text(200, ""), {"Failed"}, {"fdlsk"}},
        IndexCase{"RandomBytes", Answer::text(200, randomBytes()), {"Failed"}, {"fdlsk"}},
        IndexCase{
            "DeepNesting", Answer::text(200, std::string(4 << 20, '[')), {"Failed"}, {"fdlsk"}},
        IndexCase{"VideoIsText",
                  Answer::json(200, R"({"video": "x"})"),
                  {"completion(none)", "Failed"},
                  {}},
        IndexCase{"VideoHoldsANumber",
                  Answer::json(200, R"({"video": [1, "x"]})"),
                  {"completion(none)", "Failed"},
                  {}},
        IndexCase{
            "NoVideoMember", Answer::json(200, R"({"id": 3})"), {"completion(none)", "Failed"}, {}},
        IndexCase{"TopLevelArray", Answer::json(200, R"(["x"])"), {"Failed"}, {}},
        IndexCase{"EmptyList", Answer::json(200, R"({"video": []})"), {"Failed"}, {}},
        IndexCase{"FirstAddressEmpty",
                  Answer::json(200, R"({"video": ["", ")" + fileAddress + R"("]})"),
                  {"Failed"},
                  {}},
        IndexCase{"TransportError", dropped(), {"Failed"}, {}}),
    [](const auto& info) { return info.param.name; });

// A 500 status does not stop the run by itself: a body with a usable list still leads to the
// download and a video.
TEST_F(MediaManagerTest, ErrorStatusWithAUsableListStillDownloads) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"),
             Answer::json(200, statistics(R"("play_count": 1)")));
  server_.setRoute(
      "/index", Answer::json(500, R"({"video": [")" + server_.url("/files/clip.mp4") + R"("]})"));
  repost(shareLink());
  ASSERT_TRUE(record_.video);
  EXPECT_EQ(record_.video->viewCount, 1);
}

TEST_F(MediaManagerTest, IndexTransportErrorIsLoggedBeforeFailed) {
  server_.setRoute("/index", dropped());
  repost(shareLink());
  // The transport error is the last console line, and Failed is posted on the session's callback
  // queue, not the main one.
  EXPECT_THAT(console_.lines().back(), HasSubstr("NSURLErrorDomain"));
  EXPECT_EQ(record_.queueOf(failedNotification), "net.URLSession.callbacks");
}

struct InfoCase {
  std::string name;
  Answer answer;
  std::array<std::int64_t, 4> counts;  // views, likes, shares, comments
};

void PrintTo(const InfoCase& c, std::ostream* os) {
  *os << c.name;
}

class InfoAnswerTest : public MediaManagerTest, public testing::WithParamInterface<InfoCase> {};

// Every case still ends in a video; a count that is missing or unusable reads as 0 and does not
// fail the run.
TEST_P(InfoAnswerTest, GivesTheCounts) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), GetParam().answer);
  repost(shareLink());
  ASSERT_TRUE(record_.video);
  const auto& video = *record_.video;
  EXPECT_EQ((std::array<std::int64_t, 4>{video.viewCount, video.likeCount, video.shareCount,
                                         video.commentCount}),
            GetParam().counts);
}

// Only whole numbers that fit a signed 64-bit value count. 1.5, the text "3" and true give 0,
// while 2.0 gives 2. 9223372036854775807 is kept, and one more gives 0. A 404 whose body is JSON
// is still read.
INSTANTIATE_TEST_SUITE_P(
    Answers, InfoAnswerTest,
    testing::Values(
        InfoCase{"OnlyViews", Answer::json(200, statistics(R"("play_count": 5)")), {5, 0, 0, 0}},
        InfoCase{"NoStatistics", Answer::json(200, R"({"id": 1})"), {0, 0, 0, 0}},
        InfoCase{
            "StatisticsNotAnObject", Answer::json(200, R"({"statistics": [1]})"), {0, 0, 0, 0}},
        InfoCase{"FractionsAndTexts",
                 Answer::json(200, statistics(R"("play_count": 1.5, "digg_count": 2.0,
                                                 "share_count": "3", "comment_count": true)")),
                 {0, 2, 0, 0}},
        InfoCase{"BeyondSigned64Bits",
                 Answer::json(200, statistics(R"("play_count": 9223372036854775807,
                                                 "digg_count": 9223372036854775808)")),
                 {9223372036854775807, 0, 0, 0}},
        InfoCase{"ErrorStatusWithJson",
                 Answer::json(404, statistics(R"("comment_count": 9)")),
                 {0, 0, 0, 9}}),
    [](const auto& info) { return info.param.name; });

// An info body that is not JSON posts fetchVideoDataFailed before Failed. The last two lines give
// the parse error and its code, and the notification comes on the main queue.
TEST_F(MediaManagerTest, InfoAnswerThatIsNotJsonFails) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), Answer::text(200, "Too many requests"));
  repost(shareLink());
  EXPECT_THAT(record_.names(), ElementsAre("fetchVideoDataFailed", "Failed"));
  auto lines = console_.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Error Parsing Object");
  EXPECT_EQ(lines.back(), "ERROR 004");
  EXPECT_EQ(record_.queueOf(fetchVideoDataFailedNotification), "main");
}

// stallBeforeHeaders holds the answer back until the request gives up. That failure logs "error"
// and a different code, and its notification comes on the session's callback queue.
TEST_F(MediaManagerTest, InfoTimeOutFails) {
  Answer stalled = Answer::json(200, statistics(""));
  stalled.ending = Answer::Ending::stallBeforeHeaders;
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), stalled);
  repost(shareLink());
  EXPECT_THAT(record_.names(), ElementsAre("fetchVideoDataFailed", "Failed"));
  auto lines = console_.lines();
  EXPECT_EQ(lines[lines.size() - 2], "error");
  EXPECT_EQ(lines.back(), "ERROR 003");
  EXPECT_EQ(record_.queueOf(fetchVideoDataFailedNotification), "net.URLSession.callbacks");
}

// A snapshot of Documents, compared before and after a failed run to show that nothing of the
// download stays.
std::set<std::filesystem::path> documentsFiles() {
  std::set<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(*foundation::AppContainer::documents()))
    files.insert(entry.path());
  return files;
}

struct DownloadCase {
  std::string name;
  Answer file;
  bool reposted;       // the run ends in a Video, else in "Failed" with nothing kept
  std::string reason;  // part of the line logged just before "Failed"
};

void PrintTo(const DownloadCase& c, std::ostream* os) {
  *os << c.name;
}

class DownloadedFileTest : public MediaManagerTest,
                           public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadedFileTest, DecidesWhetherTheRunGoesOn) {
  const auto before = documentsFiles();
  // The file body given here is empty, because each case replaces the file route right after.
  serveVideo("", Answer::json(200, statistics(R"("play_count": 7)")));
  server_.setRoute("/files/clip.mp4", GetParam().file);
  repost(shareLink());

  if (GetParam().reposted) {
    ASSERT_TRUE(record_.video);
    // When no frame decodes, the run still reposts, with no cover data.
    EXPECT_TRUE(record_.video->cover_image_data.empty());
    EXPECT_EQ(record_.video->viewCount, 7);
    EXPECT_TRUE(
        std::filesystem::exists(*foundation::AppContainer::documents() / record_.video->videoName));
    return;
  }
  EXPECT_THAT(record_.names(), ElementsAre("Failed"));
  // The reason must appear in the line logged just before Failed, read from that event's console
  // snapshot.
  EXPECT_THAT(record_.first(failedNotification).lastLine, HasSubstr(GetParam().reason));
  // A failed download ends the run before the info lookup is asked.
  EXPECT_TRUE(requestsTo("/info/index").empty());
  EXPECT_EQ(documentsFiles(), before) << "nothing of the download is kept";
}

// The server closes the connection partway through the body, so the client sees a transport error
// after a 200 status.
Answer cutMidBody(std::string body) {
  Answer answer = Answer::text(200, std::move(body));
  answer.ending = Answer::Ending::dropMidBody;
  return answer;
}

// The index, then 64 bytes of frames: a video track whose first frame cannot be decoded.
std::string indexWithoutFrames() {
  const std::string video = fixture("testsrc2-320x240-30fps-2s-faststart.mp4");
  // find gives the start of the first "mdat" tag, so the cut keeps everything before it plus 64
  // bytes counted from the tag.
  return video.substr(0, video.find("mdat") + 64);
}

// Any error status fails, even with a playable video as the body. A body that is not media fails
// with code 1, audio without video with code 3, and a cut body with a transport error. Only a
// video whose first frame will not decode goes on.
INSTANTIATE_TEST_SUITE_P(
    Files, DownloadedFileTest,
    testing::Values(
        DownloadCase{"ErrorPage", Answer::text(404, "<html>Not Found</html>"), false, "404"},
        DownloadCase{"ErrorStatusWithAVideo",
                     Answer::text(503, fixture("testsrc2-320x240-30fps-2s.mp4")), false, "503"},
        DownloadCase{"WebPage", Answer::text(200, "<html>not a video</html>"), false,
                     "Domain=media Code=1"},
        DownloadCase{"SoundOnly", Answer::text(200, fixture("sine-440hz-1s.m4a")), false,
                     "Domain=media Code=3"},
        DownloadCase{"CutMidBody", cutMidBody(fixture("testsrc2-320x240-30fps-2s.mp4")), false,
                     "NSURLErrorDomain"},
        DownloadCase{"VideoWithoutADecodableFrame", Answer::text(200, indexWithoutFrames()), true,
                     ""}),
    [](const auto& info) { return info.param.name; });

// The client's file cannot be given a second name (here: it is gone).
TEST_F(MediaManagerTest, FailedCopyEndsTheRun) {
  const auto before = documentsFiles();
  // The handler is called directly with a response whose file does not exist, so the copy into
  // Documents fails.
  net::DownloadResponse response;
  response.fileURL = foundation::URL::fileURL(*foundation::AppContainer::documents() / "gone.mp4");
  bool completed = false;
  MediaManager::shared()->downloadResponseHandler(
      [&](const std::string&, const foundation::URL&) { completed = true; }, response);
  // Nothing turns the run loop before these checks, so the failure must be posted before
  // downloadResponseHandler returns.
  EXPECT_FALSE(completed);
  EXPECT_THAT(record_.names(), ElementsAre("Failed"));
  EXPECT_THAT(
      record_.first(failedNotification).lastLine,
      testing::AllOf(HasSubstr("NSPOSIXErrorDomain"), HasSubstr("No such file or directory")));
  EXPECT_EQ(documentsFiles(), before);
}

TEST_F(MediaManagerTest, DownloadWithoutAFileFails) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), Answer::json(200, statistics("")));
  // The file route drops before headers, so the download brings no file and the info lookup is
  // never reached.
  server_.setRoute("/files/clip.mp4", dropped());
  repost(shareLink());
  EXPECT_THAT(record_.names(), ElementsAre("Failed"));
  EXPECT_TRUE(requestsTo("/info/index").empty());
}

TEST_F(MediaManagerTest, FailedHeadGoesOnWithAnEmptyAddress) {
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), Answer::json(200, statistics("")));
  // Nothing listens on that loopback port, so the HEAD fails. The run goes on with an empty page
  // address, and the index is still asked with "url=" and no value.
  repost("https://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/s/1");
  auto index = requestsTo("/index");
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].query, "url=");
  // The run has no platform address to look its counts up by.
  EXPECT_THAT(record_.names(), ElementsAre("Failed"));
  EXPECT_TRUE(requestsTo("/info/index").empty());
}

TEST_F(MediaManagerTest, MissingSettingIsNamedNeverItsValue) {
  // With the index key unset and settings reloaded, the run stops before any index request, and
  // its last line names the setting and its variable.
  unsetenv("RECLIP_INDEX_API_KEY");
  foundation::Settings::reload();
  serveVideo(fixture("testsrc2-320x240-30fps-2s.mp4"), Answer::json(200, statistics("")));
  repost(shareLink());
  EXPECT_THAT(record_.names(), ElementsAre("Failed"));
  EXPECT_TRUE(requestsTo("/index").empty());
  auto lines = console_.lines();
  EXPECT_EQ(lines.back(), "Missing setting indexApiKey (RECLIP_INDEX_API_KEY)");
  // The info key is still set, and no console line may carry it.
  for (const auto& line : lines)
    EXPECT_THAT(line, testing::Not(HasSubstr(infoKey)));
}

// The expected texts truncate rather than round: 4 of 1000 gives "0". 57 and 29 of 100 give "56"
// and "28", one below their exact percentages. Any change to the arithmetic must keep these texts.
TEST(DownloadProgressTest, PostsTheWholePercentage) {
  struct Case {
    std::int64_t completed, total;
    std::string text;
  };
  std::vector<std::string> posted;
  auto observer = std::make_shared<int>(0);
  // The observer lives to the end of the test. Each check reads what the last call posted, with no
  // run loop turn in between, so posting happens inside the call.
  foundation::NotificationCenter::defaultCenter().addObserver(
      observer, progressNotification, [&](const foundation::Notification& notification) {
        posted.push_back(*notification.userInfo.at(progressCompletedKey).text());
      });
  const std::vector<Case> cases = {
      {4, 1000, "0"}, {50, 100, "50"}, {57, 100, "56"}, {29, 100, "28"}, {100, 100, "100"}};
  for (const auto& c : cases) {
    MediaManager::downloadProgressHandler(net::Progress{c.completed, c.total});
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), c.text) << c.completed << "/" << c.total;
  }
}

TEST(DocumentsFileURLTest, AcceptsOnlyOnePathComponent) {
  // An empty name, a dot, a dot-dot, a name with a separator and an absolute path all give
  // nothing.
  for (const std::string name : {"", ".", "..", "a/b", "../escape.mp4", "/abs"}) {
    EXPECT_FALSE(documentsFileURL(name)) << name;
  }
  // A single path component resolves inside Documents.
  auto url = documentsFileURL("0A1B.mp4");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->filePath(), *foundation::AppContainer::documents() / "0A1B.mp4");
  // A name that names no file still gives its URL.
  EXPECT_FALSE(std::filesystem::exists(url->filePath()));
}

}  // namespace
}  // namespace retrieval
