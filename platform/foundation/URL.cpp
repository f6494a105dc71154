/*
 * Validates, splits and edits URL references held as plain text. fromString checks the bytes with
 * hasValidCharacters, then uses split to confine square brackets to the authority. Every accessor
 * runs split again on the stored text and returns a copy, so nothing is cached between calls. The
 * views split returns stay valid only while that text lives. Building goes through percentEncoded,
 * with a predicate naming the bytes kept as they are, and reading a component back goes through
 * percentDecoded.
 */
#include "platform/foundation/URL.h"

#include <cctype>

namespace foundation {
namespace {

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

bool isHexDigit(unsigned char c) {
  return std::isxdigit(c) != 0;
}

// The characters a URL may hold as they are, "%" aside.
bool isURLCharacter(unsigned char c) {
  // Bytes of 0x80 and up are rejected before the class tests, so non-ASCII text must arrive
  // percent-encoded.
  if (c >= 0x80)
    return false;
  return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '/' || c == '?' || c == '#' ||
         c == '[' || c == ']' || c == '@';
}

bool isPathCharacter(unsigned char c) {
  return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@';
}

// ":" too: in a reference's first segment it would start a scheme.
bool isComponentCharacter(unsigned char c) {
  return c != ':' && isPathCharacter(c);
}

// Each byte not kept becomes "%" and two upper-case hex digits, so a multi-byte UTF-8 character
// gives one escape per byte: 0xC3 0xA9 becomes "%C3%A9".
std::string percentEncoded(std::string_view text, bool (*keep)(unsigned char)) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

// Assumes `c` is a hex digit, which the callers check first; upper and lower case give the same
// value.
int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Escapes are validated when a URL is made, so every "%" starts one.
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) &&
        isHexDigit(text[i + 2])) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The parts of a reference, as views into its text.
struct Parts {
  std::string_view scheme;
  bool hasAuthority = false;
  std::string_view authority;
  std::string_view path;
  std::string_view query;
  std::string_view fragment;
  std::size_t pathEnd = 0;  // where query or fragment begins
};

// The length of a leading "scheme:" (without the colon), or 0.
std::size_t schemeLength(std::string_view text) {
  // A colon reached before any other disallowed character ends the scheme. "a/b:c" meets "/"
  // first, so it has no scheme and its colon stays in the path.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
    return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':')
      return i;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
      return 0;
  }
  return 0;
}

Parts split(std::string_view text) {
  Parts parts;
  std::size_t at = 0;
  if (const std::size_t length = schemeLength(text)) {
    parts.scheme = text.substr(0, length);
    at = length + 1;
  }
  if (text.substr(at, 2) == "//") {
    parts.hasAuthority = true;
    const std::size_t end = text.find_first_of("/?#", at + 2);
    parts.authority =
        text.substr(at + 2, (end == std::string_view::npos ? text.size() : end) - (at + 2));
    at = end == std::string_view::npos ? text.size() : end;
  }
  const std::size_t pathEnd = std::min(text.find_first_of("?#", at), text.size());
  parts.path = text.substr(at, pathEnd - at);
  parts.pathEnd = pathEnd;
  if (pathEnd < text.size() && text[pathEnd] == '?') {
    const std::size_t queryEnd = std::min(text.find('#', pathEnd), text.size());
    parts.query = text.substr(pathEnd + 1, queryEnd - pathEnd - 1);
  }
  // Searching the whole text is sound because fromString allows at most one "#", and the
  // authority, path and query all stop at it.
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = text.substr(hash + 1);
  }
  return parts;
}

bool hasValidCharacters(std::string_view text) {
  int hashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // A "%" needs two hex digits after it, and skipping them keeps their bytes from being
      // checked again as characters.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
        return false;
      }
      i += 2;
    } else if (!isURLCharacter(c)) {
      return false;
    } else if (c == '#' && ++hashes > 1) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
  if (text.empty() || !hasValidCharacters(text))
    return std::nullopt;
  // Brackets belong only around an IP literal in the host.
  const Parts parts = split(text);
  const std::size_t authorityStart =
      parts.hasAuthority ? static_cast<std::size_t>(parts.authority.data() - text.data()) : 0;
  for (std::size_t at = text.find_first_of("[]"); at != std::string_view::npos;
       at = text.find_first_of("[]", at + 1)) {
    const bool inAuthority =
        parts.hasAuthority && at >= authorityStart && at < authorityStart + parts.authority.size();
    if (!inAuthority)
      return std::nullopt;
  }
  return URL(std::string(text));
}

URL URL::fileURL(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error)
    absolute = path;
  return URL("file://" + percentEncoded(absolute.string(), [](unsigned char c) {
               return c == '/' || isPathCharacter(c);
             }));
}

std::string URL::scheme() const {
  std::string scheme(split(text_).scheme);
  for (char& c : scheme)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

std::string URL::host() const {
  std::string_view authority = split(text_).authority;
  // Everything up to the last "@" is user information and is dropped. Then an IPv6 literal is
  // taken from between its brackets, or else the text before the ":" that starts a port, so
  // "u@[::1]:8080" gives "::1".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    return std::string(
        authority.substr(1, close == std::string_view::npos ? authority.size() - 1 : close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

std::string URL::path() const {
  return std::string(split(text_).path);
}

std::string URL::query() const {
  return std::string(split(text_).query);
}

std::string URL::lastPathComponent() const {
  std::string_view path = split(text_).path;
  if (path.empty())
    return {};
  // Trailing slashes go but a lone "/" stays, so "/a/b%20c/" gives "b c" and "///" gives "/". In a
  // path with no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
  while (path.size() > 1 && path.ends_with('/'))
    path.remove_suffix(1);
  if (path == "/")
    return "/";
  return percentDecoded(path.substr(path.rfind('/') + 1));
}

std::filesystem::path URL::filePath() const {
  return percentDecoded(split(text_).path);
}

URL URL::appendingPathComponent(std::string_view component) const {
  const Parts parts = split(text_);
  // The text before the query is copied, and the text from pathEnd on is put back after the
  // component, so query and fragment survive.
  std::string out = text_.substr(0, parts.pathEnd);
  if (!parts.path.ends_with('/') &&
      !(parts.path.empty() && !parts.hasAuthority && parts.scheme.empty())) {
    out += '/';
  }
  // "/", "?" and "#" are encoded too: the component stays one component of the path.
  out += percentEncoded(component, isComponentCharacter);
  out += text_.substr(parts.pathEnd);
  return URL(std::move(out));
}

std::string URL::percentEncodedQueryValue(std::string_view text) {
  // Only letters, digits and "-._~" survive, so "a b&c" becomes "a%20b%26c".
  return percentEncoded(text, isUnreserved);
}

}  // namespace foundation
