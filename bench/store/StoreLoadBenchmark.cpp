// Launch load of 1,000 stored reposts with 30 KB covers: `fetchVideos()`
// side by side with a plain SQLite read of the same rows. Goal: within 1.5x
// of the plain read, and peak memory near the covers' own 30 MB.

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/coredata/PersistentContainer.h"
#include "platform/foundation/AppContainer.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"

namespace {

constexpr int recordCount = 1000;
constexpr std::size_t coverSize = 30 * 1024;
constexpr int rounds = 7;

void populate() {
  coredata::PersistentContainer container("CoreData");
  container.loadPersistentStores([](const auto&, const auto& error) {
    if (error) {
      std::fprintf(stderr, "%s\n", error->description().c_str());
      std::exit(1);
    }
  });
  auto& context = container.viewContext();
  for (int i = 0; i < recordCount; ++i) {
    auto record = context.insertNewObject("VideoModel");
    record->setValue(foundation::Bytes(coverSize, static_cast<std::uint8_t>(i)),
                     "cover_image_data");
    record->setValue("video-" + std::to_string(i) + ".mp4", "videoName");
    record->setValue(
        *foundation::URL::fromString("https://www.tiktok.com/@a/video/" + std::to_string(i)),
        "tiktok_url");
    record->setValue("2024-03-15 09:26:53 +0000", "repostDate");
    for (const char* key : {"viewCount", "likeCount", "commentCount", "shareCount"})
      record->setValue(std::int64_t{2'400'000} + i, key);
  }
  if (!context.save()) {
    std::fprintf(stderr, "populating the store failed\n");
    std::exit(1);
  }
}

struct PlainRow {
  std::vector<std::uint8_t> cover;
  std::string name, link, date;
  std::int64_t counts[4];
};

// The reference: the same rows by the SQLite C API into plain structs.
std::vector<PlainRow> plainRead(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT cover_image_data, videoName, tiktok_url, repostDate, viewCount, "
                     "likeCount, commentCount, shareCount FROM VideoModel ORDER BY Z_PK",
                     -1, &statement, nullptr);
  std::vector<PlainRow> rows;
  rows.reserve(recordCount);
  auto text = [&](int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
             : std::string();
  };
  while (sqlite3_step(statement) == SQLITE_ROW) {
    PlainRow& row = rows.emplace_back();
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 0));
    row.cover.assign(blob, blob + sqlite3_column_bytes(statement, 0));
    row.name = text(1);
    row.link = text(2);
    row.date = text(3);
    for (int i = 0; i < 4; ++i)
      row.counts[i] = sqlite3_column_int64(statement, 4 + i);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

template <typename F>
double millisecondsOf(F&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  std::string home = (std::filesystem::temp_directory_path() / "reclip-bench-XXXXXX").string();
  if (!mkdtemp(home.data()))
    return 1;
  setenv("RECLIP_HOME", home.c_str(), 1);
  const auto path = *foundation::AppContainer::applicationSupport() / "CoreData.sqlite";

  // Filled in a child, so this process's peak memory is the load's alone.
  if (const pid_t child = fork(); child == 0) {
    populate();
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 1;
  }

  const long peakBefore = peakKilobytes();
  double loadBest = millisecondsOf(store::fetchVideos);
  const long peakAfterLoad = peakKilobytes();
  if (store::videos().size() != recordCount) {
    std::fprintf(stderr, "loaded %zu reposts, expected %d\n", store::videos().size(), recordCount);
    return 1;
  }
  double plainBest = 1e9;
  for (int round = 0; round < rounds; ++round) {
    plainBest = std::min(plainBest, millisecondsOf([&] { plainRead(path); }));
    // The list is never cleared by the app; here each round loads afresh.
    store::videos().clear();
    loadBest = std::min(loadBest, millisecondsOf(store::fetchVideos));
  }

  const double coversMB = recordCount * coverSize / (1024.0 * 1024.0);
  std::printf("launch load of %d reposts with %zu KB covers (best of %d)\n", recordCount,
              coverSize / 1024, rounds + 1);
  std::printf("  fetchVideos():    %8.2f ms\n", loadBest);
  std::printf("  plain SQLite read: %7.2f ms\n", plainBest);
  std::printf("  ratio:            %8.2f (goal <= 1.5)\n", loadBest / plainBest);
  std::printf("  peak memory of the first load: %.1f MB for %.1f MB of covers\n",
              (peakAfterLoad - peakBefore) / 1024.0, coversMB);
  std::filesystem::remove_all(home);
  return 0;
}
