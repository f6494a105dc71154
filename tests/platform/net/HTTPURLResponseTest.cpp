/*
 * Checks how a response picks its suggested filename. The Content-Disposition filename is used,
 * quoted or bare. Otherwise it is the last path component of the URL, with the query dropped, and
 * otherwise there is none. Header fields are looked up case-insensitively, with the first of
 * duplicates winning, and Content-Length is parsed strictly. The description lists fields sorted
 * by name, joining the values of duplicates.
 */
#include "platform/net/HTTPURLResponse.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Unchecked dereference: every URL literal in these tests must parse.
foundation::URL url(const char* text) {
  return *foundation::URL::fromString(text);
}

TEST(HTTPURLResponseTest, SuggestedFilename) {
  struct Case {
    const char* url;
    std::optional<std::string> disposition;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://cdn.test/v/clip.mp4?sig=1", std::nullopt, "clip.mp4"},
      {"https://cdn.test/v/clip.mp4", "attachment; filename=\"my video.mp4\"", "my video.mp4"},
      {"https://cdn.test/v/clip.mp4", "attachment; filename=plain.mp4; size=3", "plain.mp4"},
      {"https://cdn.test/v/clip.mp4", "attachment; filename=\"../up.mp4\"", "../up.mp4"},
      {"https://cdn.test/v/clip.mp4", "inline", "clip.mp4"},
      {"https://cdn.test/", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    net::HTTPURLResponse::HeaderFields fields;
    if (c.disposition)
      fields.emplace_back("content-disposition", *c.disposition);
    net::HTTPURLResponse response(url(c.url), 200, fields);
    EXPECT_EQ(response.suggestedFilename(), c.expected)
        << c.url << " " << c.disposition.value_or("");
  }
}

TEST(HTTPURLResponseTest, FieldsAndLength) {
  net::HTTPURLResponse response(url("https://api.test/index"), 404,
                                {{"Content-Length", "17"}, {"X-Trace", "a"}, {"x-trace", "b"}});
  EXPECT_EQ(response.valueForHeaderField("content-length"), "17");
  EXPECT_EQ(response.valueForHeaderField("X-TRACE"), "a");
  EXPECT_EQ(response.valueForHeaderField("Missing"), std::nullopt);
  EXPECT_EQ(response.expectedContentLength(), 17);
  // Empty, negative and trailing-garbage values each give -1, the same as an absent field.
  for (const char* bad : {"", "-4", "12abc"}) {
    net::HTTPURLResponse malformed(url("https://api.test/"), 200, {{"Content-Length", bad}});
    EXPECT_EQ(malformed.expectedContentLength(), -1) << bad;
  }
  EXPECT_EQ(net::HTTPURLResponse(url("https://api.test/"), 200, {}).expectedContentLength(), -1);
}

TEST(HTTPURLResponseTest, DescriptionIsTheConsoleForm) {
  net::HTTPURLResponse response(
      url("https://api.test/index?url=x"), 200,
      {{"Server", "t"}, {"Content-Type", "application/json"}, {"server", "u"}});
  std::string text = response.description();
  std::string expectedTail =
      "> { URL: https://api.test/index?url=x } { Status Code: 200, Headers {\n"
      "    \"Content-Type\" = (\n        \"application/json\"\n    );\n"
      "    \"Server\" = (\n        \"t, u\"\n    );\n"
      "} }";
  // The address after "0x" varies between runs, so only the prefix is matched by pattern and the
  // tail is compared exactly.
  EXPECT_TRUE(std::regex_search(text, std::regex("^<NSHTTPURLResponse: 0x[0-9a-f]+>"))) << text;
  ASSERT_GE(text.size(), expectedTail.size());
  EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
}

}  // namespace
