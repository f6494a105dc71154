/*
 * Keeps one process-wide set of hosted-services options that `configure()` fills from the bundled
 * JSON identifiers and the current settings. `isConfigured()` and `options()` read that same
 * shared state. `started` allows one `configure()` per launch, and `ready` tells readers the
 * options are complete, with release and acquire ordering. `forgetConfiguration()` resets all of
 * it so the cycle can start again.
 */
#include "platform/cloud/HostedServices.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Settings.h"

namespace cloud {
namespace {

struct Bootstrap {
  std::atomic<bool> started{false};
  // Set, with release order, once `options` is complete.
  std::atomic<bool> ready{false};
  HostedServices::Options options;
};

// A function-local static, built on first use and shared by every method below.
Bootstrap& bootstrap() {
  static Bootstrap shared;
  return shared;
}

[[noreturn]] void programmingError(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

// Gives an empty string when the key is absent or its value is not text, so a partial file still
// fills whatever it can.
std::string identifier(const foundation::Value& table, const std::string& key) {
  const std::string* text = table[key].text();
  return text ? *text : std::string();
}

// The identifiers only scope the client's stored values, so a missing or
// broken file is reported and the app runs on without them.
void readIdentifiers(HostedServices::Options& options) {
  const auto path = foundation::Bundle::main().path("HostedServices", "json");
  if (!path) {
    foundation::Console::log(
        "HostedServices: HostedServices.json is missing; running without project identifiers.");
    return;
  }
  foundation::Result<foundation::Bytes> bytes = foundation::FileManager::contentsOf(*path);
  if (!bytes) {
    foundation::Console::log("HostedServices: cannot read " + path->string() + " (" +
                             bytes.error().localizedDescription +
                             "); running without project identifiers.");
    return;
  }
  foundation::Result<foundation::Value> parsed = foundation::JSON::parse(*bytes);
  if (!parsed || !parsed->table()) {
    foundation::Console::log("HostedServices: " + path->string() +
                             " is not a JSON object; running without project identifiers.");
    return;
  }
  options.projectID = identifier(*parsed, "projectID");
  options.appID = identifier(*parsed, "appID");
}

// A missing key quietly gives the default. A value that is not a number, not finite, or negative
// is logged and also gives the default; "-5" therefore becomes 43200. Zero is accepted and makes
// every fetch go to the network.
double minimumFetchInterval(const foundation::Settings& settings) {
  const std::string key = "remoteConfigMinimumFetchInterval";
  if (!settings.value(key))
    return HostedServices::defaultMinimumFetchInterval;
  const std::optional<double> seconds = settings.number(key);
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) {
    foundation::Console::log("HostedServices: " + key + " \"" + settings.text(key) +
                             "\" is not a number of seconds; using 43200.");
    return HostedServices::defaultMinimumFetchInterval;
  }
  return *seconds;
}

}  // namespace

void HostedServices::configure() {
  Bootstrap& shared = bootstrap();
  // `exchange` returns the previous flag, so only the first caller since the last reset gets past
  // this line; any later caller aborts.
  if (shared.started.exchange(true))
    programmingError("HostedServices::configure() must be called only once");
  readIdentifiers(shared.options);
  const foundation::Settings& settings = foundation::Settings::current();
  shared.options.remoteConfigURL = settings.text("remoteConfigURL");
  shared.options.remoteConfigMinimumFetchInterval = minimumFetchInterval(settings);
  // This must stay after every write to `options`, or an acquiring reader could see half-filled
  // options.
  shared.ready.store(true, std::memory_order_release);
}

void HostedServices::forgetConfiguration() {
  Bootstrap& shared = bootstrap();
  // `ready` is cleared first and `started` last, so readers stop trusting the options before they
  // are wiped, and `configure()` cannot run again until the reset is finished.
  shared.ready.store(false, std::memory_order_release);
  shared.options = Options();
  shared.started.store(false);
}

bool HostedServices::isConfigured() {
  return bootstrap().ready.load(std::memory_order_acquire);
}

// Returns a reference into the shared state, which `forgetConfiguration()` overwrites in place.
const HostedServices::Options& HostedServices::options() {
  if (!isConfigured())
    programmingError("HostedServices::configure() must be called before its options are read");
  return bootstrap().options;
}

}  // namespace cloud
