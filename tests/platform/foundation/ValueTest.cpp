/*
 * Tests the dynamic Value type: each accessor answers only for its own kind, and wholeNumber
 * converts exactly representable whole numbers to int64. description prints nested values in the
 * console style the expected strings show, with sorted keys. The last test checks Error's one-line
 * description and its userInfo listing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace foundation {
namespace {

TEST(ValueTest, AccessorsAnswerOnlyForTheirKind) {
  const Value integer(std::int64_t{5});
  EXPECT_EQ(integer.integer(), 5);
  EXPECT_FALSE(integer.real());
  EXPECT_FALSE(integer.boolean());
  EXPECT_EQ(integer.text(), nullptr);
  // Subscripting a value that is not a table gives none instead of failing.
  EXPECT_TRUE(integer["key"].isNone());

  const Value real(5.0);
  EXPECT_FALSE(real.integer());
  EXPECT_EQ(real.real(), 5.0);
  // Integer 5 and real 5.0 differ, so kind is part of equality.
  EXPECT_NE(Value(5), Value(5.0));

  // An empty optional becomes none, and a filled one takes the kind of its content.
  EXPECT_TRUE(Value(std::optional<URL>()).isNone());
  EXPECT_EQ(Value(std::optional<std::string>("x")).kind(), Value::Kind::text);
}

TEST(ValueTest, WholeNumbersAreExactIntegersInSixtyFourBits) {
  // Reals convert only when whole and in range: -2^63 is exactly INT64_MIN, but 2^63 is one past
  // INT64_MAX; NaN, booleans, text and none never convert.
  const std::vector<std::pair<Value, std::optional<std::int64_t>>> cases = {
      {Value(std::int64_t{-7}), -7},
      {Value(12.0), 12},
      {Value(-9223372036854775808.0), INT64_MIN},
      {Value(12.5), std::nullopt},
      {Value(9223372036854775808.0), std::nullopt},
      {Value(std::nan("")), std::nullopt},
      {Value(true), std::nullopt},
      {Value("3"), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const auto& [value, whole] : cases)
    EXPECT_EQ(value.wholeNumber(), whole) << value.description();
}

TEST(ValueTest, DescribesNestedValuesAsThePlatformLogs) {
  Bytes longBytes(100);
  for (std::size_t i = 0; i < longBytes.size(); ++i)
    longBytes[i] = static_cast<std::uint8_t>(i);
  // Keys print sorted; bare words stay unquoted while text with spaces, dots, quotes or non-ASCII,
  // and empty text, is quoted and escaped. Booleans print as 1, none as "<null>", and 100 bytes
  // show only the first 16 and last 8 in hex around "...".
  const Value value(Value::Table{
      {"videoName", "ABC.mp4"},
      {"plain", "Reposted"},
      {"empty", ""},
      {"count", std::int64_t{-3}},
      {"ratio", 0.5},
      {"flag", true},
      {"none", Value()},
      {"url", *URL::fromString("https://www.tiktok.com/@a/video/1")},
      {"date", Date(1710494813)},
      {"cover", Bytes{0xFF, 0xD8, 0xFF}},
      {"long", longBytes},
      {"quote \"me\"", "caf\xC3\xA9\n"},
      {"list", Value::List{1, "two words", Value::List{}}},
      {"nested", Value::Table{{"a", 1}}},
  });
  EXPECT_EQ(value.description(),
            "{\n"
            "    count = -3;\n"
            "    cover = {length = 3, bytes = 0xffd8ff};\n"
            "    date = \"2024-03-15 09:26:53 +0000\";\n"
            "    empty = \"\";\n"
            "    flag = 1;\n"
            "    list =     (\n"
            "        1,\n"
            "        \"two words\",\n"
            "                (\n"
            "        )\n"
            "    );\n"
            "    long = {length = 100, bytes = 0x000102030405060708090a0b0c0d0e0f ... "
            "5c5d5e5f60616263};\n"
            "    nested =     {\n"
            "        a = 1;\n"
            "    };\n"
            "    none = \"<null>\";\n"
            "    plain = Reposted;\n"
            "    \"quote \\\"me\\\"\" = \"caf\\U00e9\\n\";\n"
            "    ratio = 0.5;\n"
            "    url = \"https://www.tiktok.com/@a/video/1\";\n"
            "    videoName = \"ABC.mp4\";\n"
            "}");
  // At the top, texts and dates stand as they are.
  EXPECT_EQ(Value("two words").description(), "two words");
  // Date(0) is the epoch, printed in UTC with a +0000 offset.
  EXPECT_EQ(Value(Date(0)).description(), "1970-01-01 00:00:00 +0000");
  // A whole real prints without a fractional part.
  EXPECT_EQ(Value(12.0).description(), "12");
}

TEST(ValueTest, ErrorDescriptionsPrintAsOnTheConsole) {
  // description shows only domain, code and localized text; userInfo prints separately with sorted
  // keys and quoted values.
  Error error{"NSCocoaErrorDomain",
              134030,
              "An error occurred while saving.",
              {{"NSFilePath", "/tmp/CoreData.sqlite"}, {"reason", "disk full"}}};
  EXPECT_EQ(error.description(),
            "Error Domain=NSCocoaErrorDomain Code=134030 \"An error occurred while saving.\"");
  EXPECT_EQ(error.userInfoDescription(),
            "{\n    NSFilePath = \"/tmp/CoreData.sqlite\";\n    reason = \"disk full\";\n}");
}

}  // namespace
}  // namespace foundation
