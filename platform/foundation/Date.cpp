/*
 * Converts between seconds since 1970 and the fixed UTC text form using the chrono calendar types.
 * Formatting floors to whole seconds. Parsing accepts only text of exactly that shape naming a
 * real date and time, so any parsed text formats back unchanged.
 */
#include "platform/foundation/Date.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace foundation {
namespace {

// Reads exactly `count` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t count) {
  // Text too short for the field gives none instead of reading past its end.
  if (pos + count > text.size())
    return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

Date Date::now() {
  using namespace std::chrono;
  return Date(duration<double>(system_clock::now().time_since_epoch()).count());
}

std::string Date::description() const {
  using namespace std::chrono;
  // Flooring, not truncating, keeps times before 1970 right: -0.5 becomes -1, which prints as
  // 1969-12-31 23:59:59.
  const auto whole = seconds(static_cast<long long>(std::floor(seconds_)));
  const sys_seconds time(whole);
  // Flooring to days also rounds negative times down, so `time - day` is always a time of day from
  // 0 to under 24 hours.
  const sys_days day = floor<days>(time);
  const year_month_day ymd(day);
  const hh_mm_ss hms(time - day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02ld:%02ld:%02lld +0000",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<long>(hms.hours().count()),
                static_cast<long>(hms.minutes().count()),
                static_cast<long long>(hms.seconds().count()));
  return buffer;
}

std::optional<Date> Date::fromDescription(std::string_view text) {
  // "yyyy-MM-dd HH:mm:ss +0000"
  constexpr std::string_view shape = "0000-00-00 00:00:00 +0000";
  if (text.size() != shape.size())
    return std::nullopt;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // Positions marked '0' accept any character here and are checked as digits below; every other
    // character must match exactly.
    if (shape[i] != '0' && text[i] != shape[i])
      return std::nullopt;
  }
  // The shape loop let the zone's digits through, so this enforces that the zone is exactly
  // "+0000".
  if (text.substr(20) != "+0000")
    return std::nullopt;
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s)
    return std::nullopt;
  // `ok()` below checks only the date (rejecting 2023-02-29), so the time fields are range-checked
  // by hand; a leap second ":60" fails.
  if (*h > 23 || *mi > 59 || *s > 59)
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year(*y), month(static_cast<unsigned>(*mo)),
                           day(static_cast<unsigned>(*d))};
  if (!ymd.ok())
    return std::nullopt;
  // Whole days plus the time fields give seconds since the epoch as an integer count.
  const auto time = sys_days(ymd) + hours(*h) + minutes(*mi) + seconds(*s);
  return Date(static_cast<double>(time.time_since_epoch().count()));
}

}  // namespace foundation
