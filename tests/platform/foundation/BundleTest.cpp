/*
 * Checks the strings-file parser and Bundle: the parser's syntax and its errors, which begin with
 * the line at fault, the choice of a language folder from LANG with English as fallback, key
 * fallback with a console line for a broken file, resource paths, and a main bundle that follows
 * RECLIP_RESOURCES. Fixtures write their files under AppContainer::root().
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/StringsFile.h"

namespace foundation {
namespace {

// A failed ASSERT here returns from this helper only; the calling test goes on.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(FileManager::writeAtomically(Bytes(text.begin(), text.end()), path));
}

TEST(BundleTest, ReadsStringsFiles) {
  // Accepted: a leading byte-order mark, block and line comments, escaped quotes and control
  // characters, \U escapes turned into UTF-8 with the two halves of a pair joined, unquoted keys
  // and values, and for a repeated key the last value.
  Result<std::map<std::string, std::string>> parsed = StringsFile::parse(
      "\xEF\xBB\xBF/* Home screen */\n"
      "\"Paste Your Link\" = \"Link einf\\U00fcgen\";\n"
      "// a line comment\n"
      "\"say \\\"hi\\\"\"=\"tab\\tnew\\nback\\\\slash\"; /* trailing */\n"
      "\"emoji\" = \"\\Ud83d\\Ude00\";\n"
      "bare_key = bare.value;\n"
      "\"again\" = \"first\";\n"
      "\"again\" = \"second\";\n");
  ASSERT_TRUE(parsed) << parsed.error().localizedDescription;
  const std::map<std::string, std::string> expected{
      {"Paste Your Link", "Link einf\xC3\xBCgen"},
      {"say \"hi\"", "tab\tnew\nback\\slash"},
      {"emoji", "\xF0\x9F\x98\x80"},
      {"bare_key", "bare.value"},
      {"again", "second"},
  };
  EXPECT_EQ(*parsed, expected);

  const std::pair<const char*, const char*> broken[] = {
      {"\"a\" = \"b\"", "Line 1"},
      {"\"a\" \"b\";", "Line 1"},
      {"\n\"a\" = \"b\";\n\"c\" = \"unterminated;\n", "Line 3"},
      {"/* never closed", "Line 1"},
      {"\"a\" = \"\\Ud83d\";", "Line 1"},
  };
  for (const auto& [text, line] : broken) {
    SCOPED_TRACE(text);
    Result<std::map<std::string, std::string>> result = StringsFile::parse(text);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().localizedDescription.starts_with(line))
        << result.error().localizedDescription;
  }
}

class BundleLanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = AppContainer::root() / "resources";
    writeText(root_ / "en.lproj" / "Localizable.strings", "\"Hello\" = \"Hello!\";");
    writeText(root_ / "de.lproj" / "Localizable.strings", "\"Hello\" = \"Hallo!\";");
    writeText(root_ / "Settings.json", "{}");
  }
  std::filesystem::path root_;
};

TEST_F(BundleLanguageTest, PicksTheLanguageOfLANGAndFallsBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "Hallo!"},  // its own folder
      {"fr_FR.UTF-8", "Hello!"},  // no folder: English
      {"C", "Hello!"},
      {"", "Hello!"},
  };
  // The language part of LANG picks the folder; with no folder for it, or C, or empty, English is
  // used, and a key without a translation comes back as itself.
  for (const auto& [lang, hello] : cases) {
    SCOPED_TRACE(lang);
    setenv("LANG", lang, 1);
    const Bundle bundle(root_);
    EXPECT_EQ(bundle.localizedString("Hello"), hello);
    EXPECT_EQ(bundle.localizedString("Not translated"), "Not translated");
  }
  const Bundle bundle(root_);
  EXPECT_EQ(bundle.path("Settings", "json"), root_ / "Settings.json");
  EXPECT_FALSE(bundle.path("Missing", "json"));
}

TEST_F(BundleLanguageTest, BrokenStringsFileFallsBackToKeysWithAConsoleLine) {
  // The English file is cut off after =, so parsing it fails.
  writeText(root_ / "en.lproj" / "Localizable.strings", "\"Hello\" = ");
  setenv("LANG", "en_US.UTF-8", 1);
  Console::Recorder console;
  const Bundle bundle(root_);
  EXPECT_EQ(bundle.localizedString("Hello"), "Hello");
  // Exactly one console line, and it names the file that failed.
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_NE(console.lines()[0].find("Localizable.strings"), std::string::npos);
}

TEST(BundleTest, MainBundleFollowsRECLIP_RESOURCES) {
  const std::filesystem::path root = AppContainer::root() / "elsewhere";
  writeText(root / "Settings.json", "{}");
  setenv("RECLIP_RESOURCES", root.c_str(), 1);
  // main() is reloaded so that it reads RECLIP_RESOURCES again.
  Bundle::reloadMain();
  EXPECT_EQ(Bundle::main().resourcePath(), root);
  EXPECT_EQ(Bundle::main().path("Settings", "json"), root / "Settings.json");
}

}  // namespace
}  // namespace foundation
