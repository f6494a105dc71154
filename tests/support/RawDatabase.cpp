/*
 * Wraps one raw SQLite connection that reports problems as non-fatal gtest failures, so a test
 * keeps running after a refused statement.
 */
#include "tests/support/RawDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

RawDatabase::RawDatabase(const std::filesystem::path& path) {
  EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
  // Waits up to 5 seconds on a locked database rather than failing at once while another
  // connection holds a lock.
  sqlite3_busy_timeout(db_, 5000);
}

RawDatabase::~RawDatabase() {
  sqlite3_close(db_);
}

void RawDatabase::exec(const std::string& sql) {
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << sql << ": " << (message ? message : "");
  sqlite3_free(message);
}

std::vector<std::string> RawDatabase::column(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  std::vector<std::string> values;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    // A SQL NULL reads as the text "NULL", so it cannot be told apart from that string.
    values.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  sqlite3_finalize(statement);
  return values;
}

}  // namespace testsupport
