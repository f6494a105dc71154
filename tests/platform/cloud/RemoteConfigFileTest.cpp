/*
 * Tests RemoteConfigFile, which keeps one snapshot of remote config values, with its endpoint and
 * fetch date, for one app ID at a given path. A written snapshot must read back equal. A file that
 * cannot be used (not JSON, not an object, missing or mistyped fields, another app's ID, or a
 * folder in its place) must read as absent and leave exactly one console line.
 */
#include "platform/cloud/RemoteConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"

namespace {

using cloud::RemoteConfigFile;
using foundation::Value;

std::filesystem::path cacheFile() {
  return *foundation::AppContainer::caches() / "RemoteConfigActivated.json";
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  ASSERT_TRUE(
      foundation::FileManager::writeAtomically(foundation::Bytes(text.begin(), text.end()), path));
}

TEST(RemoteConfigFileTest, WrittenSnapshotReadsBackWhole) {
  const RemoteConfigFile file(cacheFile(), "app-1");
  EXPECT_FALSE(file.read()) << "no file yet";

  const RemoteConfigFile::Snapshot snapshot{
      {{"isShareActive", Value(true)},
       {"count", Value(std::int64_t{9007199254740993})},
       {"ratio", Value(0.25)},
       {"label", Value("on")},
       {"nested", Value(Value::Table{{"list", Value(Value::List{Value(1), Value()})}})}},
      "https://127.0.0.1:9/config",
      foundation::Date(1700000000.5)};
  ASSERT_TRUE(file.write(snapshot));
  EXPECT_EQ(file.read(), snapshot);
}

TEST(RemoteConfigFileTest, UnusableFileReadsAsAbsentWithAConsoleLine) {
  const std::string valid =
      R"({"appID":"app-1","endpoint":"https://h/c","fetchDate":5,"values":{"a":true}})";
  struct Case {
    const char* name;
    std::string text;
  };
  // Each case breaks the valid fixture in exactly one way: its syntax, its top-level type, a
  // field's presence or type, or the app ID.
  const Case cases[] = {
      {"not JSON", "{\"values\": {"},
      {"binary", std::string("\x00\xff\x13", 3)},
      {"an array", "[]"},
      {"no values", R"({"appID":"app-1","endpoint":"https://h/c","fetchDate":5})"},
      {"values not a table", R"({"appID":"app-1","endpoint":"","fetchDate":5,"values":[]})"},
      {"date not a number", R"({"appID":"app-1","endpoint":"","fetchDate":"x","values":{}})"},
      {"another app", R"({"appID":"app-2","endpoint":"","fetchDate":5,"values":{}})"},
  };
  const RemoteConfigFile file(cacheFile(), "app-1");
  writeText(cacheFile(), valid);
  // Reading the valid fixture first shows that each later refusal comes from the case's text and
  // not from the path or the app ID.
  ASSERT_TRUE(file.read()) << "the fixture itself must be readable";
  for (const Case& c : cases) {
    writeText(cacheFile(), c.text);
    foundation::Console::Recorder console;
    EXPECT_FALSE(file.read()) << c.name;
    ASSERT_EQ(console.lines().size(), 1u) << c.name;
    // rfind at position 0 checks that the line starts with the prefix followed by the file's full
    // path.
    EXPECT_EQ(console.lines()[0].rfind("RemoteConfig: ignored " + cacheFile().string(), 0), 0u)
        << console.lines()[0];
  }
}

TEST(RemoteConfigFileTest, FolderInPlaceOfTheFileReadsAsAbsent) {
  // A directory at the file's own path makes both the read and the atomic write fail.
  std::filesystem::create_directories(cacheFile());
  const RemoteConfigFile file(cacheFile(), "app-1");
  foundation::Console::Recorder console;
  EXPECT_FALSE(file.read());
  EXPECT_EQ(console.lines().size(), 1u);
  EXPECT_FALSE(file.write({{}, "", foundation::Date(1)})) << "a failed write is reported";
}

}  // namespace
