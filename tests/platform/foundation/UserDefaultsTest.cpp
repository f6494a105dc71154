/*
 * Tests a key-value store saved as a JSON file. Every value kind must survive a reload, an
 * unreadable file is renamed aside with one log line and the store starts empty, concurrent
 * setters all persist, and a process killed mid-write leaves each completed set on disk. Each
 * UserDefaults instance reads its file when constructed, so tests build a second instance to check
 * what was written.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"

namespace foundation {
namespace {

std::filesystem::path defaultsFile() {
  return *AppContainer::preferences() / "UserDefaults.json";
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  ASSERT_TRUE(FileManager::writeAtomically(Bytes(text.begin(), text.end()), path));
}

TEST(UserDefaultsTest, KeepsEveryKindAcrossInstances) {
  // Ordinary data shaped like the file's $-prefixed tags must read back as ordinary data.
  const Value nested(Value::Table{
      {"$bytes", "looks like a tag"},
      {"list", Value::List{Bytes{1, 2}, *URL::fromString("file:///a%20b"), Value()}},
  });
  // Covers an empty string, a URL used as a key, INT64_MIN, a whole real, none, bytes, a URL, a
  // fractional date and nesting; each must come back equal, which also requires the same kind.
  const std::pair<std::string, Value> entries[] = {
      {"empty", ""},
      {"userFirst", "userFirst"},
      {"https://vm.tiktok.com/ZM123/", "Reposted"},
      {"integer", std::int64_t{INT64_MIN}},
      {"real", 12.0},
      {"flag", false},
      {"none", Value()},
      {"bytes", Bytes{0x00, 0xFF, 0x10}},
      {"url", *URL::fromString("https://h.com/a?b=c")},
      {"date", Date(1710494813.25)},
      {"nested", nested},
  };
  {
    UserDefaults defaults(defaultsFile());
    for (const auto& [key, value] : entries)
      defaults.set(value, key);
    // Set then removed, so it must be gone after the reload.
    defaults.set(1, "removed");
    defaults.removeObject("removed");
  }
  UserDefaults reloaded(defaultsFile());
  for (const auto& [key, value] : entries) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(reloaded.object(key));
    EXPECT_EQ(*reloaded.object(key), value);
  }
  EXPECT_EQ(reloaded.string("empty"), "");
  // string() answers only for text, so an integer gives nothing.
  EXPECT_FALSE(reloaded.string("integer"));
  EXPECT_FALSE(reloaded.object("removed"));
  EXPECT_FALSE(reloaded.object("never set"));
}

TEST(UserDefaultsTest, StandardLivesInTheContainersPreferences) {
  UserDefaults::standard().set("Reposted", "link");
  EXPECT_EQ(UserDefaults(defaultsFile()).string("link"), "Reposted");
}

TEST(UserDefaultsTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // Each case is a file the store cannot use: invalid JSON, a root that is not a table, or an
  // unknown $-tag.
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"userFirst\": \"userFirst\""},
      {"not a table", "[1, 2]"},
      {"unknown tag", R"({"$table": {"k": {"$nonsense": 1}}})"},
      // The parser stops inside these values; the line must not show what it read.
      {"raw control byte", "{\"indexApiKey\": \"s3cret-key\n\"}"},
      {"raw bad literal", "{\"indexApiKey\": s3cret-key}"},
      {"raw bad UTF-8", "{\"indexApiKey\": \"s3cret-key\xFF\"}"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = AppContainer::root() / name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "UserDefaults.json";
    writeText(file, text);

    Console::Recorder console;
    // Constructing the store moves the bad file, byte for byte, to a name starting with
    // UserDefaults.json.corrupt- in the same folder and logs both paths.
    UserDefaults defaults(file);
    EXPECT_FALSE(defaults.object("userFirst"));
    EXPECT_FALSE(std::filesystem::exists(file));

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("UserDefaults.json.corrupt-"));
    const Result<Bytes> kept = FileManager::contentsOf(aside[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(std::string(kept->begin(), kept->end()), text);

    ASSERT_EQ(console.lines().size(), 1u);
    const std::string line = console.lines()[0];
    EXPECT_TRUE(line.starts_with("UserDefaults: " + file.string() + " could not be read")) << line;
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;
    // The log line must not echo any content of the file.
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    // After the bad file is set aside, the store writes a fresh file at the original path.
    defaults.set("fresh", "k");
    EXPECT_EQ(UserDefaults(file).string("k"), "fresh");
  }
}

TEST(UserDefaultsTest, ConcurrentSettersAllPersist) {
  {
    // Four threads set 25 distinct keys each on one instance; all 100 must be in the file once it
    // is destroyed, so each save must keep the other threads' earlier sets.
    UserDefaults defaults(defaultsFile());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&defaults, t] {
        for (int i = 0; i < 25; ++i)
          defaults.set(i, std::to_string(t) + "-" + std::to_string(i));
      });
    }
    for (std::thread& thread : threads)
      thread.join();
  }
  UserDefaults reloaded(defaultsFile());
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(reloaded.object(std::to_string(t) + "-" + std::to_string(i)), Value(i));
    }
  }
}

// A process killed at any moment leaves a file holding every value whose
// setter had returned.
TEST(UserDefaultsTest, SurvivesAKillDuringWrites) {
  // The child sets one key per loop and only then reports the index through the pipe, so each
  // index the parent reads belongs to a set that had returned.
  const std::filesystem::path file = defaultsFile();
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    UserDefaults defaults(file);
    for (int i = 0;; ++i) {
      defaults.set(std::string(200, 'x') + std::to_string(i), "key" + std::to_string(i));
      // A failed report ends the child with _exit, skipping exit handlers.
      if (write(progress[1], &i, sizeof i) != sizeof i)
        _exit(1);
    }
  }
  close(progress[1]);
  int confirmed = -1;
  int next = 0;
  // Waits until index 40 (41 completed sets) is confirmed before killing, so the kill lands while
  // writes continue.
  while (confirmed < 40 && read(progress[0], &next, sizeof next) == sizeof next)
    confirmed = next;
  kill(child, SIGKILL);
  // Sets that returned before the kill may still sit in the pipe.
  while (read(progress[0], &next, sizeof next) == sizeof next)
    confirmed = next;
  close(progress[0]);
  int status = 0;
  // Reaping the child lets WIFSIGNALED confirm it died from the kill, not from _exit.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(confirmed, 40);

  Console::Recorder console;
  UserDefaults reloaded(file);
  // A clean load logs nothing, so the file was never left half-written.
  EXPECT_TRUE(console.lines().empty());
  for (int i = 0; i <= confirmed; ++i) {
    ASSERT_EQ(reloaded.string("key" + std::to_string(i)),
              std::string(200, 'x') + std::to_string(i));
  }
}

}  // namespace
}  // namespace foundation
