/*
 * Parses and prints dates by a pattern of six field tokens and literal characters in the local
 * time zone. Both directions walk the pattern left to right, trying the tokens in table order at
 * each position and treating anything else as a literal. Parsing fills a `tm` in calendar
 * numbering, validates it, then converts it with `mktime`. Printing takes `localtime_r` output,
 * shifts it to calendar numbering and zero-pads each field to its token's width.
 */
#include "platform/foundation/DateFormatter.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace foundation {
namespace {

enum class Field { year, month, day, hour, minute, second };

struct FieldToken {
  std::string_view letters;
  Field field;
};

// Only these exact letter runs are fields, so a lone "y" or "M" is a literal character.
constexpr FieldToken fieldTokens[] = {
    {"yyyy", Field::year}, {"MM", Field::month},  {"dd", Field::day},
    {"HH", Field::hour},   {"mm", Field::minute}, {"ss", Field::second},
};

// The field whose letters start `pattern` at `pos`, if any.
const FieldToken* fieldAt(const std::string& pattern, std::size_t pos) {
  for (const FieldToken& token : fieldTokens) {
    // The compared length is clamped at the pattern's end, so a token cut off there (a trailing
    // "M") does not match.
    if (pattern.compare(pos, token.letters.size(), token.letters) == 0)
      return &token;
  }
  return nullptr;
}

int* slotFor(std::tm& tm, Field field) {
  switch (field) {
    case Field::year:
      return &tm.tm_year;
    case Field::month:
      return &tm.tm_mon;
    case Field::day:
      return &tm.tm_mday;
    case Field::hour:
      return &tm.tm_hour;
    case Field::minute:
      return &tm.tm_min;
    case Field::second:
      return &tm.tm_sec;
  }
  // Returned only for a value outside the enum; every listed field has a case.
  return nullptr;
}

// Reads exactly `width` decimal digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
  if (at + width > text.size())
    return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Fields are in calendar numbering here: the full year, months from 1.
bool isRealDate(const std::tm& fields) {
  const std::chrono::year_month_day ymd{std::chrono::year(fields.tm_year),
                                        std::chrono::month(static_cast<unsigned>(fields.tm_mon)),
                                        std::chrono::day(static_cast<unsigned>(fields.tm_mday))};
  return ymd.ok() && fields.tm_hour <= 23 && fields.tm_min <= 59 && fields.tm_sec <= 59;
}

}  // namespace

DateFormatter::DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}

std::optional<Date> DateFormatter::date(std::string_view text) const {
  // Fields the pattern leaves out stay at the epoch's calendar day.
  std::tm fields{};
  // Preset in calendar numbering, so a pattern of only "HH:mm" parses to that local time on
  // 1970-01-01.
  fields.tm_year = 1970;
  fields.tm_mon = 1;
  fields.tm_mday = 1;
  std::size_t at = 0;
  for (std::size_t pos = 0; pos < pattern_.size();) {
    if (const FieldToken* token = fieldAt(pattern_, pos)) {
      const std::size_t width = token->letters.size();
      // Each field takes exactly its token's width: with "yyyy-MM", "2024-3" fails while "2024-03"
      // passes.
      const std::optional<int> value = digits(text, at, width);
      if (!value)
        return std::nullopt;
      *slotFor(fields, token->field) = *value;
      at += width;
      pos += width;
    } else {
      // A literal must match one character; running out of text first fails.
      if (at >= text.size() || text[at] != pattern_[pos])
        return std::nullopt;
      ++at;
      ++pos;
    }
  }
  // Leftover text after the pattern fails, as does a date like 02-30 or an hour of 24.
  if (at != text.size() || !isRealDate(fields))
    return std::nullopt;

  // Rereads `TZ`, so a changed time zone applies to this call.
  tzset();
  std::tm local = fields;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  // -1 lets `mktime` decide whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  errno = 0;
  const std::time_t time = std::mktime(&local);
  // -1 is also a real result (one second before 1970), so it counts as failure only when `errno`
  // was set.
  if (time == static_cast<std::time_t>(-1) && errno != 0)
    return std::nullopt;
  return Date(static_cast<double>(time));
}

std::string DateFormatter::string(Date date) const {
  tzset();
  // Floors so that a fractional negative time falls in the earlier second, as `Date::description`
  // does.
  const auto time = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm tm{};
  if (!localtime_r(&time, &tm))
    return {};
  // Back to calendar numbering for printing: `tm_mon` 2 prints as "03".
  tm.tm_year += 1900;
  tm.tm_mon += 1;
  std::string out;
  for (std::size_t pos = 0; pos < pattern_.size();) {
    if (const FieldToken* token = fieldAt(pattern_, pos)) {
      char buffer[16];
      // `%0*d` pads to the token's width but never cuts, so year 12345 prints in full.
      std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(token->letters.size()),
                    *slotFor(tm, token->field));
      out += buffer;
      pos += token->letters.size();
    } else {
      out += pattern_[pos++];
    }
  }
  return out;
}

}  // namespace foundation
