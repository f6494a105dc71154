/*
 * Checks two store conversions. urlValue returns the URL held in a Value, or the configured
 * fallback for anything else. dateFromString reads exactly zero-padded month/day/year at local
 * midnight and returns the current time for any other text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/foundation/Settings.h"
#include "store/dateFromString.h"
#include "store/urlValue.h"

namespace {

using foundation::URL;
using foundation::Value;

TEST(UrlValueTest, OnlyAUrlIsTakenEverythingElseFallsBack) {
  // The fallback comes from settings, so it is set and reloaded before the cases are built.
  setenv("RECLIP_FALLBACK_URL", "https://search.example/", 1);
  foundation::Settings::reload();
  const URL fallback = *URL::fromString("https://search.example/");
  const URL link = *URL::fromString("https://www.tiktok.com/@a/video/1");
  const struct {
    const char* what;
    Value value;
    URL expected;
  } cases[] = {
      {"url", Value(link), link},
      {"present optional url", Value(std::optional<URL>(link)), link},
      {"absent optional url", Value(std::optional<URL>()), fallback},
      {"none", Value(), fallback},
      {"text of a valid address", Value("https://www.tiktok.com/"), fallback},
      {"number", Value(std::int64_t{7}), fallback},
      {"bytes", Value(foundation::Bytes{1, 2}), fallback},
  };
  for (const auto& c : cases)
    EXPECT_EQ(store::urlValue(c.value), c.expected) << c.what;
}

TEST(DateFromStringTest, ParsesMonthDayYearInTheLocalZoneElseNow) {
  // Midnight on 15 March 2024 is 1710460800 in UTC. New York is four hours behind then, so local
  // midnight is 1710460800 + 14400 = 1710475200.
  setenv("TZ", "America/New_York", 1);
  tzset();
  // 15 March 2024 00:00 in New York (EDT, UTC-4).
  EXPECT_EQ(store::dateFromString("03/15/2024").timeIntervalSince1970(), 1710475200.0);
  for (const char* text :
       {"", "2024-03-15 09:26:53 +0000", "3/15/2024", "03/15/2024 ", "02/30/2024", "15/03/2024"}) {
    const double now = foundation::Date::now().timeIntervalSince1970();
    EXPECT_LT(std::abs(store::dateFromString(text).timeIntervalSince1970() - now), 5.0) << text;
  }
}

}  // namespace
