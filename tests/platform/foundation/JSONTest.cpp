/*
 * Tests the JSON reader and writer against Value: how numbers map to integer or real kinds, which
 * inputs are refused and with what error text, and that serialized values read back equal.
 * Rejected inputs are table-driven, each with a fragment its error description must contain, and
 * the depth limit is probed at exactly maxDepth and one past it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/JSON.h"

namespace foundation {
namespace {

// Joins times copies of piece; used to build deeply nested objects that are never closed.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// Integers that fit in int64 stay integers, both extremes included; 9223372036854775808 is one
// past INT64_MAX, so it becomes a real, and 12.0 and 1e3 are reals although whole.
TEST(JSONTest, ReadsContainersWithThePlatformsNumberKinds) {
  Result<Value> parsed = JSON::parse(
      R"({"int": -42, "zero": 0, "max": 9223372036854775807, "above": 9223372036854775808,
          "min": -9223372036854775808, "real": 12.0, "exp": 1e3, "half": 0.5,
          "text": "caf\u00e9", "yes": true, "nothing": null, "list": [1, "two", [3]]})");
  ASSERT_TRUE(parsed) << parsed.error().localizedDescription;
  const Value& v = *parsed;
  EXPECT_EQ(v["int"].integer(), -42);
  EXPECT_EQ(v["zero"].integer(), 0);
  EXPECT_EQ(v["max"].integer(), INT64_MAX);
  EXPECT_FALSE(v["above"].integer());
  EXPECT_EQ(v["above"].real(), 9223372036854775808.0);
  EXPECT_EQ(v["min"].integer(), INT64_MIN);
  EXPECT_FALSE(v["real"].integer());
  EXPECT_EQ(v["real"].real(), 12.0);
  EXPECT_EQ(v["exp"].real(), 1000.0);
  EXPECT_EQ(v["half"].real(), 0.5);
  EXPECT_EQ(*v["text"].text(), "caf\xC3\xA9");
  EXPECT_EQ(v["yes"].boolean(), true);
  EXPECT_TRUE(v["nothing"].isNone());
  EXPECT_EQ(v["list"], Value(Value::List{1, "two", Value::List{3}}));
  // A missing key reads as none rather than failing.
  EXPECT_TRUE(v["missing"].isNone());
}

TEST(JSONTest, RejectsWhatThePlatformRejects) {
  // maxDepth opening brackets followed by as many closing ones is the deepest input still
  // accepted.
  const std::string deepButAllowed =
      std::string(JSON::maxDepth, '[') + std::string(JSON::maxDepth, ']');
  ASSERT_TRUE(JSON::parse(deepButAllowed));

  struct Case {
    std::string name;
    std::string text;
    std::string detail;  // part of the error's description
  };
  // Fragments: "top level" for a root that is not a container, "byte" for errors reported at a
  // position, "deeper" for nesting past maxDepth; the megabyte of brackets and the 100,000
  // unclosed objects must report depth, not an unclosed value, so depth is checked before the end
  // of input.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"bare number", "5", "top level"},
      {"bare text", "\"text\"", "top level"},
      {"bare literal", "true", "top level"},
      {"bare null", "null", "top level"},
      {"trailing garbage", "{\"a\": 1} x", "byte"},
      {"two values", "[1][2]", "byte"},
      {"unclosed", "{\"a\": [1, 2}", "byte"},
      {"invalid UTF-8", "[\"\xC3\x28\"]", "byte"},
      {"lone continuation byte", "[\"\x80\"]", "byte"},
      {"number overflow", "[1e400]", "byte"},
      {"one level too deep",
       std::string(JSON::maxDepth + 1, '[') + std::string(JSON::maxDepth + 1, ']'), "deeper"},
      {"megabyte of brackets", std::string(1'000'000, '['), "deeper"},
      {"deep objects", repeated("{\"a\":", 100'000), "deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Value> parsed = JSON::parse(c.text);
    ASSERT_FALSE(parsed);
    // Every rejection shares one domain and one opening sentence, with the detail after it.
    EXPECT_EQ(parsed.error().domain, "NSCocoaErrorDomain");
    const std::string& description = parsed.error().localizedDescription;
    EXPECT_TRUE(description.starts_with(
        "The data couldn't be read because it isn't in the correct format."))
        << description;
    EXPECT_NE(description.find(c.detail), std::string::npos) << description;
  }
}

// Round-trips each plain kind through text and back to an equal value.
TEST(JSONTest, SerializesEveryKindAndReadsBack) {
  const Value value(Value::Table{
      {"text", "a \"quoted\"\nline"},
      {"int", std::int64_t{-7}},
      {"real", 12.0},
      {"flag", false},
      {"none", Value()},
      {"list", Value::List{1, Value::Table{}}},
  });
  Result<Value> back = JSON::parse(JSON::serialize(value));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, value);

  // Kinds JSON lacks are written as strings: bytes as Base64, a URL as its text and a date as a
  // formatted timestamp, so parsing the output would give text values, not these kinds.
  const Value special(Value::List{Bytes{0xFF, 0x00, 0x61, 0x62},
                                  *URL::fromString("https://h.com/a"), Date(1710494813)});
  EXPECT_EQ(JSON::serialize(special),
            R"(["/wBhYg==","https://h.com/a","2024-03-15 09:26:53 +0000"])");
}

}  // namespace
}  // namespace foundation
