/*
 * Parses the text of a strings file into a key-to-value map. `Reader` walks a view of the text
 * with one position, skipping a leading UTF-8 byte-order mark, whitespace and both comment styles,
 * and expects repeated `key = value;` entries whose tokens are quoted strings with escapes or bare
 * words. The first problem ends the parse with an error giving the line of the position reached.
 */
#include "platform/foundation/StringsFile.h"

#include <cctype>
#include <optional>

namespace foundation {
namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98 80.
void appendUTF8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF"))
      text_.remove_prefix(3);
  }

  // A repeated key keeps its last value. The end of text is accepted only between entries, so a
  // last entry without ";" is an error.
  Result<std::map<std::string, std::string>> entries() {
    std::map<std::string, std::string> table;
    for (;;) {
      if (!skipBlanksAndComments())
        return failure("unterminated comment");
      if (atEnd())
        return table;
      std::optional<std::string> key = token();
      if (!key)
        return failure("expected a quoted key");
      if (!skipBlanksAndComments() || !consume('='))
        return failure("expected \"=\"");
      if (!skipBlanksAndComments())
        return failure("unterminated comment");
      std::optional<std::string> value = token();
      if (!value)
        return failure("expected a quoted value");
      if (!skipBlanksAndComments() || !consume(';'))
        return failure("expected \";\"");
      table.insert_or_assign(std::move(*key), std::move(*value));
    }
  }

 private:
  bool atEnd() const { return at_ >= text_.size(); }
  // Gives '\0' past the end, so lookahead needs no bounds check; `consume` also checks `atEnd` so
  // a NUL expectation cannot match there.
  char peek(std::size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  bool consume(char expected) {
    if (peek() != expected || atEnd())
      return false;
    ++at_;
    return true;
  }

  // False when a block comment never ends.
  bool skipBlanksAndComments() {
    while (!atEnd()) {
      if (std::isspace(static_cast<unsigned char>(peek()))) {
        ++at_;
      } else if (peek() == '/' && peek(1) == '/') {
        // Stops before the newline, which the next pass skips as a blank.
        while (!atEnd() && peek() != '\n')
          ++at_;
      } else if (peek() == '/' && peek(1) == '*') {
        const std::size_t close = text_.find("*/", at_ + 2);
        if (close == std::string_view::npos)
          return false;
        at_ = close + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  static bool isBareCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
           c == ':' || c == '/' || c == '-';
  }

  // A quoted string, or a bare word as the old property-list format allows.
  // On failure the position stays at the token's start, so errors name its line.
  std::optional<std::string> token() {
    // `readToken` may advance partway before failing, hence the reset.
    const std::size_t start = at_;
    std::optional<std::string> read = readToken();
    if (!read)
      at_ = start;
    return read;
  }

  std::optional<std::string> readToken() {
    // A bare word is a run of letters, digits and `_ . $ : / -`; an empty run is no token.
    if (peek() != '"') {
      std::string bare;
      while (!atEnd() && isBareCharacter(peek()))
        bare += text_[at_++];
      if (bare.empty())
        return std::nullopt;
      return bare;
    }
    ++at_;
    std::string out;
    while (!atEnd()) {
      const char c = text_[at_++];
      if (c == '"')
        return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the string unterminated.
      if (atEnd())
        return std::nullopt;
      const char escaped = text_[at_++];
      switch (escaped) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'U': {
          std::optional<std::uint32_t> codePoint = unicodeEscape();
          if (!codePoint)
            return std::nullopt;
          appendUTF8(out, *codePoint);
          break;
        }
        default:
          out += escaped;  // \" \\ and any other character stand for themselves
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }

  std::optional<std::uint32_t> hexUnit() {
    // Needs four characters left; "00e9" gives 0xE9, and any non-hex digit fails.
    if (at_ + 4 > text_.size())
      return std::nullopt;
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      if (!std::isxdigit(static_cast<unsigned char>(c)))
        return std::nullopt;
      unit = unit * 16 + static_cast<std::uint32_t>(
                             std::isdigit(static_cast<unsigned char>(c))
                                 ? c - '0'
                                 : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return unit;
  }

  // Four hex digits of a UTF-16 unit; a high surrogate takes the "\U" low one after it.
  std::optional<std::uint32_t> unicodeEscape() {
    std::optional<std::uint32_t> high = hexUnit();
    if (!high)
      return std::nullopt;
    // A lone low surrogate is refused; a unit outside both surrogate ranges stands alone.
    if (*high < 0xD800 || *high > 0xDBFF) {
      if (*high >= 0xDC00 && *high <= 0xDFFF)
        return std::nullopt;
      return high;
    }
    // A high surrogate without a following "\U" is refused rather than kept alone.
    if (peek() != '\\' || peek(1) != 'U')
      return std::nullopt;
    at_ += 2;
    std::optional<std::uint32_t> low = hexUnit();
    if (!low || *low < 0xDC00 || *low > 0xDFFF)
      return std::nullopt;
    // "\UD83D\UDE00" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
  }

  Error failure(const std::string& what) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < std::min(at_, text_.size()); ++i)
      line += text_[i] == '\n';
    Error error;
    error.domain = "NSCocoaErrorDomain";
    error.code = 3840;
    error.localizedDescription = "Line " + std::to_string(line) + ": " + what + ".";
    return error;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

Result<std::map<std::string, std::string>> StringsFile::parse(std::string_view text) {
  return Reader(text).entries();
}

}  // namespace foundation
