/*
 * Holds an HTTP answer's URL, status and header fields, and derives values from them. Field
 * lookups compare names without letter case. The content length and suggested name are parsed from
 * the fields on each call, and description renders the fields sorted and merged.
 */
#include "platform/net/HTTPURLResponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

namespace net {
namespace {

std::string lowercased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// The filename parameter of a Content-Disposition value, quoted or bare.
std::optional<std::string> dispositionFilename(std::string_view value) {
  // The search runs on a lowercased copy of the same length, so positions found there slice the
  // original value and keep the name's own letter case.
  std::string lower = lowercased(value);
  for (std::size_t at = lower.find("filename="); at != std::string::npos;
       at = lower.find("filename=", at + 1)) {
    // A match must start the value or follow ';' or a space, so "xfilename=" is skipped, and
    // "filename*=" never matches.
    if (at > 0 && lower[at - 1] != ';' && lower[at - 1] != ' ')
      continue;
    std::string_view rest = value.substr(at + 9);
    std::string name;
    if (!rest.empty() && rest.front() == '"') {
      // A backslash escapes the next character, and an unclosed quote runs to the end: "a
      // \"b\".txt" gives a "b".txt.
      for (std::size_t i = 1; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size())
          ++i;
        name += rest[i];
      }
    } else {
      name = std::string(rest.substr(0, rest.find(';')));
      while (!name.empty() && name.back() == ' ')
        name.pop_back();
    }
    // An empty name does not end the search; a later filename= parameter may still give one.
    if (!name.empty())
      return name;
  }
  return std::nullopt;
}

std::string quotedText(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      result += '\\';
    result += c;
  }
  return result + "\"";
}

}  // namespace

HTTPURLResponse::HTTPURLResponse(foundation::URL url, int statusCode, HeaderFields headerFields)
    : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

std::optional<std::string> HTTPURLResponse::valueForHeaderField(std::string_view name) const {
  std::string wanted = lowercased(name);
  for (const auto& [fieldName, value] : headerFields_) {
    if (lowercased(fieldName) == wanted)
      return value;
  }
  return std::nullopt;
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
  auto value = valueForHeaderField("Content-Length");
  if (!value)
    return -1;
  std::int64_t length = -1;
  // The whole value must be digits: "12abc", " 12" and "+12" all yield -1.
  auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
  if (error != std::errc() || end != value->data() + value->size() || length < 0)
    return -1;
  return length;
}

std::optional<std::string> HTTPURLResponse::suggestedFilename() const {
  if (auto disposition = valueForHeaderField("Content-Disposition")) {
    if (auto name = dispositionFilename(*disposition))
      return name;
  }
  std::string last = url_.lastPathComponent();
  if (last.empty() || last == "/")
    return std::nullopt;
  return last;
}

std::string HTTPURLResponse::description() const {
  // Repeated fields show as one, their values joined, as the platform merges them.
  std::map<std::string, std::pair<std::string, std::string>> merged;
  for (const auto& [name, value] : headerFields_) {
    // Keys are lowercased names, so the map sorts without letter case and shows the first spelling
    // seen: "Set-Cookie: a" then "set-cookie: b" show as "Set-Cookie" = "a, b".
    auto [it, inserted] = merged.try_emplace(lowercased(name), name, value);
    if (!inserted)
      it->second.second += ", " + value;
  }
  std::ostringstream out;
  out << "<NSHTTPURLResponse: " << static_cast<const void*>(this)
      << "> { URL: " << url_.absoluteString() << " } { Status Code: " << statusCode_
      << ", Headers {\n";
  for (const auto& [key, field] : merged) {
    out << "    " << quotedText(field.first) << " = (\n        " << quotedText(field.second)
        << "\n    );\n";
  }
  out << "} }";
  return out.str();
}

}  // namespace net
