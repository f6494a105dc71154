/*
 * Checks Date's fixed UTC description and its strict reading, Date::now against the system clock,
 * and DateFormatter patterns parsed and formatted in the local zone that TZ sets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"

namespace foundation {
namespace {

TEST(DateTest, DescriptionIsUTCAndReadsBack) {
  // The description drops the fraction, so reading it back gives whole seconds, 1710494813.
  const Date date(1710494813.75);  // 2024-03-15 09:26:53.75 UTC
  EXPECT_EQ(date.description(), "2024-03-15 09:26:53 +0000");
  EXPECT_EQ(Date::fromDescription(date.description()), Date(1710494813));
  EXPECT_EQ(Date(0).description(), "1970-01-01 00:00:00 +0000");
  EXPECT_EQ(Date(-1).description(), "1969-12-31 23:59:59 +0000");
  EXPECT_EQ(Date::fromDescription("2024-02-29 23:59:59 +0000"), Date(1709251199));

  // Rejected: a wrong or missing zone, a T separator, Feb 29 of 2023, hour 24, a trailing space,
  // an unpadded month, another format.
  for (const char* other :
       {"", "2024-03-15 09:26:53", "2024-03-15 09:26:53 +0100", "2024-03-15T09:26:53 +0000",
        "2023-02-29 00:00:00 +0000", "2024-03-15 24:00:00 +0000", "2024-03-15 09:26:53 +0000 ",
        "2024-3-15 09:26:53 +0000", "03/15/2024"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(Date::fromDescription(other));
  }
}

TEST(DateTest, NowFollowsTheSystemClock) {
  // time() truncates to whole seconds, so Date::now must be at least before and within 5 s of it.
  const double before = static_cast<double>(std::time(nullptr));
  const double now = Date::now().timeIntervalSince1970();
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 5);
}

class DateFormatterTest : public testing::Test {
 protected:
  void SetUp() override {
    // A POSIX rule needs no time zone database.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
};

TEST_F(DateFormatterTest, ParsesStrictlyInTheLocalZone) {
  const DateFormatter formatter("MM/dd/yyyy");
  // Midnight in New York, 04:00 UTC (daylight saving time began on March 10th).
  EXPECT_EQ(formatter.date("03/15/2024"), Date(1710475200));
  EXPECT_EQ(formatter.date("01/01/2024"), Date(1704085200));  // EST, UTC-5
  EXPECT_EQ(formatter.date("02/29/2024"), Date(1709182800));

  // Fields must be zero-padded, the year four digits, no extra characters, and the day valid for
  // its month and year.
  for (const char* text : {"", "3/15/2024", "03/15/24", "03-15-2024", "03/15/2024 ", " 03/15/2024",
                           "02/30/2024", "02/29/2023", "13/01/2024", "00/10/2024", "04/31/2024",
                           "03/00/2024", "0a/15/2024", "2024-03-15 09:26:53 +0000"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(formatter.date(text));
  }
}

TEST_F(DateFormatterTest, FormatsInTheLocalZoneAndFollowsTZChanges) {
  const DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  // 1710494813 is 09:26:53 UTC; at UTC-4 that reads 05:26:53.
  EXPECT_EQ(formatter.string(Date(1710494813)), "2024-03-15 05:26:53");
  EXPECT_EQ(formatter.date("2024-03-15 05:26:53"), Date(1710494813));

  // No tzset here: the formatter must pick up the changed TZ itself; midnight of March 15 in UTC
  // is 14400 s before the New York value 1710475200.
  setenv("TZ", "UTC", 1);
  EXPECT_EQ(formatter.string(Date(1710494813)), "2024-03-15 09:26:53");
  EXPECT_EQ(DateFormatter("MM/dd/yyyy").date("03/15/2024"), Date(1710460800));
}

}  // namespace
}  // namespace foundation
