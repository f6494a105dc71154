/*
 * Exercises the video store against its SQLite file in the app's support folder. It loads with
 * fetchVideos into videos(), adds with saveVideo and removes by name with deleteVideo, and checks
 * both the lines written to the console and the raw rows read through a separate connection. Tests
 * cover round-tripping values, loading badly typed rows with defaults, save and fetch failures,
 * stores that stop the process, and saves surviving a killed process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

#include "platform/foundation/AppContainer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Settings.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"
#include "tests/support/RawDatabase.h"

namespace {

using foundation::Console;
using foundation::Date;
using foundation::URL;
using store::Video;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// This is the date every made video carries, so saved dates can be compared exactly.
const Date reposted(1710494813);  // 2024-03-15 09:26:53 UTC

using testsupport::RawDatabase;

// The store file that every test reads and checks directly.
std::filesystem::path storePath() {
  return *foundation::AppContainer::applicationSupport() / "CoreData.sqlite";
}

// Fills every attribute except local_url, with distinct counts so a column mix-up would show.
Video makeVideo(const std::string& name) {
  Video video;
  video.videoName = name;
  video.tiktok_url = URL::fromString("https://www.tiktok.com/@a/video/1");
  video.cover_image_data = {1, 2, 3};
  video.viewCount = 1;
  video.likeCount = 2;
  video.commentCount = 3;
  video.shareCount = 4;
  video.repostDate = reposted;
  return video;
}

class DatabaseHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Dates are printed and parsed in UTC, so the expected texts below hold on any host.
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("RECLIP_FALLBACK_URL", "https://search.example/", 1);
    foundation::Settings::reload();
  }

  std::vector<std::string> storedNames() {
    // Ordering by Z_PK gives names in the order their records were inserted.
    return RawDatabase(storePath()).column("SELECT videoName FROM VideoModel ORDER BY Z_PK");
  }

  const URL fallback = *URL::fromString("https://search.example/");
};

// Checks that a date is within 5 seconds of now, for values the store fills in with the current
// time.
bool isAboutNow(Date date) {
  return std::abs(date.timeIntervalSince1970() - Date::now().timeIntervalSince1970()) < 5;
}

TEST_F(DatabaseHandlerTest, EmptyStoreLoadsNothingAndWritesNothing) {
  Console::Recorder console;
  // Fetching an empty store creates the file yet logs nothing.
  store::fetchVideos();
  EXPECT_TRUE(store::videos().empty());
  EXPECT_TRUE(console.lines().empty());
  EXPECT_TRUE(std::filesystem::exists(storePath()));
}

TEST_F(DatabaseHandlerTest, SaveWritesEachEntryThenTheSavedObject) {
  Console::Recorder console;
  store::saveVideo(makeVideo("A.mp4"));
  const auto lines = console.lines();
  // Expects eight entry lines, one per set attribute, with local_url absent, then one line
  // describing the saved object.
  ASSERT_EQ(lines.size(), 9u);
  // The entries come in a hash table's order, which is not fixed.
  EXPECT_THAT(
      std::vector<std::string>(lines.begin(), lines.begin() + 8),
      testing::UnorderedElementsAre(
          "A.mp4 - videoName", "https://www.tiktok.com/@a/video/1 - tiktok_url",
          "{length = 3, bytes = 0x010203} - cover_image_data", "3 - commentCount", "2 - likeCount",
          "4 - shareCount", "1 - viewCount", "2024-03-15 09:26:53 +0000 - repostDate"));
  // Object id p1 shows it is the first record. Its description lists local_url as nil and
  // attributes in alphabetical order.
  EXPECT_THAT(lines[8], testing::MatchesRegex(
                            "Data Saved - Entity : <VideoModel: 0x[0-9a-f]+> \\(entity: "
                            "VideoModel; id: <x-coredata://[0-9A-F-]+/VideoModel/p1>; data: \\{\n"
                            "    commentCount = 3;\n"
                            "    cover_image_data = \\{length = 3, bytes = 0x010203\\};\n"
                            "    likeCount = 2;\n"
                            "    local_url = nil;\n"
                            "    repostDate = \"2024-03-15 09:26:53 \\+0000\";\n"
                            "    shareCount = 4;\n"
                            "    tiktok_url = \"https://www.tiktok.com/@a/video/1\";\n"
                            "    videoName = \"A.mp4\";\n"
                            "    viewCount = 1;\n"
                            "\\}\\)"));
}

// Counts keep their 64-bit value, the date reads back as itself, and an
// absent address is stored as NULL and loads as the fallback.
TEST_F(DatabaseHandlerTest, SavedRepostLoadsBackWhole) {
  // Uses counts beyond 32 bits up to the largest 64-bit value, and a reset address.
  Video video = makeVideo("B.mp4");
  video.tiktok_url.reset();
  video.viewCount = 2'400'000;
  video.likeCount = -5'000'000'000;
  video.commentCount = 32'768;
  video.shareCount = std::numeric_limits<std::int64_t>::max();
  store::saveVideo(video);

  RawDatabase raw(storePath());
  // Both addresses are unset, so concatenating their SQLite types gives nullnull.
  EXPECT_THAT(raw.column("SELECT typeof(tiktok_url) || typeof(local_url) FROM VideoModel"),
              ElementsAre("nullnull"));
  // The date is stored as text in the same layout the console shows.
  EXPECT_THAT(raw.column("SELECT repostDate FROM VideoModel"),
              ElementsAre("2024-03-15 09:26:53 +0000"));
  EXPECT_THAT(raw.column("SELECT viewCount FROM VideoModel"), ElementsAre("2400000"));

  store::fetchVideos();
  ASSERT_EQ(store::videos().size(), 1u);
  const Video& loaded = *store::videos()[0];
  EXPECT_EQ(loaded.videoName, "B.mp4");
  // The NULL address loads as the fallback, not as an empty optional.
  EXPECT_EQ(loaded.tiktok_url, fallback);
  EXPECT_FALSE(loaded.local_url);
  EXPECT_EQ(loaded.cover_image_data, video.cover_image_data);
  EXPECT_EQ(loaded.viewCount, 2'400'000);
  EXPECT_EQ(loaded.likeCount, -5'000'000'000);
  EXPECT_EQ(loaded.commentCount, 32'768);
  EXPECT_EQ(loaded.shareCount, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(loaded.repostDate, reposted);
}

TEST_F(DatabaseHandlerTest, RecordsWithMissingOrWrongValuesLoadWithDefaults) {
  // The raw inserts need the table to exist, and the first fetch creates it.
  store::fetchVideos();  // makes the store
  RawDatabase(storePath())
      .exec(
          "INSERT INTO VideoModel (Z_PK) VALUES (1);"
          "INSERT INTO VideoModel VALUES (2, 3.0, 'text', 3.5, NULL, '03/15/2024', 'many',"
          " 'not a url', X'41', X'01');"
          "INSERT INTO VideoModel VALUES (3, -7, X'', 9e30, NULL, 12345, NULL,"
          " 'https://x.example/v', 'C.mp4', 2400000);");
  store::fetchVideos();
  ASSERT_EQ(store::videos().size(), 3u);

  const Video& empty = *store::videos()[0];
  EXPECT_EQ(empty.tiktok_url, fallback);
  EXPECT_TRUE(empty.cover_image_data.empty());
  EXPECT_EQ(empty.commentCount + empty.likeCount + empty.shareCount + empty.viewCount, 0);
  EXPECT_EQ(empty.videoName, "");
  // A row with only a primary key loads with empty data, zero counts, the fallback address, an
  // empty name and the current time.
  EXPECT_TRUE(isAboutNow(empty.repostDate));

  const Video& wrong = *store::videos()[1];
  EXPECT_EQ(wrong.commentCount, 3);  // a real that is exactly an integer
  // A non-integral real, a non-number text and a blob all read as 0 counts.
  EXPECT_EQ(wrong.likeCount, 0);
  EXPECT_EQ(wrong.shareCount, 0);
  EXPECT_EQ(wrong.viewCount, 0);
  EXPECT_TRUE(wrong.cover_image_data.empty());
  EXPECT_EQ(wrong.tiktok_url, fallback);
  EXPECT_EQ(wrong.videoName, "");
  // Text in month/day/year form is read as a date, here at midnight UTC because of the fixture's
  // zone.
  EXPECT_EQ(wrong.repostDate, Date(1710460800));  // the pattern's reading, midnight UTC

  const Video& odd = *store::videos()[2];
  EXPECT_EQ(odd.commentCount, -7);
  // 9e30 cannot be held in 64 bits, so the count loads as 0.
  EXPECT_EQ(odd.likeCount, 0);  // beyond 64 bits
  EXPECT_EQ(odd.viewCount, 2'400'000);
  // A text column that holds a valid address loads as that URL.
  EXPECT_EQ(odd.tiktok_url, URL::fromString("https://x.example/v"));
  EXPECT_EQ(odd.videoName, "C.mp4");
  // A plain number in the date column is not read as a date, so the current time is used.
  EXPECT_TRUE(isAboutNow(odd.repostDate));
}

TEST_F(DatabaseHandlerTest, DeleteRemovesEveryRecordWithTheExactName) {
  // Duplicate names and a name differing only in case are stored as separate records.
  for (const char* name : {"A.mp4", "B.mp4", "A.mp4", "a.mp4"})
    store::saveVideo(makeVideo(name));
  Console::Recorder console;
  store::deleteVideo(makeVideo("A.mp4"));
  // Both exact matches go and the lower-case one stays. One line is logged per delete.
  EXPECT_THAT(console.lines(), ElementsAre("TABLEVIEW-EDIT: saved!"));
  EXPECT_THAT(storedNames(), ElementsAre("B.mp4", "a.mp4"));

  // Deleting a name with no match still logs the same saved line.
  store::deleteVideo(makeVideo("unknown.mp4"));
  EXPECT_THAT(console.lines(), ElementsAre("TABLEVIEW-EDIT: saved!", "TABLEVIEW-EDIT: saved!"));
  EXPECT_THAT(storedNames(), ElementsAre("B.mp4", "a.mp4"));
}

// A save that fails says so and leaves nothing pending for a later save to
// store behind its caller's back; a failed delete stays pending as before.
TEST_F(DatabaseHandlerTest, FailedSaveIsReportedAndLeavesNothingPending) {
  // A successful save returns true.
  EXPECT_TRUE(store::saveVideo(makeVideo("old.mp4")));
  Console::Recorder console;
  {
    RawDatabase other(storePath());
    // Another connection holds an exclusive lock, so every write from the store fails until the
    // rollback.
    other.exec("BEGIN EXCLUSIVE");
    EXPECT_FALSE(store::saveVideo(makeVideo("new.mp4")));
    EXPECT_EQ(console.lines().back(), "Can not save data");
    store::deleteVideo(makeVideo("old.mp4"));
    // The failed delete logs the wrapped error, including the SQLite busy code 5 and the store
    // file name.
    EXPECT_THAT(
        console.lines().back(),
        testing::AllOf(StartsWith("Could not save Error Domain=NSCocoaErrorDomain "
                                  "Code=134030 \"An error occurred while saving.\", {\n"),
                       HasSubstr("    NSSQLiteErrorDomain = 5;\n"), HasSubstr("CoreData.sqlite")));
    EXPECT_THAT(storedNames(), ElementsAre("old.mp4"));
    other.exec("ROLLBACK");
  }
  // Once the lock is released, the next delete also stores the pending removal of old.mp4. Nothing
  // from the failed save of new.mp4 appears.
  store::deleteVideo(makeVideo("unknown.mp4"));
  EXPECT_EQ(console.lines().back(), "TABLEVIEW-EDIT: saved!");
  EXPECT_THAT(storedNames(), ElementsAre());
  EXPECT_TRUE(store::saveVideo(makeVideo("again.mp4")));
  EXPECT_THAT(storedNames(), ElementsAre("again.mp4"));
}

TEST_F(DatabaseHandlerTest, FailedFetchesAreReportedAndChangeNothing) {
  store::saveVideo(makeVideo("A.mp4"));
  // With the table renamed, the store file opens but its fetches fail.
  RawDatabase(storePath()).exec("ALTER TABLE VideoModel RENAME TO Elsewhere");
  Console::Recorder console;
  store::deleteVideo(makeVideo("A.mp4"));
  store::fetchVideos();
  // Delete logs its failed lookup, and fetchVideos logs Error!. Neither removes anything.
  EXPECT_THAT(console.lines(),
              ElementsAre("Could not fetch Error Domain=NSCocoaErrorDomain Code=256 \"The fetch "
                          "failed.\"",
                          "Error!"));
  EXPECT_TRUE(store::videos().empty());
  EXPECT_THAT(RawDatabase(storePath()).column("SELECT videoName FROM Elsewhere"),
              ElementsAre("A.mp4"));
}

// The store stops the app before anything else runs and keeps every byte.
TEST_F(DatabaseHandlerTest, UnloadableStoreStopsTheAppAndIsLeftUntouched) {
  // Each death test re-runs the test binary for the child rather than just forking.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto path = storePath();
  const struct {
    const char* what;
    std::function<void()> make;
    const char* line;
  } cases[] = {
      {"not a database", [&] { std::ofstream(path) << "{\"videos\": []}\n"; },
       "Unresolved error Error Domain=NSCocoaErrorDomain Code=259 \"The file is not a database.\", "
       "\\{"},
      {"another program's database",
       [&] { RawDatabase(path).exec("CREATE TABLE VideoModel (Z_PK INTEGER PRIMARY KEY)"); },
       "Unresolved error Error Domain=NSCocoaErrorDomain Code=134100 "},
      {"another model's store",
       [&] {
         RawDatabase(path).exec(
             "CREATE TABLE Z_METADATA (Z_KEY TEXT PRIMARY KEY, Z_VALUE TEXT);"
             "INSERT INTO Z_METADATA VALUES ('versionHash', '0123456789abcdef'),"
             " ('identifier', 'X');"
             "CREATE TABLE VideoModel (Z_PK INTEGER PRIMARY KEY, videoName TEXT);"
             "INSERT INTO VideoModel VALUES (1, 'kept.mp4');");
       },
       "Unresolved error Error Domain=NSCocoaErrorDomain Code=134100 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    c.make();
    const auto before = foundation::FileManager::contentsOf(path);
    ASSERT_TRUE(before);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          store::fetchVideos();
        },
        testing::ExitedWithCode(1), c.line);
    // After the child exits, the file is compared with the bytes read before.
    EXPECT_EQ(*foundation::FileManager::contentsOf(path), *before);
  }
  std::filesystem::remove(path);
  // A directory in place of the file fails with a different code.
  std::filesystem::create_directories(path);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        store::fetchVideos();
      },
      testing::ExitedWithCode(1), "Unresolved error Error Domain=NSCocoaErrorDomain Code=256 ");
}

// A process killed mid-save loses no save that had returned.
TEST_F(DatabaseHandlerTest, KilledProcessKeepsEveryCompletedSave) {
  // The child writes each loop index to the pipe only after saveVideo has returned.
  int reports[2];
  ASSERT_EQ(pipe(reports), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(reports[0]);
    // The child sends console output to /dev/null. Exit code 2 or 3 marks its own setup or pipe
    // failure.
    if (!freopen("/dev/null", "w", stdout))
      _exit(2);
    for (int i = 0; i < 100000; ++i) {
      std::string name = "v";
      name += std::to_string(i);
      Video video = makeVideo(name);
      // Each save carries 4096 bytes of cover data, so every save takes a real write.
      video.cover_image_data.assign(4096, static_cast<std::uint8_t>(i));
      store::saveVideo(video);
      if (write(reports[1], &i, sizeof i) != sizeof i)
        _exit(3);
    }
    _exit(0);
  }
  close(reports[1]);
  int last = -1;
  // Reads reports until at least index 40 has completed, then kills the child mid-loop.
  for (int i; last < 40 && read(reports[0], &i, sizeof i) == sizeof i;)
    last = i;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // Drains reports the child had already written before the kill, so last is the highest save
  // known to have returned.
  for (int i; read(reports[0], &i, sizeof i) == sizeof i;)
    last = i;
  close(reports[0]);
  ASSERT_GE(last, 40);

  store::fetchVideos();
  std::set<std::string> names;
  for (const auto& video : store::videos()) {
    names.insert(video->videoName);
    EXPECT_EQ(video->cover_image_data.size(), 4096u);
  }
  // Every save up to last must load, with its 4096 bytes.
  for (int i = 0; i <= last; ++i)
    EXPECT_TRUE(names.count("v" + std::to_string(i))) << i;
  // At most the save under way when the kill came is there besides.
  EXPECT_LE(names.size(), static_cast<std::size_t>(last) + 2);
}

}  // namespace
