/*
 * Exercises the shared URL session against local test servers. It covers redirects: HEAD is kept,
 * at most twenty hops are followed, a request's own fields go only to its own origin, and https to
 * http is refused. It also covers headers sent exactly as set, time-outs as the longest gap in
 * data, transport failure codes, certificate trust, cancellation, and downloads to a temporary
 * file. fetch and download start a task, copy what its completion receives into a DataResult, and
 * post it to the main queue. They then spin the main run loop until it arrives or kDeadline
 * passes.
 */
#include "platform/net/URLSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/net/URLError.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LookupServer.h"

namespace {

using testsupport::LookupServer;
using Answer = LookupServer::Answer;
using Clock = std::chrono::steady_clock;

// queueLabel and onMainThread record where the completion ran; seconds runs from the start of
// fetch to the completion. An empty DataResult, returned when the wait times out, has no response
// and onMainThread true, so checks on those fail.
struct DataResult {
  std::optional<foundation::Bytes> data;
  std::optional<net::HTTPURLResponse> response;
  std::optional<foundation::Error> error;
  std::string queueLabel;
  bool onMainThread = true;
  double seconds = 0;
};

net::URLRequest request(const std::string& address, double timeout = 10,
                        const char* method = "GET") {
  net::URLRequest request(*foundation::URL::fromString(address),
                          net::CachePolicy::useProtocolCachePolicy, timeout);
  request.setHTTPMethod(method);
  return request;
}

// The longest wait for any one answer, however busy the machine.
constexpr auto kDeadline = dispatch::seconds(60);

// Runs one data task to its end, driving the main queue meanwhile. The result
// lives in shared state, so a completion that comes after the deadline writes
// nowhere it should not.
DataResult fetch(net::URLRequest request) {
  auto result = std::make_shared<std::optional<DataResult>>();
  auto started = Clock::now();
  net::URLSession::shared()
      .dataTask(std::move(request),
                [result, started](auto data, auto response, auto error) {
                  // Everything is captured on the callback thread, before the hop to main, so the
                  // label and thread check describe the completion itself.
                  DataResult r{std::move(data),
                               std::move(response),
                               std::move(error),
                               dispatch::Queue::currentLabel(),
                               dispatch::RunLoop::main().isCurrentThread(),
                               std::chrono::duration<double>(Clock::now() - started).count()};
                  // `result` is written only on the main queue, so the runUntil predicate can read
                  // it without a lock.
                  dispatch::Queue::main().async([result, r] { *result = r; });
                })
      ->resume();
  // EXPECT rather than ASSERT: after a time-out the test goes on with an empty result and fails on
  // its own checks.
  EXPECT_TRUE(dispatch::RunLoop::main().runUntil([&] { return result->has_value(); }, kDeadline));
  return result->value_or(DataResult{});
}

// Runs one download task to its end; the data is the file's bytes.
DataResult download(net::URLRequest request) {
  auto result = std::make_shared<std::optional<DataResult>>();
  net::URLSession::shared()
      .downloadTask(std::move(request), nullptr,
                    [result](auto file, auto response, auto error) {
                      DataResult r;
                      r.response = std::move(response);
                      r.error = std::move(error);
                      // The file is read inside the completion, because the session removes it
                      // once the completion returns. Without a file, `data` stays empty.
                      if (file) {
                        std::ifstream in(*file, std::ios::binary);
                        r.data.emplace(std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>());
                      }
                      dispatch::Queue::main().async([result, r] { *result = r; });
                    })
      ->resume();
  EXPECT_TRUE(dispatch::RunLoop::main().runUntil([&] { return result->has_value(); }, kDeadline));
  return result->value_or(DataResult{});
}

std::string text(const foundation::Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class URLSessionTest : public ::testing::Test {
 protected:
  // Gets the main run loop before any task starts, as the trust tests do at their start.
  void SetUp() override { dispatch::RunLoop::main(); }
  // Each test has its own server, so requests() lists only that test's traffic.
  LookupServer server;
};

TEST_F(URLSessionTest, HeadFollowsRedirectsAndStaysHead) {
  // /s/3 redirects through /s/2 and /s/1 to the video path, as the request log below shows.
  DataResult result = fetch(request(server.url("/s/3"), 60, "HEAD"));

  ASSERT_FALSE(result.error) << result.error->description();
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->url().absoluteString(), server.url(LookupServer::videoPath));
  EXPECT_EQ(result.response->statusCode(), 200);
  EXPECT_EQ(result.queueLabel, "net.URLSession.callbacks");
  EXPECT_FALSE(result.onMainThread);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& r : server.requests())
    seen.emplace_back(r.method, r.path);
  // Every hop is HEAD: the session does not turn the method into GET when it follows a redirect.
  EXPECT_THAT(seen, ::testing::ElementsAre(
                        ::testing::Pair("HEAD", "/s/3"), ::testing::Pair("HEAD", "/s/2"),
                        ::testing::Pair("HEAD", "/s/1"), ::testing::Pair("HEAD", "/video/123")));
}

TEST_F(URLSessionTest, AtMostTwentyRedirects) {
  // Twenty hops are still followed; the twenty-first is one too many.
  DataResult twenty = fetch(request(server.url("/s/20")));
  ASSERT_FALSE(twenty.error);
  EXPECT_EQ(text(*twenty.data), "<html>video 123</html>");

  DataResult tooMany = fetch(request(server.url("/s/21")));
  ASSERT_TRUE(tooMany.error);
  EXPECT_EQ(tooMany.error->domain, "NSURLErrorDomain");
  EXPECT_EQ(tooMany.error->code, -1007);
  EXPECT_EQ(tooMany.error->localizedDescription, "too many HTTP redirects");
  // A redirect failure carries neither the last redirect's response nor its body.
  EXPECT_FALSE(tooMany.response);
  EXPECT_FALSE(tooMany.data);
}

TEST_F(URLSessionTest, SendsTheHeaderTableAsWrittenAndNothingElse) {
  // The query holds a second "?" and an escape; it must reach the server unchanged, as checked
  // below.
  auto lookup = request(server.url("/index?url=https://v.test/a?b=1&c=%2F"));
  lookup.setAllHTTPHeaderFields({{"x-rapidapi-host", "api.test"}, {"X-RapidAPI-Key", "k1"}});
  server.setRoute("/index", Answer::json(403, R"({"message":"forbidden"})"));

  DataResult result = fetch(lookup);

  // An error status is an answer, not a transport failure.
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.response->statusCode(), 403);
  // A 403 still yields the server's headers and body, like any other answer.
  EXPECT_EQ(result.response->valueForHeaderField("content-type"), "application/json");
  EXPECT_EQ(text(*result.data), R"({"message":"forbidden"})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "url=https://v.test/a?b=1&c=%2F");
  // ElementsAre is exact and ordered: besides Host, the session adds no field, and it keeps the
  // names' case and order as written.
  EXPECT_THAT(requests[0].headers,
              ::testing::ElementsAre(::testing::Pair("Host", ::testing::_),
                                     ::testing::Pair("x-rapidapi-host", "api.test"),
                                     ::testing::Pair("X-RapidAPI-Key", "k1")));
}

// std::equal over both ranges also requires equal lengths, so only whole names match, ignoring
// case.
bool hasFieldNamed(const LookupServer::HeaderFields& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const auto& field) {
    return std::equal(
        field.first.begin(), field.first.end(), name.begin(), name.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  });
}

// What reached `server` at "/landing", in order.
std::vector<LookupServer::Request> landings(const LookupServer& server) {
  auto requests = server.requests();
  // erase_if keeps the remaining requests in arrival order.
  std::erase_if(requests, [](const auto& r) { return r.path != "/landing"; });
  return requests;
}

TEST_F(URLSessionTest, RedirectsCarryTheRequestsOwnFieldsOnlyWithinItsOrigin) {
  LookupServer otherPort;
  // A plain-http server, so redirects can cross between the schemes.
  LookupServer plain(LookupServer::Trust::notInstalled, LookupServer::Scheme::http);
  struct Case {
    const char* name;
    LookupServer& origin;
    std::string target;
    LookupServer& landing;
    enum { kept, dropped, refused } fields;
  };
  // Same server and port under the name localhost: the host string differs, so it counts as
  // another origin.
  const std::string localhost = "https://localhost:" + std::to_string(server.port());
  const Case cases[] = {
      {"same origin", server, server.url("/landing"), server, Case::kept},
      {"another port", server, otherPort.url("/landing"), otherPort, Case::dropped},
      {"another host", server, localhost + "/landing", server, Case::dropped},
      {"http to https", plain, server.url("/landing"), server, Case::dropped},
      {"https to http", server, plain.url("/landing"), plain, Case::refused},
  };
  // Each case runs three ways: a HEAD fetch, a GET fetch and a GET download.
  const std::pair<const char*, DataResult (*)(net::URLRequest)> kinds[] = {
      {"HEAD", fetch}, {"GET", fetch}, {"GET", download}};
  for (LookupServer* landing : {&server, &otherPort, &plain})
    landing->setRoute("/landing", Answer::text(200, "landed"));

  for (const auto& c : cases) {
    // As servers do, the redirect has a body of its own, which is nobody's answer.
    Answer hop = Answer::redirect(c.target);
    hop.body = "<a href=\"" + c.target + "\">Moved</a>";
    c.origin.setRoute("/hop", hop);
    for (const auto& [method, run] : kinds) {
      SCOPED_TRACE(std::string(c.name) + ", " + method + (run == download ? " download" : ""));
      auto lookup = request(c.origin.url("/hop"), 10, method);
      lookup.setAllHTTPHeaderFields(
          {{"X-RapidAPI-Host", "api.test"}, {"X-RapidAPI-Key", "secret"}});
      // The servers are shared across cases and kinds, so only landings after this count are this
      // run's.
      std::size_t landedBefore = landings(c.landing).size();

      DataResult result = run(lookup);

      auto landed = landings(c.landing);
      if (c.fields == Case::refused) {
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, "NSURLErrorDomain");
        // The refusal comes before the http server is contacted, so its landing count is
        // unchanged.
        EXPECT_EQ(result.error->code, net::URLError::appTransportSecurityRequiresSecureConnection);
        EXPECT_THAT(result.error->localizedDescription, ::testing::HasSubstr("secure connection"));
        EXPECT_FALSE(result.response);
        EXPECT_EQ(landed.size(), landedBefore);
        continue;
      }
      ASSERT_FALSE(result.error) << result.error->description();
      EXPECT_EQ(result.response->url().absoluteString(), c.target);
      EXPECT_EQ(result.response->statusCode(), 200);
      // HEAD answers carry no body, so only GET can show the hop's body was not returned.
      if (std::string_view(method) == "GET") {
        EXPECT_EQ(text(result.data.value_or(foundation::Bytes{})), "landed");
      }
      // Exactly one new landing: the redirect was followed once, not retried.
      ASSERT_EQ(landed.size(), landedBefore + 1);
      const auto& arrived = landed.back();
      EXPECT_EQ(arrived.method, method);
      EXPECT_EQ(arrived.path, "/landing");
      if (c.fields == Case::kept) {
        EXPECT_THAT(arrived.headers,
                    ::testing::IsSupersetOf({::testing::Pair("X-RapidAPI-Host", "api.test"),
                                             ::testing::Pair("X-RapidAPI-Key", "secret")}));
      } else {
        EXPECT_FALSE(hasFieldNamed(arrived.headers, "X-RapidAPI-Host"));
        EXPECT_FALSE(hasFieldNamed(arrived.headers, "X-RapidAPI-Key"));
        // No field under any name carries the key's value on a cross-origin hop.
        EXPECT_THAT(arrived.headers,
                    ::testing::Not(::testing::Contains(::testing::Pair(::testing::_, "secret"))));
      }
    }
  }
}

TEST_F(URLSessionTest, TimeOutIsTheLongestWaitForData) {
  // Margins a busy machine cannot blur: stalls that last until the server
  // stops, and a byte every tenth of the time-out for twice its length.
  constexpr double timeout = 2;
  struct Case {
    const char* name;
    Answer answer;
  };
  // A default Answer with only its ending set.
  Answer stallBefore;
  stallBefore.ending = Answer::Ending::stallBeforeHeaders;
  Answer stallAfter = Answer::text(200, "never sent");
  stallAfter.ending = Answer::Ending::stallAfterHeaders;
  Answer stallMidway = Answer::text(200, "0123456789");
  stallMidway.chunkSize = 5;
  stallMidway.chunkInterval = 1e9;
  for (const auto& c : {Case{"before headers", stallBefore}, Case{"after headers", stallAfter},
                        Case{"mid body", stallMidway}}) {
    server.setRoute("/stall", c.answer);
    DataResult result = fetch(request(server.url("/stall"), timeout));
    ASSERT_TRUE(result.error) << c.name;
    EXPECT_EQ(result.error->code, -1001) << c.name;
    EXPECT_EQ(result.error->localizedDescription, "The request timed out.");
    EXPECT_EQ(result.error->userInfo.at("NSErrorFailingURLStringKey"),
              foundation::Value(server.url("/stall")));
    // None of the stalls may end early: the time-out is at least its full length.
    EXPECT_GE(result.seconds, timeout) << c.name;
  }

  // Twenty-one bytes at one per 0.2 s make twenty gaps, about 4 s in all, twice the time-out. No
  // single gap reaches 2 s, so the request must succeed.
  Answer steady = Answer::text(200, std::string(21, 'x'));
  steady.chunkSize = 1;
  steady.chunkInterval = timeout / 10;
  server.setRoute("/steady", steady);
  DataResult result = fetch(request(server.url("/steady"), timeout));
  ASSERT_FALSE(result.error) << result.error->description();
  EXPECT_EQ(text(*result.data), std::string(21, 'x'));
  EXPECT_GE(result.seconds, 2 * timeout);
}

TEST_F(URLSessionTest, TransportFailuresCarryThePlatformsCodes) {
  Answer dropBefore;
  dropBefore.ending = Answer::Ending::dropBeforeHeaders;
  server.setRoute("/drop-before", dropBefore);
  // One mebibyte, cut off partway, so some body has already arrived before the drop.
  Answer dropMid = Answer::file(1 << 20);
  dropMid.ending = Answer::Ending::dropMidBody;
  server.setRoute("/drop-mid", dropMid);
  // One byte over the maximum must fail, while exactly the maximum, fetched below, must succeed.
  server.setRoute("/huge", Answer::file(net::URLSession::maximumDataLength + 1));
  server.setRoute("/limit", Answer::file(net::URLSession::maximumDataLength));

  struct Case {
    std::string address;
    int code;
  };
  const Case cases[] = {
      {server.url("/drop-before"), net::URLError::networkConnectionLost},
      {server.url("/drop-mid"), net::URLError::networkConnectionLost},
      {server.url("/huge"), net::URLError::dataLengthExceedsMaximum},
      {"https://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/",
       net::URLError::cannotConnectToHost},
      {"ftp://127.0.0.1/file", net::URLError::unsupportedURL},
      {"/relative/path", net::URLError::unsupportedURL},
  };
  for (const auto& c : cases) {
    DataResult result = fetch(request(c.address));
    ASSERT_TRUE(result.error) << c.address;
    EXPECT_EQ(result.error->code, c.code) << c.address;
    EXPECT_EQ(result.error->domain, "NSURLErrorDomain");
    EXPECT_FALSE(result.error->localizedDescription.empty());
    // A failure after part of the body has arrived still yields no data.
    EXPECT_FALSE(result.data);
  }

  DataResult atLimit = fetch(request(server.url("/limit")));
  ASSERT_FALSE(atLimit.error);
  EXPECT_EQ(static_cast<std::int64_t>(atLimit.data->size()), net::URLSession::maximumDataLength);
}

TEST(URLSessionTrustTest, UntrustedCertificateFails) {
  dispatch::RunLoop::main();
  LookupServer untrusted(LookupServer::Trust::notInstalled);
  DataResult result = fetch(request(untrusted.url("/video/123")));
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, net::URLError::serverCertificateUntrusted);
  // The description names the host whose certificate failed.
  EXPECT_THAT(result.error->localizedDescription, ::testing::HasSubstr("127.0.0.1"));
  // The failure comes before any HTTP request reaches the server.
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST(URLSessionTrustTest, AnUnreadableCAFileIsNamedAndTrustsNothingMore) {
  dispatch::RunLoop::main();
  LookupServer untrusted(LookupServer::Trust::notInstalled);
  const auto root = foundation::AppContainer::root();
  // Both a missing file and a directory must be reported and must add no trust.
  for (const auto& caFile : {root / "no-such-bundle.pem", root}) {
    SCOPED_TRACE(caFile.string());
    setenv("RECLIP_CA_FILE", caFile.c_str(), 1);
    foundation::Settings::reload();
    // The recorder captures console lines written while it lives, during this fetch.
    foundation::Console::Recorder console;

    DataResult result = fetch(request(untrusted.url(LookupServer::videoPath)));

    // The setting is cleared before any assertion can end the test, so later tests do not inherit
    // it.
    unsetenv("RECLIP_CA_FILE");
    foundation::Settings::reload();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, net::URLError::serverCertificateUntrusted);
    EXPECT_THAT(console.lines(),
                ::testing::Contains(::testing::AllOf(::testing::HasSubstr("caFile"),
                                                     ::testing::HasSubstr(caFile.string()))));
  }
}

TEST_F(URLSessionTest, CancelEndsATaskOnce) {
  Answer stall;
  stall.ending = Answer::Ending::stallBeforeHeaders;
  server.setRoute("/stall", stall);
  // count tallies completion calls; both fields are changed only on the main queue.
  struct Calls {
    int count = 0;
    std::optional<foundation::Error> error;
  };
  auto calls = std::make_shared<Calls>();
  auto task = net::URLSession::shared().dataTask(request(server.url("/stall")),
                                                 [calls](auto, auto, auto error) {
                                                   dispatch::Queue::main().async([calls, error] {
                                                     ++calls->count;
                                                     calls->error = error;
                                                   });
                                                 });
  task->resume();
  // Waiting until the server has seen the request means the cancel hits a task already in flight.
  ASSERT_TRUE(
      dispatch::RunLoop::main().runUntil([&] { return !server.requests().empty(); }, kDeadline));
  task->cancel();
  // The second cancel must not lead to a second completion.
  task->cancel();
  // The session works through its tasks in order, so once a later request has
  // come back, whatever the two cancels caused has come back too.
  DataResult later = fetch(request(server.url(LookupServer::videoPath)));
  ASSERT_FALSE(later.error);
  // Exactly one completion, carrying the cancelled code rather than a time-out.
  EXPECT_EQ(calls->count, 1);
  ASSERT_TRUE(calls->error);
  EXPECT_EQ(calls->error->code, net::URLError::cancelled);
}

TEST_F(URLSessionTest, DownloadTaskStreamsToATemporaryFile) {
  // Three mebibytes and seven bytes, so the size is not a round number of blocks.
  constexpr std::int64_t size = 3 * 1024 * 1024 + 7;
  server.setRoute("/clip.mp4", Answer::file(size));
  // Written on the callback queue; read here once `done` came through it.
  struct Seen {
    std::vector<std::int64_t> received;
    std::vector<std::int64_t> expected;
    std::optional<std::filesystem::path> file;
    std::optional<foundation::Error> error;
    std::int64_t responseLength = 0;
    // -1 means never measured; a failed file_size also returns the all-ones value, which converts
    // to -1.
    std::int64_t fileSize = -1;
    bool done = false;
  };
  auto seen = std::make_shared<Seen>();
  net::URLSession::shared()
      .downloadTask(
          request(server.url("/clip.mp4")),
          [seen](std::int64_t got, std::int64_t expected) {
            seen->received.push_back(got);
            seen->expected.push_back(expected);
          },
          [seen](auto temporaryFile, auto response, auto error) {
            seen->error = error;
            seen->file = temporaryFile;
            if (response)
              seen->responseLength = response->expectedContentLength();
            // The error_code overload of file_size reports failure instead of throwing on the
            // callback thread.
            std::error_code ignored;
            if (temporaryFile)
              seen->fileSize =
                  static_cast<std::int64_t>(std::filesystem::file_size(*temporaryFile, ignored));
            // A later block of the serial queue runs once this completion returned.
            net::URLSession::shared().callbackQueue().async(
                [seen] { dispatch::Queue::main().async([seen] { seen->done = true; }); });
          })
      ->resume();
  // Once done is seen, whatever the session did after the completion returned, such as removing
  // the file, has already happened.
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return seen->done; }, kDeadline));
  EXPECT_FALSE(seen->error);
  EXPECT_EQ(seen->responseLength, size);
  ASSERT_TRUE(seen->file);
  EXPECT_EQ(seen->fileSize, size);
  // The temporary file is placed directly in the app container's caches directory.
  EXPECT_EQ(seen->file->parent_path(), foundation::AppContainer::caches());
  // The session clears what the completion left behind.
  EXPECT_FALSE(std::filesystem::exists(*seen->file));
  ASSERT_FALSE(seen->received.empty());
  // Progress never goes back and ends at the full size. Every report gives the Content-Length as
  // the expected total.
  EXPECT_TRUE(std::is_sorted(seen->received.begin(), seen->received.end()));
  EXPECT_EQ(seen->received.back(), size);
  EXPECT_THAT(seen->expected, ::testing::Each(size));
}

}  // namespace
