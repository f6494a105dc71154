/*
 * Tests URL parsing, which keeps the exact input text, splitting into parts, file URLs built from
 * paths, appending that percent-encodes the new component, and query-value encoding. Appending
 * must never change the scheme, host, query or fragment, whatever the component contains, and the
 * joined text must parse back to an equal URL.
 */
#include <gtest/gtest.h>

#include "platform/foundation/URL.h"

namespace foundation {
namespace {

TEST(URLTest, AcceptsOnlyValidReferencesAndKeepsTheirText) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Rejects raw spaces, stray or malformed percent escapes, <, " and [ outside a host, a second #,
  // raw non-ASCII bytes and control characters; accepted text comes back unchanged from
  // absoluteString.
  const Case cases[] = {
      {"https://www.tiktok.com/@user/video/123?lang=en#top", true},
      {"http://[::1]:8080/path", true},
      {"relative/path?x=1", true},
      {"/absolute/path", true},
      {"?only=query", true},
      {"#fragment", true},
      {"https://vm.tiktok.com/ZM%20abc/", true},
      {"mailto:support@reclip.app", true},
      {"", false},
      {"https://example.com/a b", false},
      {"https://example.com/100%", false},
      {"https://example.com/%zz", false},
      {"https://example.com/%4", false},
      {"https://example.com/<tag>", false},
      {"https://example.com/\"quoted\"", false},
      {"https://example.com/#one#two", false},
      {"https://example.com/caf\xC3\xA9", false},
      {"https://example.com/[1]", false},
      {"tab\there", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<URL> url = URL::fromString(c.text);
    ASSERT_EQ(url.has_value(), c.valid);
    if (url) {
      EXPECT_EQ(url->absoluteString(), c.text);
    }
  }
}

TEST(URLTest, SplitsIntoParts) {
  // The scheme comes back lower-cased while the host keeps its case; path and query stay encoded,
  // but lastPathComponent decodes %20 and ignores the trailing slash.
  const URL url = *URL::fromString("HTTPS://user@Example.com:443/a/b%20c/?q=1&r=2#frag");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.host(), "Example.com");
  EXPECT_EQ(url.path(), "/a/b%20c/");
  EXPECT_EQ(url.query(), "q=1&r=2");
  EXPECT_EQ(url.lastPathComponent(), "b c");
  EXPECT_FALSE(url.isFileURL());

  // A relative reference has empty scheme, host and query.
  const URL relative = *URL::fromString("videos/clip.mp4");
  EXPECT_EQ(relative.scheme(), "");
  EXPECT_EQ(relative.host(), "");
  EXPECT_EQ(relative.path(), "videos/clip.mp4");
  EXPECT_EQ(relative.query(), "");
}

TEST(URLTest, FileURLsRoundTripPathsWithBlanksAndNonASCII) {
  // The path holds spaces, UTF-8 bytes and #, each of which must be percent-encoded in the file
  // URL text.
  const std::filesystem::path folder = "/tmp/My Videos/caf\xC3\xA9 #1";
  const URL url = URL::fileURL(folder);
  EXPECT_EQ(url.absoluteString(), "file:///tmp/My%20Videos/caf%C3%A9%20%231");
  EXPECT_TRUE(url.isFileURL());
  EXPECT_EQ(url.filePath(), folder);
  // The text must itself be a valid URL.
  EXPECT_TRUE(URL::fromString(url.absoluteString()));

  // The ? is encoded into the path, so the query stays empty and filePath decodes it back.
  const URL file = url.appendingPathComponent("clip 1?.mp4");
  EXPECT_EQ(file.filePath(), folder / "clip 1?.mp4");
  EXPECT_EQ(file.lastPathComponent(), "clip 1?.mp4");
  EXPECT_EQ(file.query(), "");
}

// The component goes before the query and fragment, a slash inside it becomes %2F so it stays one
// component, a path ending in / gets no second slash, and an empty path gains a leading one.
TEST(URLTest, AppendingKeepsQueryAndMakesOneComponent) {
  EXPECT_EQ(
      URL::fromString("https://h.com/api?x=1#f")->appendingPathComponent("v").absoluteString(),
      "https://h.com/api/v?x=1#f");
  EXPECT_EQ(URL::fromString("https://h.com/dir/")->appendingPathComponent("a/b").absoluteString(),
            "https://h.com/dir/a%2Fb");
  EXPECT_EQ(URL::fromString("https://h.com")->appendingPathComponent("v").absoluteString(),
            "https://h.com/v");
}

// A component that holds URL syntax never turns the result into another kind
// of URL: no new scheme, host, query or fragment, and it reads back whole.
TEST(URLTest, AppendingNeverChangesTheKindOfURL) {
  struct Case {
    const char* base;
    const char* component;
    const char* joined;
  };
  // Joined raw, each component would change the URL's meaning: a colon could start a scheme, // a
  // host, ? and # a query or fragment. The expected texts escape :, /, ?, #, [, ], % and space
  // while keeping @, ( and =, and with a query-only base the component goes before the query.
  const Case cases[] = {
      {"?q", "javascript:alert(1)", "javascript%3Aalert(1)?q"},
      {"#top", "mailto:a@b.c", "mailto%3Aa@b.c#top"},
      {"?q", "//evil.com", "%2F%2Fevil.com?q"},
      {"https://h.com", "a?b=c#d", "https://h.com/a%3Fb=c%23d"},
      {"https://h.com/dir?x=1", "evil.com:443", "https://h.com/dir/evil.com%3A443?x=1"},
      {"file:///docs", "[::1]%41 x", "file:///docs/%5B%3A%3A1%5D%2541%20x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.component);
    const URL base = *URL::fromString(c.base);
    const URL joined = base.appendingPathComponent(c.component);
    EXPECT_EQ(joined.absoluteString(), c.joined);
    // Parsing the joined text must give an equal URL, so the encoding is valid on its own.
    EXPECT_EQ(URL::fromString(joined.absoluteString()), joined);
    EXPECT_EQ(joined.scheme(), base.scheme());
    EXPECT_EQ(joined.host(), base.host());
    EXPECT_EQ(joined.query(), base.query());
    EXPECT_EQ(joined.lastPathComponent(), c.component);
  }
}

// Everything except letters, digits and ~ . _ - is escaped, including / : ? & = # % and +, and
// non-ASCII text is escaped byte by byte.
TEST(URLTest, QueryValueEncodesAllButUnreserved) {
  EXPECT_EQ(URL::percentEncodedQueryValue("https://vm.tiktok.com/a?b=c&d=e#f%g h~._-"),
            "https%3A%2F%2Fvm.tiktok.com%2Fa%3Fb%3Dc%26d%3De%23f%25g%20h~._-");
  EXPECT_EQ(URL::percentEncodedQueryValue("\xC3\xA9+"), "%C3%A9%2B");
}

}  // namespace
}  // namespace foundation
