// Launch load of 1,000 stored reposts with 30 KB covers: `fetchVideos()`
// side by side with a plain SQLite read of the same rows, in turns. Goal:
// within 1.5x of the plain read, and peak memory near the covers' own 30 MB.

#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/store/StoredReposts.h"
#include "bench/support/PairedRuns.h"
#include "platform/foundation/AppContainer.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"

namespace {

constexpr int recordCount = 1000;
constexpr std::size_t coverSize = 30 * 1024;
constexpr int rounds = 11;

struct PlainRow {
  std::vector<std::uint8_t> cover;
  std::string name, link, date;
  std::int64_t counts[4];
};

// The reference: the same rows by the SQLite C API into plain structs, from a
// database opened once, as the container is.
std::vector<PlainRow> plainRead(sqlite3* db) {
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
  return rows;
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
    bench::storeReposts(recordCount, [](int i) {
      return foundation::Bytes(coverSize, static_cast<std::uint8_t>(i));
    });
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 1;
  }
  const std::string load = bench::loadAverage();

  // The first load opens the store; the peak it adds is what holding the
  // covers costs (about their own size when each is held once).
  const long peakBefore = peakKilobytes();
  store::fetchVideos();
  const long peakAfterLoad = peakKilobytes();
  if (store::videos().size() != recordCount) {
    std::fprintf(stderr, "loaded %zu reposts, expected %d\n", store::videos().size(), recordCount);
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return 1;

  // Both sides allocate from a heap kept whole (nothing trimmed back to the
  // system) and free their results outside the timing, so neither pays the
  // other's page faults; both stores are open before the timing.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  std::vector<PlainRow> plain = plainRead(db);
  store::videos().clear();
  const bench::Pairs pairs = bench::interleave(
      rounds,
      [] {
        store::videos().clear();
        return bench::timeOrExit("fetchVideos()", [] {
          store::fetchVideos();
          return store::videos().size() == recordCount;
        });
      },
      [&] {
        plain.clear();
        plain.shrink_to_fit();
        return bench::timeOrExit("the plain read", [&] {
          plain = plainRead(db);
          return plain.size() == recordCount;
        });
      });
  sqlite3_close(db);

  const double coversMB = recordCount * coverSize / (1024.0 * 1024.0);
  std::printf("launch load of %d reposts with %zu KB covers, load average %s\n", recordCount,
              coverSize / 1024, load.c_str());
  bench::printPairs(stdout, "fetchVideos()", "plain SQLite read", pairs, 1.5);
  std::printf("  peak memory of the first load: %.1f MB for %.1f MB of covers (goal <= 1.2x: %s)\n",
              (peakAfterLoad - peakBefore) / 1024.0, coversMB,
              (peakAfterLoad - peakBefore) / 1024.0 <= 1.2 * coversMB ? "met" : "NOT met");
  std::filesystem::remove_all(home);
  return 0;
}
