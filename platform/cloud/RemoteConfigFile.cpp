/*
 * Reads and writes one stored snapshot of remote-configuration values as a JSON object with four
 * keys: the values, the endpoint, the fetch time in seconds since 1970 and the app identifier.
 * read() logs why through ignore() and gives none for any file it cannot use. write() serializes
 * the same four keys and hands the bytes to an atomic write.
 */
#include "platform/cloud/RemoteConfigFile.h"

#include <system_error>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"

namespace cloud {
namespace {

// Accepts the fetch time whether it parses as an integer or as a real. Any other kind gives none,
// which read() treats as a malformed file.
std::optional<double> seconds(const foundation::Value& value) {
  if (const auto integer = value.integer())
    return static_cast<double>(*integer);
  return value.real();
}

}  // namespace

RemoteConfigFile::RemoteConfigFile(std::filesystem::path path, std::string appID)
    : path_(std::move(path)), appID_(std::move(appID)) {}

std::optional<RemoteConfigFile::Snapshot> RemoteConfigFile::read() const {
  std::error_code error;
  // An error from exists() also counts as no file, so a path that cannot be checked reads as none
  // without a console line.
  if (!std::filesystem::exists(path_, error))
    return std::nullopt;
  foundation::Result<foundation::Bytes> bytes = foundation::FileManager::contentsOf(path_);
  if (!bytes)
    return ignore(bytes.error().localizedDescription);
  foundation::Result<foundation::Value> parsed = foundation::JSON::parse(*bytes);
  if (!parsed)
    return ignore("not JSON");
  const foundation::Value& stored = *parsed;
  // A missing key or a key of the wrong kind gives null or none here, and the one check below
  // catches all four at once.
  const foundation::Value::Table* values = stored["values"].table();
  const std::string* endpoint = stored["endpoint"].text();
  const std::string* appID = stored["appID"].text();
  const std::optional<double> fetchDate = seconds(stored["fetchDate"]);
  if (!values || !endpoint || !appID || !fetchDate)
    return ignore("not a stored remote configuration");
  // A snapshot kept for another app identifier is dropped, so its values are never served to this
  // client.
  if (*appID != appID_)
    return ignore("written for another app");
  return Snapshot{*values, *endpoint, foundation::Date(*fetchDate)};
}

foundation::Status RemoteConfigFile::write(const Snapshot& snapshot) const {
  // The fetch date goes in as seconds since 1970, the form read() turns back into a Date through
  // seconds().
  const foundation::Value stored(foundation::Value::Table{
      {"appID", appID_},
      {"endpoint", snapshot.endpoint},
      {"fetchDate", snapshot.fetchDate.timeIntervalSince1970()},
      {"values", snapshot.values},
  });
  const std::string text = foundation::JSON::serialize(stored);
  return foundation::FileManager::writeAtomically(foundation::Bytes(text.begin(), text.end()),
                                                  path_);
}

std::optional<RemoteConfigFile::Snapshot> RemoteConfigFile::ignore(
    const std::string& reason) const {
  foundation::Console::log("RemoteConfig: ignored " + path_.string() + " (" + reason + ").");
  return std::nullopt;
}

}  // namespace cloud
