/*
 * Turns JSON text into a `Value` and back. Parsing streams nlohmann's SAX events into
 * `ValueBuilder`, which keeps a stack of open lists and tables, refuses to enter a level beyond
 * `JSON::maxDepth`, and records the first error it meets; `parse` then returns either the built
 * root or a single format error. Serializing converts the `Value` tree into an `nlohmann::json`
 * tree recursively and dumps it compactly, with bytes as base64 and URLs and dates as their texts.
 */
#include "platform/foundation/JSON.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace foundation {
namespace {

// Opening sentence of every parse error's description; the detail follows it after a space.
constexpr const char* notInCorrectFormat =
    "The data couldn't be read because it isn't in the correct format.";

// Every parse failure (empty input, syntax, depth, scalar top level) gets this one domain and
// code; only the detail differs, and it is also kept under "NSDebugDescription".
Error formatError(const std::string& detail) {
  Error error;
  error.domain = "NSCocoaErrorDomain";
  error.code = 3840;
  error.localizedDescription = std::string(notInCorrectFormat) + " " + detail;
  error.userInfo["NSDebugDescription"] = detail;
  return error;
}

// Builds the value while nlohmann's (iterative) parser reads, so depth is
// checked before each level is entered and no input can exhaust the stack.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(Value()); }
  bool boolean(bool value) override { return add(Value(value)); }
  bool number_integer(number_integer_t value) override {
    return add(Value(static_cast<std::int64_t>(value)));
  }
  // Unsigned values above the int64 maximum, such as 2^63, cannot be an `integer`, so they become
  // `real` and may lose precision; smaller ones stay exact integers.
  bool number_unsigned(number_unsigned_t value) override {
    if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return add(Value(static_cast<double>(value)));
    }
    return add(Value(static_cast<std::int64_t>(value)));
  }
  bool number_float(number_float_t value, const string_t&) override { return add(Value(value)); }
  bool string(string_t& value) override { return add(Value(std::move(value))); }
  // Returning false stops the parse; the message becomes the reported error.
  bool binary(binary_t&) override { return fail("Binary values are not JSON."); }

  bool start_object(std::size_t) override { return open(Frame::Kind::table); }
  // Holds the key in the innermost frame until its value arrives in `add`, which uses and clears
  // it.
  bool key(string_t& value) override {
    frames_.back().key = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Frame::Kind::list); }
  bool end_array() override { return close(); }

  // Returning false ends the parse, and `result` reports this message.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& exception) override {
    return fail(describeParseError(position, exception));
  }

  // `parsed` is false once any callback returned false; a failure that recorded no message gets a
  // generic detail.
  Result<Value> result(bool parsed) {
    if (!parsed || !error_.empty()) {
      return formatError(error_.empty() ? "The text could not be parsed." : error_);
    }
    return std::move(root_);
  }

 private:
  // One open container; only the member matching `kind` is filled, and `key` holds the pending
  // object key between `key` and `add`.
  struct Frame {
    enum class Kind { list, table } kind;
    Value::List list;
    Value::Table table;
    std::string key;
  };

  static std::string describeParseError(std::size_t position,
                                        const nlohmann::detail::exception& exception) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1,
    // column 3: syntax error ...; last read: '<the input>'"; keep what follows the
    // bracketed id, without the input it read, which may hold anything (a secret).
    std::string what = exception.what();
    if (const std::size_t close = what.find("] "); close != std::string::npos) {
      what.erase(0, close + 2);
    }
    if (const std::size_t echo = what.find("; last read: "); echo != std::string::npos) {
      what.erase(echo);
    }
    return "Invalid JSON around byte " + std::to_string(position) + ": " + what;
  }

  // Keeps only the first message, so a later callback cannot mask the cause; always returns false
  // so callbacks can return its result to stop the parse.
  bool fail(std::string message) {
    if (error_.empty())
      error_ = std::move(message);
    return false;
  }

  // Checked before pushing: with `maxDepth` 512, the 512th nested container opens and the 513th
  // fails, so `frames_` never holds more than 512 frames.
  bool open(Frame::Kind kind) {
    if (frames_.size() >= static_cast<std::size_t>(JSON::maxDepth)) {
      return fail("Nesting is deeper than " + std::to_string(JSON::maxDepth) + " levels.");
    }
    frames_.push_back(Frame{kind, {}, {}, {}});
    return true;
  }

  // Hands the finished container to its parent frame, or to `root_` when it was the outermost;
  // `isContainer` tells `add` that a top-level value is allowed.
  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.kind == Frame::Kind::table)
      return add(Value(std::move(frame.table)), true);
    return add(Value(std::move(frame.list)), true);
  }

  // With no open frame only a container may become the root, so a bare `42` is rejected. In a
  // table a repeated key overwrites, so `{"a":1,"a":2}` keeps 2.
  bool add(Value value, bool isContainer = false) {
    if (frames_.empty()) {
      if (!isContainer)
        return fail("The top level is not an object or an array.");
      root_ = std::move(value);
      return true;
    }
    Frame& frame = frames_.back();
    if (frame.kind == Frame::Kind::table) {
      frame.table.insert_or_assign(std::move(frame.key), std::move(value));
      frame.key.clear();
    } else {
      frame.list.push_back(std::move(value));
    }
    return true;
  }

  std::vector<Frame> frames_;
  Value root_;
  std::string error_;
};

nlohmann::json toJSON(const Value& value);

// Padded base64: each 3-byte group gives 4 characters. For the two bytes 0x4D 0x61 the group is
// 0x4D6100, giving "TWE=".
std::string base64(const Bytes& bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Exact output length, 4 characters per started group: 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
    out += alphabet[(group >> 18) & 0x3F];
    out += alphabet[(group >> 12) & 0x3F];
    out += left > 1 ? alphabet[(group >> 6) & 0x3F] : '=';
    out += left > 2 ? alphabet[group & 0x3F] : '=';
  }
  return out;
}

nlohmann::json toJSON(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::none:
      return nullptr;
    case Value::Kind::boolean:
      return *value.boolean();
    case Value::Kind::integer:
      return *value.integer();
    case Value::Kind::real:
      return *value.real();
    case Value::Kind::text:
      return *value.text();
    case Value::Kind::bytes:
      return base64(*value.bytes());
    case Value::Kind::url:
      return value.url()->absoluteString();
    case Value::Kind::date:
      // Dates go out as their `description` text, so parsing the output back gives a text, not a
      // date.
      return value.date()->description();
    case Value::Kind::list: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& item : *value.list())
        array.push_back(toJSON(item));
      return array;
    }
    case Value::Kind::table: {
      nlohmann::json object = nlohmann::json::object();
      // nlohmann's default object keeps its keys sorted, whatever the table's order.
      for (const auto& [key, member] : *value.table())
        object[key] = toJSON(member);
      return object;
    }
  }
  // Only a `kind` outside the cases above reaches here; it becomes null.
  return nullptr;
}

}  // namespace

// The final `true` makes the parser require the input to end after one value, so trailing text is
// a parse error.
Result<Value> JSON::parse(std::string_view text) {
  if (text.empty())
    return formatError("The data is empty.");
  ValueBuilder builder;
  const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                nlohmann::json::input_format_t::json, true);
  return builder.result(parsed);
}

// Views the bytes as characters in place.
Result<Value> JSON::parse(const Bytes& bytes) {
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string JSON::serialize(const Value& value) {
  // Text that is not UTF-8 is written with replacement characters rather than dropped.
  return toJSON(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace foundation
