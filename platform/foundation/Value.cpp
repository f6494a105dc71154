/*
 * Implements Value's per-kind accessors and its logging description. Each accessor asks the
 * variant for its own alternative; only wholeNumber also accepts a real. description recurses
 * through describe, describeTable and describeList, passing the indentation level and whether the
 * value sits inside a container, which decides whether texts are quoted. quoted escapes such
 * texts, decoding UTF-8 with nextCodePoint and writing non-ASCII as UTF-16 escapes.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace foundation {
namespace {

// Data longer than 24 bytes shows only its first 16 and last 8 bytes.
constexpr std::size_t describedBytesHead = 16;
constexpr std::size_t describedBytesTail = 8;

std::string indentation(int level) {
  return std::string(static_cast<std::size_t>(level) * 4, ' ');
}

std::string hexOf(const std::uint8_t* data, std::size_t count) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += hex[data[i] >> 4];
    out += hex[data[i] & 0x0F];
  }
  return out;
}

// Short data in full; long data as its first and last bytes only, as the
// platform prints it.
std::string describeBytes(const Bytes& bytes) {
  std::string out = "{length = " + std::to_string(bytes.size()) + ", bytes = 0x";
  // For 30 bytes the text holds the length, 32 hex digits, " ... " and 16 hex digits.
  if (bytes.size() <= describedBytesHead + describedBytesTail) {
    out += hexOf(bytes.data(), bytes.size());
  } else {
    out += hexOf(bytes.data(), describedBytesHead) + " ... " +
           hexOf(bytes.data() + bytes.size() - describedBytesTail, describedBytesTail);
  }
  return out + "}";
}

std::string describeReal(double value) {
  char buffer[64];
  // to_chars without a format writes the shortest text that reads back as the same double, so 1.0
  // prints as "1" and 0.1 as "0.1".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool needsQuotes(const std::string& text) {
  if (text.empty())
    return true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Only ASCII letters, digits and "_" go unquoted; an empty text, a space, punctuation or any
    // non-ASCII byte forces quotes.
    const bool plain =
        (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    if (!plain)
      return true;
  }
  return false;
}

// Appends the UTF-16 escapes ("\U00e9") the platform prints for non-ASCII.
void appendUnicodeEscape(std::string& out, std::uint32_t codePoint) {
  // One UTF-16 unit: never more than four hex digits.
  auto unit = [&out](std::uint16_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\U%04x", static_cast<unsigned>(value));
    out += buffer;
  };
  // A code point above the basic plane becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600,
  // giving 0xD83D and 0xDE00, printed "\Ud83d\Ude00".
  if (codePoint >= 0x10000) {
    codePoint -= 0x10000;
    unit(static_cast<std::uint16_t>(0xD800 + (codePoint >> 10)));
    unit(static_cast<std::uint16_t>(0xDC00 + (codePoint & 0x3FF)));
  } else {
    unit(static_cast<std::uint16_t>(codePoint));
  }
}

// Decodes one UTF-8 sequence at `i`, advancing past it; a stray byte stands for itself.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte's top bits give the length: 0xF0 and up means four bytes, 0xE0 three, 0xC0 two,
  // and anything else one.
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || i + static_cast<std::size_t>(length) > text.size()) {
    ++i;
    return lead;
  }
  // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
  // for four. C3 A9 gives 3 << 6 | 0x29 = 0xE9.
  std::uint32_t codePoint = lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
    // A sequence broken by a non-continuation byte yields only its lead byte, and the bytes after
    // it are read again on their own.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  i += static_cast<std::size_t>(length);
  return codePoint;
}

std::string quoted(const std::string& text) {
  if (!needsQuotes(text))
    return text;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // nextCodePoint has already moved `i` past the sequence, hence the continue.
      appendUnicodeEscape(out, nextCodePoint(text, i));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      // Other control characters are copied unescaped.
      default:
        out += c;
    }
    ++i;
  }
  return out + "\"";
}

std::string describe(const Value& value, int level, bool inContainer);

std::string describeTable(const Value::Table& table, int level) {
  std::string out = indentation(level) + "{\n";
  for (const auto& [key, member] : table) {
    out += indentation(level + 1) + quoted(key) + " = " + describe(member, level + 1, true) + ";\n";
  }
  return out + indentation(level) + "}";
}

std::string describeList(const Value::List& list, int level) {
  std::string out = indentation(level) + "(\n";
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += indentation(level + 1) + describe(list[i], level + 1, true);
    // Every item but the last is followed by a comma.
    out += i + 1 < list.size() ? ",\n" : "\n";
  }
  return out + indentation(level) + ")";
}

// A nested container starts with its own level's indentation, which is what
// gives the platform's "key =     {" look.
std::string describe(const Value& value, int level, bool inContainer) {
  // Texts, URLs, dates and null are quoted only inside a container; at the top level they print
  // bare.
  auto leaf = [inContainer](const std::string& text) { return inContainer ? quoted(text) : text; };
  switch (value.kind()) {
    case Value::Kind::none:
      return leaf("<null>");
    case Value::Kind::boolean:
      // Booleans print as 1 and 0, and numbers are never quoted.
      return *value.boolean() ? "1" : "0";
    case Value::Kind::integer:
      return std::to_string(*value.integer());
    case Value::Kind::real:
      return describeReal(*value.real());
    case Value::Kind::text:
      return leaf(*value.text());
    case Value::Kind::bytes:
      return describeBytes(*value.bytes());
    case Value::Kind::url:
      return leaf(value.url()->absoluteString());
    case Value::Kind::date:
      return leaf(value.date()->description());
    case Value::Kind::list:
      return describeList(*value.list(), level);
    case Value::Kind::table:
      return describeTable(*value.table(), level);
  }
  return {};
}

}  // namespace

std::optional<bool> Value::boolean() const {
  if (const bool* v = std::get_if<bool>(&storage_))
    return *v;
  return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
  if (const std::int64_t* v = std::get_if<std::int64_t>(&storage_))
    return *v;
  return std::nullopt;
}

std::optional<double> Value::real() const {
  if (const double* v = std::get_if<double>(&storage_))
    return *v;
  return std::nullopt;
}

std::optional<std::int64_t> Value::wholeNumber() const {
  if (const auto whole = integer())
    return whole;
  if (const auto number = real()) {
    // -2^63 and 2^63 are both exact as doubles.
    constexpr double limit = 9223372036854775808.0;
    // NaN fails the equality test and infinities fail the range test; 2^63 itself is excluded
    // because it does not fit in int64_t.
    if (std::trunc(*number) == *number && *number >= -limit && *number < limit)
      return static_cast<std::int64_t>(*number);
  }
  return std::nullopt;
}

const std::string* Value::text() const {
  return std::get_if<std::string>(&storage_);
}

const Bytes* Value::bytes() const {
  return std::get_if<Bytes>(&storage_);
}

Bytes* Value::bytes() {
  return std::get_if<Bytes>(&storage_);
}

const URL* Value::url() const {
  return std::get_if<URL>(&storage_);
}

std::optional<Date> Value::date() const {
  if (const Date* v = std::get_if<Date>(&storage_))
    return *v;
  return std::nullopt;
}

const Value::List* Value::list() const {
  return std::get_if<List>(&storage_);
}

const Value::Table* Value::table() const {
  return std::get_if<Table>(&storage_);
}

const Value& Value::operator[](const std::string& key) const {
  // A static none lets a missing key be returned by reference, so lookups chain: value["a"]["b"]
  // is none when "a" is absent.
  static const Value none;
  const Table* members = table();
  if (!members)
    return none;
  const auto found = members->find(key);
  return found == members->end() ? none : found->second;
}

std::string Value::description() const {
  return describe(*this, 0, false);
}

}  // namespace foundation
