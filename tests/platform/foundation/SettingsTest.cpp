/*
 * Tests layered settings: shipped defaults, then a JSON file in the container's preferences, then
 * RECLIP_ environment variables, each later layer winning. An empty value at any layer counts as
 * absent, so the layer below shows through. Settings::reload must run after the file or
 * environment changes for current() to see it, and Console::Recorder captures what gets logged.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"

namespace foundation {
namespace {

// Creates the parent folders first, since writeAtomically fails when the folder is missing.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(FileManager::writeAtomically(Bytes(text.begin(), text.end()), path));
}

std::filesystem::path containerSettings() {
  return *AppContainer::preferences() / "Settings.json";
}

TEST(SettingsTest, ShipsTheDefaults) {
  const Settings& settings = Settings::current();
  EXPECT_EQ(settings.value("platformDomain"), "tiktok.com");
  EXPECT_EQ(settings.text("fallbackURL"), "https://www.google.com/");
  EXPECT_EQ(settings.number("remoteConfigMinimumFetchInterval"), 43200);
  EXPECT_EQ(settings.text("screen"), "390x844");
  EXPECT_EQ(settings.number("scale"), 1);
  // Empty shipped values are absent.
  EXPECT_FALSE(settings.value("indexApiKey"));
  EXPECT_EQ(settings.text("apiHost"), "");
  // screen holds text, so number gives nothing rather than parsing "390x844".
  EXPECT_FALSE(settings.number("screen"));
  EXPECT_FALSE(settings.value("noSuchKey"));
}

TEST(SettingsTest, ContainerThenEnvironmentWin) {
  writeText(containerSettings(), R"({"platformDomain": "example.org", "scale": 2,
                                     "screen": "", "apiHost": "api.local", "infoApiKey": "s3cret"})");
  setenv("RECLIP_API_HOST", "env.local", 1);
  setenv("RECLIP_FALLBACK_URL", "https://fallback.example/", 1);
  // Set but empty, so the file's example.org is kept.
  setenv("RECLIP_PLATFORM_DOMAIN", "", 1);  // empty: absent
  Console::Recorder console;
  Settings::reload();
  const Settings& settings = Settings::current();
  EXPECT_EQ(settings.text("platformDomain"), "example.org");
  EXPECT_EQ(settings.number("scale"), 2);
  // The file's empty screen is absent, so the shipped value shows through.
  EXPECT_EQ(settings.text("screen"), "390x844");
  EXPECT_EQ(settings.text("apiHost"), "env.local");
  EXPECT_EQ(settings.text("fallbackURL"), "https://fallback.example/");
  EXPECT_EQ(settings.text("infoApiKey"), "s3cret");
  // A readable file logs nothing.
  EXPECT_TRUE(console.lines().empty());
}

TEST(SettingsTest, UnreadableContainerFileIsSkippedWithoutShowingIt) {
  // The file is cut off mid-object, so all of it is ignored and defaults apply; the one log line
  // names the path but must carry no value from the file.
  writeText(containerSettings(), R"({"indexApiKey": "s3cret", "platformDomain": )");
  Console::Recorder console;
  Settings::reload();
  EXPECT_EQ(Settings::current().text("platformDomain"), "tiktok.com");
  EXPECT_FALSE(Settings::current().value("indexApiKey"));
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_NE(console.lines()[0].find(containerSettings().string()), std::string::npos);
  EXPECT_EQ(console.lines()[0].find("s3cret"), std::string::npos);
}

TEST(SettingsTest, NamesAndSecrets) {
  const std::pair<const char*, const char*> names[] = {
      {"apiHost", "RECLIP_API_HOST"},
      {"indexApiKey", "RECLIP_INDEX_API_KEY"},
      {"fallbackURL", "RECLIP_FALLBACK_URL"},
      {"platformHomeURL", "RECLIP_PLATFORM_HOME_URL"},
      {"remoteConfigMinimumFetchInterval", "RECLIP_REMOTE_CONFIG_MINIMUM_FETCH_INTERVAL"},
      {"photosDir", "RECLIP_PHOTOS_DIR"},
      {"caFile", "RECLIP_CA_FILE"},
      {"screen", "RECLIP_SCREEN"},
  };
  // Each key maps to RECLIP_ plus the key in upper snake case, with URL kept as one word, so
  // fallbackURL becomes RECLIP_FALLBACK_URL.
  for (const auto& [key, name] : names)
    EXPECT_EQ(Settings::environmentName(key), name);

  // The first list must be flagged as secret and the second must not.
  for (const char* secret : {"indexApiKey", "infoApiKey", "clientSecret", "accessToken", "keyId"}) {
    EXPECT_TRUE(Settings::isSecret(secret)) << secret;
  }
  for (const char* plain : {"apiHost", "fallbackURL", "screen", "supportEmail", "caFile"}) {
    EXPECT_FALSE(Settings::isSecret(plain)) << plain;
  }
}

}  // namespace
}  // namespace foundation
