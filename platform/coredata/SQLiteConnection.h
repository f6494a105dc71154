#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/coredata/CoreDataError.h"
#include "platform/coredata/SQLiteStatement.h"
#include "platform/foundation/Result.h"

namespace coredata {

// One SQLite connection to a file, closed with the object.
class SQLiteConnection {
 public:
  // Opens `path` with `flags` (SQLITE_OPEN_*); SQLite reads nothing yet.
  static foundation::Result<std::unique_ptr<SQLiteConnection>> open(
      const std::filesystem::path& path, int flags);
  ~SQLiteConnection();
  SQLiteConnection(const SQLiteConnection&) = delete;
  SQLiteConnection& operator=(const SQLiteConnection&) = delete;

  int execute(const char* sql);
  foundation::Result<SQLiteStatement> prepare(const std::string& sql);
  bool inTransaction() const { return sqlite3_get_autocommit(database_) == 0; }
  int lastErrorCode() const { return sqlite3_extended_errcode(database_); }
  std::int64_t lastInsertRowID() const { return sqlite3_last_insert_rowid(database_); }
  void setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(database_, milliseconds); }
  const std::filesystem::path& path() const { return path_; }

  // An error of `code` for the last failure `rc`, with SQLite's code and
  // message and the file's path in its user info.
  foundation::Error error(CoreDataErrorCode code, const std::string& description, int rc) const;

 private:
  SQLiteConnection(sqlite3* database, std::filesystem::path path)
      : database_(database), path_(std::move(path)) {}

  sqlite3* database_;
  std::filesystem::path path_;
};

}  // namespace coredata
