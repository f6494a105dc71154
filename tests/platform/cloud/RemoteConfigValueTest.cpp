/*
 * Checks that cloud::RemoteConfigValue::boolValue reads each kind of foundation::Value as the
 * table below expects. Booleans read as themselves and numbers as true when nonzero. A few words
 * and digits in text are matched without regard to case. Everything else reads false, including
 * none, lists and tables.
 */
#include "platform/cloud/RemoteConfigValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using foundation::Value;

TEST(RemoteConfigValueTest, BoolValueReadsLikeHostedClients) {
  struct Case {
    Value value;
    bool expected;
  };
  // Text is matched whole, with no trimming: " true" and "truest" read false, and the text "2" is
  // false even though the number 2 would be true.
  const Case cases[] = {
      {Value(true), true},
      {Value(false), false},
      {Value(1), true},
      {Value(-3), true},
      {Value(std::numeric_limits<std::int64_t>::min()), true},
      {Value(0), false},
      {Value(0.5), true},
      {Value(0.0), false},
      {Value("true"), true},
      {Value("TRUE"), true},
      {Value("Yes"), true},
      {Value("oN"), true},
      {Value("1"), true},
      {Value("false"), false},
      {Value("no"), false},
      {Value("off"), false},
      {Value("0"), false},
      {Value("2"), false},
      {Value(" true"), false},
      {Value("truest"), false},
      {Value(""), false},
      {Value(), false},
      {Value(Value::List{Value(true)}), false},
      {Value(Value::Table{{"isShareActive", Value(true)}}), false},
  };
  for (const Case& c : cases) {
    // The streamed description names the failing case, since the loop gives every case the same
    // source line.
    EXPECT_EQ(cloud::RemoteConfigValue(c.value).boolValue(), c.expected) << c.value.description();
  }
}

}  // namespace
