/*
 * Keeps a key-value table in memory and mirrors it to a JSON file. encode turns values into plain
 * JSON, wrapping tables and the kinds JSON lacks in one-key tagged objects, and decode reverses
 * it. load runs at construction and again from reloadStandard. Each set or remove rewrites the
 * whole file through persist while the mutex is held, so writes from several threads happen one at
 * a time.
 */
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"

namespace foundation {
namespace {

// On disk every table is wrapped as {"$table": {...}}, so a one-key object
// tagged "$bytes", "$url" or "$date" can only be one of those kinds.
constexpr const char* tableTag = "$table";
constexpr const char* bytesTag = "$bytes";
constexpr const char* urlTag = "$url";
constexpr const char* dateTag = "$date";

std::string hexOf(const Bytes& bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 0x0F];
  }
  return out;
}

// Accepts only lower-case hex in pairs, the form hexOf writes; an odd length or any other
// character gives none.
std::optional<Bytes> bytesOfHex(const std::string& text) {
  if (text.size() % 2 != 0)
    return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    return -1;
  };
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

Value tagged(const char* tag, Value value) {
  return Value(Value::Table{{tag, std::move(value)}});
}

// Lists stay JSON arrays while tables are always wrapped, so any one-key object on disk reads as a
// tag. Bytes {0x01, 0xAB} become {"$bytes": "01ab"}, and {"a": 1} becomes {"$table": {"a": 1}}.
Value encode(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::bytes:
      return tagged(bytesTag, hexOf(*value.bytes()));
    case Value::Kind::url:
      return tagged(urlTag, value.url()->absoluteString());
    // Seconds as a number keep the fraction the description would drop.
    case Value::Kind::date:
      return tagged(dateTag, value.date()->timeIntervalSince1970());
    case Value::Kind::list: {
      Value::List items;
      for (const Value& item : *value.list())
        items.push_back(encode(item));
      return items;
    }
    case Value::Kind::table: {
      Value::Table members;
      for (const auto& [key, member] : *value.table())
        members.emplace(key, encode(member));
      return tagged(tableTag, std::move(members));
    }
    default:
      // Null, Booleans, numbers and texts are stored just as JSON holds them.
      return value;
  }
}

std::optional<Value> decode(const Value& stored) {
  if (const Value::List* items = stored.list()) {
    Value::List decoded;
    for (const Value& item : *items) {
      std::optional<Value> value = decode(item);
      if (!value)
        return std::nullopt;
      decoded.push_back(std::move(*value));
    }
    return decoded;
  }
  const Value::Table* wrapper = stored.table();
  if (!wrapper)
    return stored;
  // An object without exactly one key, or with an unknown tag or an inner value of the wrong kind,
  // fails the whole decode.
  if (wrapper->size() != 1)
    return std::nullopt;
  const auto& [tag, inner] = *wrapper->begin();
  if (tag == tableTag && inner.table()) {
    Value::Table decoded;
    for (const auto& [key, member] : *inner.table()) {
      std::optional<Value> value = decode(member);
      if (!value)
        return std::nullopt;
      decoded.emplace(key, std::move(*value));
    }
    return decoded;
  }
  // Through Value's optional constructor, hex that bytesOfHex rejects, or a text URL::fromString
  // rejects, becomes a none value rather than a failure.
  if (tag == bytesTag && inner.text())
    return Value(bytesOfHex(*inner.text()));
  if (tag == urlTag && inner.text())
    return Value(URL::fromString(*inner.text()));
  if (tag == dateTag) {
    if (inner.real())
      return Value(Date(*inner.real()));
    // Whole seconds may come back as an integer, since whole numbers are kept apart from reals.
    if (inner.integer())
      return Value(Date(static_cast<double>(*inner.integer())));
  }
  return std::nullopt;
}

std::optional<Value::Table> decodeFile(const Bytes& bytes, std::string& problem) {
  Result<Value> parsed = JSON::parse(bytes);
  if (!parsed) {
    problem = parsed.error().localizedDescription;
    return std::nullopt;
  }
  std::optional<Value> decoded = decode(*parsed);
  // The top level must decode to a table; a file holding a list or a scalar is handled like
  // unreadable JSON.
  if (!decoded || !decoded->table()) {
    problem = "it does not hold a table of stored values";
    return std::nullopt;
  }
  return *decoded->table();
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  // UTC in a compact form with no ":", so the suffix fits in a file name and sorts by time.
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

std::filesystem::path standardFile() {
  // Falls back to Library/Preferences under the container root when the container names no
  // preferences folder.
  return AppContainer::preferences().value_or(AppContainer::root() / "Library" / "Preferences") /
         "UserDefaults.json";
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  // A function-local static is built once, on the first call, even when several threads make that
  // call at once.
  static UserDefaults defaults(standardFile());
  return defaults;
}

void UserDefaults::reloadStandard() {
  UserDefaults& defaults = standard();
  // The lock keeps readers and writers out while the file is switched and the table is briefly
  // empty.
  std::lock_guard lock(defaults.mutex_);
  defaults.file_ = standardFile();
  defaults.values_.clear();
  defaults.load();
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  // load runs without the mutex here, since no other thread can reach the object before its
  // constructor returns.
  load();
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->second.text())
    return std::nullopt;
  return *found->second.text();
}

void UserDefaults::set(Value value, const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(key, std::move(value));
  // persist runs under the same lock, so the file written matches the table as of this change.
  persist();
}

void UserDefaults::removeObject(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing an absent key writes nothing.
  if (values_.erase(key) > 0)
    persist();
}

void UserDefaults::load() {
  std::error_code error;
  // A missing file means an empty store and no log line. symlink_status makes a dangling link
  // count as present, so such a link goes through the read and rename path.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file_, error)))
    return;
  Result<Bytes> bytes = FileManager::contentsOf(file_);
  std::string problem;
  std::optional<Value::Table> table;
  if (bytes) {
    table = decodeFile(*bytes, problem);
  } else {
    problem = bytes.error().localizedDescription;
  }
  if (table) {
    values_ = std::move(*table);
    return;
  }
  // Never delete what the user stored: keep it aside for inspection and start over.
  const std::filesystem::path aside = FileManager::freeFileName(
      file_.parent_path(), file_.filename().string() + ".corrupt-" + timestamp());
  // If the rename fails, the unreadable file stays where it is and the store still starts empty.
  if (std::rename(file_.c_str(), aside.c_str()) == 0) {
    Console::log("UserDefaults: " + file_.string() + " could not be read (" + problem +
                 "); kept it as " + aside.string() + " and started empty.");
  } else {
    Console::log("UserDefaults: " + file_.string() + " could not be read (" + problem +
                 ") nor moved aside; started empty.");
  }
}

void UserDefaults::persist() const {
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
  const std::string text = JSON::serialize(encode(Value(values_)));
  const Status status = FileManager::writeAtomically(Bytes(text.begin(), text.end()), file_);
  // A failed save is only logged: the change stays in memory and is written with the next persist
  // that succeeds.
  if (!status) {
    Console::log("UserDefaults: could not save " + file_.string() + ": " +
                 status.error().localizedDescription);
  }
}

}  // namespace foundation
