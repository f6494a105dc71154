/*
 * Tests the RemoteConfig client against a local LookupServer. A fetch stores values that only
 * activate() makes visible, and callbacks arrive on the URL session's callback queue rather than
 * the caller's thread. Each failure reason has its own error code and message, and after a failure
 * the defaults stay. A minimum fetch interval answers from the cache after a success, and
 * activated values outlast the process through the caches folder. Each test calls launch(), which
 * runs HostedServices::configure, so each one needs a process where configure has not yet run.
 */
#include "platform/cloud/RemoteConfig.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/cloud/HostedServices.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"
#include "platform/net/URLError.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/EarlierLaunch.h"
#include "tests/support/LookupServer.h"
#include "tests/support/Patience.h"

namespace {

using cloud::FetchStatus;
using cloud::HostedServices;
using cloud::RemoteConfig;
using foundation::Value;
using testsupport::LookupServer;

// Bounds every callback wait, so a callback that never comes fails the test instead of hanging it.
constexpr auto kWait = testsupport::kPatience;
// The label every fetch and activate callback is expected to see from Queue::currentLabel().
const std::string kCallbackQueue = "net.URLSession.callbacks";

std::string closedEndpoint() {
  // An HTTPS address on a loopback port taken from closedLoopbackPort, which the closedPort case
  // expects to fail with "Could not connect to the server."
  return "https://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/config";
}

// The launch's bootstrap, pointed at `endpoint`.
void launch(const std::string& endpoint, const char* minimumInterval = nullptr) {
  setenv("RECLIP_REMOTE_CONFIG_URL", endpoint.c_str(), 1);
  // The interval is set only when one is given; otherwise the variable is left as it is.
  // Settings::reload must come before configure so configure sees the new values.
  if (minimumInterval)
    setenv("RECLIP_REMOTE_CONFIG_MINIMUM_FETCH_INTERVAL", minimumInterval, 1);
  foundation::Settings::reload();
  HostedServices::configure();
}

struct Callback {
  bool ok = false;  // first value: fetch succeeded, or activation changed
  std::optional<foundation::Error> error;
  // Label of the queue the callback ran on.
  std::string queue;
  // Thread the callback ran on, compared with the test's own thread.
  std::thread::id thread;
};

// Runs `start` with a callback and waits (bounded) for it.
template <typename Start>
std::optional<Callback> waitFor(Start start) {
  // The promise is shared so that a callback arriving after a timed-out wait still has a live
  // promise to set.
  auto promise = std::make_shared<std::promise<Callback>>();
  std::future<Callback> future = promise->get_future();
  // The queue label and thread id are taken inside the callback, so they record where the callback
  // ran.
  start([promise](bool ok, std::optional<foundation::Error> error) {
    promise->set_value(
        {ok, std::move(error), dispatch::Queue::currentLabel(), std::this_thread::get_id()});
  });
  // nullopt means no callback came within kWait; every caller asserts on it before reading the
  // fields.
  if (future.wait_for(kWait) != std::future_status::ready)
    return std::nullopt;
  return future.get();
}

std::optional<Callback> fetch() {
  return waitFor([](auto done) {
    RemoteConfig::remoteConfig().fetch(
        [done](FetchStatus status, std::optional<foundation::Error> error) {
          // Success must come exactly when there is no error; the success flag is what is passed
          // on as ok.
          EXPECT_EQ(status == FetchStatus::success, !error) << "status and error agree";
          done(status == FetchStatus::success, std::move(error));
        });
  });
}

std::optional<Callback> activate() {
  // activate's callback already has the (bool, error) shape, so done is passed straight through;
  // its bool tells whether anything changed.
  return waitFor([](auto done) { RemoteConfig::remoteConfig().activate(done); });
}

bool shareFlag() {
  // Reads the active value. A key with no fetched value and no default reads false, as the
  // "missing" check below shows.
  return RemoteConfig::remoteConfig().configValue("isShareActive").boolValue();
}

TEST(RemoteConfigTest, FetchedValueIsSeenOnlyAfterActivation) {
  LookupServer server;
  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": true})"));
  launch(server.url("/config"));
  RemoteConfig& client = RemoteConfig::remoteConfig();
  // The default is false, so a true after activation can only have come from the server.
  client.setDefaults({{"isShareActive", Value(false)}});
  EXPECT_FALSE(shareFlag());

  const std::optional<Callback> fetched = fetch();
  ASSERT_TRUE(fetched);
  EXPECT_TRUE(fetched->ok);
  EXPECT_FALSE(fetched->error);
  EXPECT_EQ(fetched->queue, kCallbackQueue);
  EXPECT_NE(fetched->thread, std::this_thread::get_id());
  EXPECT_FALSE(shareFlag()) << "fetched but not yet activated";
  // Exactly one request reached the server for this fetch.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");

  const std::optional<Callback> activated = activate();
  ASSERT_TRUE(activated);
  EXPECT_TRUE(activated->ok) << "changed";
  EXPECT_FALSE(activated->error);
  EXPECT_EQ(activated->queue, kCallbackQueue);
  EXPECT_TRUE(shareFlag());
  EXPECT_FALSE(client.configValue("missing").boolValue());

  // A second activate with nothing newly fetched reports false and keeps the active value.
  const std::optional<Callback> again = activate();
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->ok) << "nothing new to activate";
  EXPECT_TRUE(shareFlag());
}

// Each failure in a process of its own: the endpoint is read once, at launch.
struct FailureCase {
  const char* name;
  // Which address launch gets: the test server, a closed port, an empty string, or plain http on
  // the server's port.
  enum class Endpoint { server, closedPort, none, plainHTTP } endpoint;
  // For the server endpoint, nullopt leaves /config without a route, which the notFound case
  // expects as a 404.
  std::optional<LookupServer::Answer> answer;
  std::string description;
  RemoteConfig::ErrorCode code;
};

// Lets gtest print a failing case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class RemoteConfigFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RemoteConfigFailureTest, FetchFailsWithTheReasonAndKeepsTheDefault) {
  const FailureCase& c = GetParam();
  LookupServer server;
  if (c.answer)
    server.setRoute("/config", *c.answer);
  switch (c.endpoint) {
    case FailureCase::Endpoint::server:
      launch(server.url("/config"));
      break;
    case FailureCase::Endpoint::closedPort:
      launch(closedEndpoint());
      break;
    case FailureCase::Endpoint::none:
      launch("");
      break;
    case FailureCase::Endpoint::plainHTTP:
      launch("http://127.0.0.1:" + std::to_string(server.port()) + "/config");
      break;
  }
  // The default is true, so the later check shows that a failed fetch and its activate leave it in
  // place.
  RemoteConfig::remoteConfig().setDefaults({{"isShareActive", Value(true)}});

  const std::optional<Callback> fetched = fetch();
  ASSERT_TRUE(fetched);
  EXPECT_FALSE(fetched->ok);
  ASSERT_TRUE(fetched->error);
  EXPECT_EQ(fetched->error->localizedDescription, c.description);
  EXPECT_EQ(fetched->error->domain, RemoteConfig::errorDomain);
  EXPECT_EQ(fetched->error->code, c.code);
  EXPECT_EQ(fetched->queue, kCallbackQueue) << "never on the caller's thread";

  const std::optional<Callback> activated = activate();
  ASSERT_TRUE(activated);
  EXPECT_FALSE(activated->ok);
  EXPECT_TRUE(shareFlag()) << "the default stays";
  // Nothing was activated, so no activated cache file may exist.
  EXPECT_FALSE(
      std::filesystem::exists(*foundation::AppContainer::caches() / "RemoteConfigActivated.json"));
}

// The prefix every failure message starts with.
const std::string failed = "Remote config fetch failed: ";

// The naming lambda makes each case's name field the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Answers, RemoteConfigFailureTest,
    testing::Values(
        FailureCase{"noEndpoint", FailureCase::Endpoint::none, std::nullopt,
                    failed + "no endpoint is configured", RemoteConfig::noEndpoint},
        FailureCase{"plainHTTP", FailureCase::Endpoint::plainHTTP, std::nullopt,
                    failed + "the endpoint is not an HTTPS address", RemoteConfig::invalidEndpoint},
        FailureCase{"closedPort", FailureCase::Endpoint::closedPort, std::nullopt,
                    failed + "Could not connect to the server.", RemoteConfig::transportFailed},
        FailureCase{"status500", FailureCase::Endpoint::server,
                    LookupServer::Answer::json(500, R"({"isShareActive": false})"),
                    failed + "the server answered with status 500", RemoteConfig::badStatus},
        FailureCase{"notFound", FailureCase::Endpoint::server, std::nullopt,
                    failed + "the server answered with status 404", RemoteConfig::badStatus},
        FailureCase{"array", FailureCase::Endpoint::server,
                    LookupServer::Answer::json(200, R"([{"isShareActive": false}])"),
                    failed + "the answer is not a JSON object", RemoteConfig::notAnObject},
        FailureCase{"text", FailureCase::Endpoint::server,
                    LookupServer::Answer::text(200, "isShareActive=false"),
                    failed + "the answer is not a JSON object", RemoteConfig::notAnObject},
        FailureCase{"jsonText", FailureCase::Endpoint::server,
                    LookupServer::Answer::json(200, R"("isShareActive")"),
                    failed + "the answer is not a JSON object", RemoteConfig::notAnObject},
        FailureCase{"empty", FailureCase::Endpoint::server, LookupServer::Answer::json(200, ""),
                    failed + "the answer is not a JSON object", RemoteConfig::notAnObject}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(RemoteConfigTest, MinimumIntervalAnswersFromTheCache) {
  LookupServer server;
  // The first answer is a 500, so this fetch fails; ASSERT_TRUE checks only that the callback
  // came.
  server.setRoute("/config", LookupServer::Answer::json(500, "{}"));
  launch(server.url("/config"));

  ASSERT_TRUE(fetch());
  EXPECT_EQ(server.requests().size(), 1u);
  // Because the failed fetch started no interval, the next fetch asks the server again and
  // succeeds.
  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": "yes"})"));
  const std::optional<Callback> afterFailure = fetch();
  ASSERT_TRUE(afterFailure);
  EXPECT_TRUE(afterFailure->ok);
  EXPECT_EQ(server.requests().size(), 2u) << "a failed fetch does not start the interval";

  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": "no"})"));
  // Within the minimum interval this fetch is answered from the cached success without a request,
  // so the "no" answer is never seen.
  const std::optional<Callback> cached = fetch();
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->ok);
  EXPECT_FALSE(cached->error);
  EXPECT_EQ(cached->queue, kCallbackQueue);
  EXPECT_EQ(server.requests().size(), 2u) << "answered from the cache";

  ASSERT_TRUE(activate());
  // The value activated is the cached "yes", which boolValue reads as true.
  EXPECT_TRUE(shareFlag()) << "the cached answer is the one activated";
}

TEST(RemoteConfigTest, ZeroIntervalAsksEveryTime) {
  LookupServer server;
  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": 1})"));
  // An interval of "0" turns the cache off, so both fetches reach the server.
  launch(server.url("/config"), "0");
  ASSERT_TRUE(fetch());
  ASSERT_TRUE(fetch());
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(RemoteConfigTest, ActivatedValuesOutlastTheProcess) {
  // The lambda returns true only when the fetch, the activate and the flag all succeeded in that
  // earlier launch, and runEarlierLaunch must then give 0.
  const int earlier = testsupport::runEarlierLaunch([] {
    LookupServer server;
    server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": true})"));
    launch(server.url("/config"));
    const std::optional<Callback> fetched = fetch();
    const std::optional<Callback> activated = activate();
    return fetched && fetched->ok && activated && activated->ok && shareFlag();
  });
  ASSERT_EQ(earlier, 0);

  // This launch points at a closed port and never fetches, so a true flag can only come from the
  // activated file the earlier launch left behind.
  launch(closedEndpoint());
  RemoteConfig::remoteConfig().setDefaults({{"isShareActive", Value(false)}});
  EXPECT_TRUE(shareFlag()) << "activated in the earlier launch, before any fetch";
}

TEST(RemoteConfigTest, UnreadableCacheIsIgnoredAndReplaced) {
  const std::filesystem::path caches = *foundation::AppContainer::caches();
  // Both cache files get the same truncated JSON before launch, so the client finds neither of
  // them readable.
  for (const char* name : {"RemoteConfigFetched.json", "RemoteConfigActivated.json"}) {
    const std::string junk = "{\"values\": {\"isShareActive\": tr";
    ASSERT_TRUE(foundation::FileManager::writeAtomically(
        foundation::Bytes(junk.begin(), junk.end()), caches / name));
  }
  LookupServer server;
  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": true})"));
  launch(server.url("/config"));

  // The recorder starts before the client is first used in this test, so it catches the lines for
  // both ignored files.
  foundation::Console::Recorder console;
  RemoteConfig::remoteConfig().setDefaults({{"isShareActive", Value(false)}});
  EXPECT_FALSE(shareFlag());
  EXPECT_EQ(console.lines().size(), 2u) << "one line per ignored file";

  const std::optional<Callback> fetched = fetch();
  ASSERT_TRUE(fetched);
  EXPECT_TRUE(fetched->ok);
  EXPECT_EQ(server.requests().size(), 1u) << "an unreadable cache is no cached fetch";
  ASSERT_TRUE(activate());
  EXPECT_TRUE(shareFlag());
  // Reading the activated file directly, with the app ID from HostedServices, shows the truncated
  // file was replaced by the newly activated values.
  cloud::RemoteConfigFile activatedFile(caches / "RemoteConfigActivated.json",
                                        HostedServices::options().appID);
  ASSERT_TRUE(activatedFile.read());
  EXPECT_EQ(activatedFile.read()->values, (Value::Table{{"isShareActive", Value(true)}}));
}

TEST(RemoteConfigDeathTest, UsingTheClientBeforeTheBootstrapIsAProgrammingError) {
  // No launch ran in this test, so the first use of the client must die with this message.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(RemoteConfig::remoteConfig(),
               "HostedServices::configure\\(\\) must be called before RemoteConfig is used");
}

}  // namespace
