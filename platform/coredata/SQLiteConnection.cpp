/*
 * Opens an SQLite database file and wraps the handle, turning SQLite failures into Core Data
 * errors whose user info carries SQLite's result code, its message and the file path. `open`
 * builds a connection only after `sqlite3_open_v2` succeeds, and `prepare` hands out statements
 * that finalize themselves.
 */
#include "platform/coredata/SQLiteConnection.h"

namespace coredata {
namespace {

// Falls back to SQLite's generic text for `rc` when no connection message is at hand, so the
// reason is never built from null.
foundation::Value::Table sqliteUserInfo(int rc, const char* message,
                                        const std::filesystem::path& path) {
  return {{"NSSQLiteErrorDomain", std::int64_t{rc}},
          {"NSFilePath", path.string()},
          {"reason", std::string(message ? message : sqlite3_errstr(rc))}};
}

}  // namespace

foundation::Result<std::unique_ptr<SQLiteConnection>> SQLiteConnection::open(
    const std::filesystem::path& path, int flags) {
  sqlite3* database = nullptr;
  // SQLITE_OPEN_EXRESCODE makes the handle report extended result codes, which `lastErrorCode` and
  // the user info then carry.
  const int rc = sqlite3_open_v2(path.c_str(), &database, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    foundation::Error error =
        coreDataError(rc == SQLITE_NOTADB ? CoreDataErrorCode::fileReadCorruptFile
                                          : CoreDataErrorCode::fileReadUnknown,
                      "The file couldn't be opened.",
                      sqliteUserInfo(rc, database ? sqlite3_errmsg(database) : nullptr, path));
    // `sqlite3_open_v2` can hand back a handle even when it fails; it is closed only after its
    // message has been copied into the error.
    sqlite3_close(database);
    return error;
  }
  return std::unique_ptr<SQLiteConnection>(new SQLiteConnection(database, path));
}

SQLiteConnection::~SQLiteConnection() {
  sqlite3_close(database_);
}

int SQLiteConnection::execute(const char* sql) {
  return sqlite3_exec(database_, sql, nullptr, nullptr, nullptr);
}

foundation::Result<SQLiteStatement> SQLiteConnection::prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(database_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    return error(CoreDataErrorCode::fileReadUnknown, "The store could not be read.", rc);
  }
  return SQLiteStatement(statement);
}

foundation::Error SQLiteConnection::error(CoreDataErrorCode code, const std::string& description,
                                          int rc) const {
  // The message is read now, so this must be called right after the failing call, before another
  // SQLite call replaces it.
  return coreDataError(code, description, sqliteUserInfo(rc, sqlite3_errmsg(database_), path_));
}

}  // namespace coredata
