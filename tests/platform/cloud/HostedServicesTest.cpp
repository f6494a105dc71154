/*
 * Tests HostedServices::configure, which takes the project identifiers from the shipped resources
 * and the remote config endpoint and fetch interval from the settings. A fetch interval that is
 * not a number of seconds, or a missing HostedServices.json, gives one console line and a fallback
 * rather than a failure. A second configure call kills the process. Each test calls configure as
 * if for the first time, so each one needs a process where it has not yet run.
 */
#include "platform/cloud/HostedServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"

namespace {

using cloud::HostedServices;

TEST(HostedServicesTest, ConfigureReadsTheShippedIdentifiersAndTheSettings) {
  setenv("RECLIP_REMOTE_CONFIG_URL", "https://127.0.0.1:9/config", 1);
  // -5 is refused, so the interval falls back to 43200 seconds, the figure the console line names.
  setenv("RECLIP_REMOTE_CONFIG_MINIMUM_FETCH_INTERVAL", "-5", 1);
  foundation::Settings::reload();
  foundation::Console::Recorder console;
  HostedServices::configure();

  const HostedServices::Options& options = HostedServices::options();
  EXPECT_FALSE(options.projectID.empty());
  EXPECT_FALSE(options.appID.empty());
  EXPECT_EQ(options.remoteConfigURL, "https://127.0.0.1:9/config");
  EXPECT_EQ(options.remoteConfigMinimumFetchInterval, 43200);
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"HostedServices: remoteConfigMinimumFetchInterval \"-5\" is "
                                     "not a number of seconds; using 43200."});
}

TEST(HostedServicesTest, MissingConfigurationFileIsReportedNotFatal) {
  // An empty resources folder under RECLIP_HOME leaves the bundle with no HostedServices.json to
  // find.
  const std::filesystem::path empty = std::filesystem::path(std::getenv("RECLIP_HOME")) / "res";
  std::filesystem::create_directories(empty);
  setenv("RECLIP_RESOURCES", empty.c_str(), 1);
  foundation::Bundle::reloadMain();
  foundation::Console::Recorder console;
  HostedServices::configure();

  EXPECT_TRUE(HostedServices::options().appID.empty());
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"HostedServices: HostedServices.json is missing; running "
                                     "without project identifiers."});
}

TEST(HostedServicesDeathTest, SecondConfigureIsAProgrammingError) {
  // The threadsafe style re-runs the test binary for the death statement, so the child process
  // runs the first configure as well before the second one dies.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  HostedServices::configure();
  EXPECT_DEATH(HostedServices::configure(),
               "HostedServices::configure\\(\\) must be called only once");
}

}  // namespace
