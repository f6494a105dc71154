#pragma once

#include <sqlite3.h>

#include "platform/coredata/AttributeDescription.h"
#include "platform/foundation/Value.h"

namespace coredata {

// One prepared SQLite statement, finalized with the object.
class SQLiteStatement {
 public:
  explicit SQLiteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~SQLiteStatement();
  SQLiteStatement(SQLiteStatement&& other) noexcept;
  SQLiteStatement& operator=(SQLiteStatement&&) = delete;
  SQLiteStatement(const SQLiteStatement&) = delete;

  // Binds `value` to the 1-based `index` as the column type its kind maps to.
  int bind(int index, const foundation::Value& value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  int reset();

  // The column as a value of `type`'s kind; a stored value that does not fit
  // `type` (written by another program) comes back as what SQLite holds.
  foundation::Value column(int index, AttributeType type) const;
  std::int64_t integerColumn(int index) const;
  std::string textColumn(int index) const;

 private:
  foundation::Value rawColumn(int index) const;

  sqlite3_stmt* statement_;
};

}  // namespace coredata
