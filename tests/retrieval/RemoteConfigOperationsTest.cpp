/*
 * Checks that a launch reads the share flag at once and lets the remote config fetch finish later.
 * launch sets the endpoint through the environment, reloads Settings, configures the hosted
 * services and starts setupRemoteConfig, and it must return before any answer arrives.
 * isShareActive holds the value an earlier launch activated until a later fetch activates a new
 * one. A failed fetch logs one line and leaves the flag as it was.
 */
#include "retrieval/RemoteConfigOperations.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/cloud/HostedServices.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "retrieval/isShareActive.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/EarlierLaunch.h"
#include "tests/support/LookupServer.h"
#include "tests/support/Patience.h"

namespace {

using testsupport::LookupServer;

// Nothing listens on this loopback port, so the fetch fails to connect.
std::string closedEndpoint() {
  return "https://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/config";
}

// The launch's steps 2 and 3: the bootstrap, then the share flag.
void launch(const std::string& endpoint) {
  setenv("RECLIP_REMOTE_CONFIG_URL", endpoint.c_str(), 1);
  foundation::Settings::reload();
  cloud::HostedServices::configure();
  std::make_shared<retrieval::RemoteConfigOperations>()->setupRemoteConfig();
}

TEST(RemoteConfigOperationsTest, FirstLaunchWithoutNetworkLogsTheErrorAndKeepsTheFlagFalse) {
  foundation::Console::Recorder console;
  launch(closedEndpoint());
  // The flag is false before the failure is logged, and it stays false after.
  EXPECT_FALSE(retrieval::isShareActive);

  ASSERT_TRUE(testsupport::waitUntil([&console] { return !console.lines().empty(); }));
  EXPECT_EQ(console.lines(), std::vector<std::string>{
                                 "Remote config fetch failed: Could not connect to the server."});
  EXPECT_FALSE(retrieval::isShareActive);
}

TEST(RemoteConfigOperationsTest, LaunchReadsAtOnceAndTheActivatedTrueArrivesLater) {
  // The answer is held back, so a launch that waited for it would take this long.
  constexpr double answerDelay = 10;  // far beyond a launch on a busy machine
  LookupServer server;
  auto answer = LookupServer::Answer::json(200, R"({"isShareActive": true})");
  answer.delay = answerDelay;
  server.setRoute("/config", answer);
  EXPECT_TRUE(retrieval::isShareActive) << "the value before the launch writes it";

  const auto started = std::chrono::steady_clock::now();
  launch(server.url("/config"));
  // The launch must return well inside the answer's delay, which shows it does not wait for the
  // fetch.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::duration<double>(answerDelay));
  EXPECT_FALSE(retrieval::isShareActive) << "the default, not the answer";

  // The held-back answer still arrives, from a single request, and turns the flag true.
  EXPECT_TRUE(testsupport::waitUntil([] { return retrieval::isShareActive.load(); }));
  EXPECT_EQ(server.requests().size(), 1u);
}

bool earlierLaunchActivatesTrue() {
  LookupServer server;
  // The value is the text "true", and it still activates the flag.
  server.setRoute("/config", LookupServer::Answer::json(200, R"({"isShareActive": "true"})"));
  launch(server.url("/config"));
  return testsupport::waitUntil([] { return retrieval::isShareActive.load(); });
}

TEST(RemoteConfigOperationsTest, ActivatedValueIsThereAtTheNextLaunchBeforeAnyFetch) {
  // The earlier launch must report 0, meaning the flag turned true there.
  ASSERT_EQ(testsupport::runEarlierLaunch(earlierLaunchActivatesTrue), 0);

  foundation::Console::Recorder console;
  launch(closedEndpoint());
  // Read before any fetch has answered, the flag already holds the earlier launch's value.
  EXPECT_TRUE(retrieval::isShareActive);
  ASSERT_TRUE(testsupport::waitUntil([&console] { return !console.lines().empty(); }));
  EXPECT_TRUE(retrieval::isShareActive) << "a failed fetch leaves the launch value";
}

}  // namespace
