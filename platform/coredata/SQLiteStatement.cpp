/*
 * Binds app values to a prepared SQLite statement, steps it and reads cells back as app values.
 * `bind` maps each value kind to an SQLite storage type. `column` reads a cell as the attribute's
 * type when the stored type fits, and otherwise falls back to `rawColumn`, which follows SQLite's
 * own storage class. The destructor finalizes the statement, and a moved-from object holds null.
 */
#include "platform/coredata/SQLiteStatement.h"

#include <utility>

namespace coredata {

SQLiteStatement::~SQLiteStatement() {
  sqlite3_finalize(statement_);
}

// Leaves null in the source, so that its destructor's finalize does nothing.
SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

int SQLiteStatement::bind(int index, const foundation::Value& value) {
  using Kind = foundation::Value::Kind;
  switch (value.kind()) {
    case Kind::none:
      return sqlite3_bind_null(statement_, index);
    case Kind::boolean:
      return sqlite3_bind_int64(statement_, index, *value.boolean() ? 1 : 0);
    case Kind::integer:
      return sqlite3_bind_int64(statement_, index, *value.integer());
    case Kind::real:
      return sqlite3_bind_double(statement_, index, *value.real());
    case Kind::text: {
      const std::string& text = *value.text();
      // SQLITE_TRANSIENT makes SQLite copy the text, so `value` may go away before `step`.
      return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    case Kind::bytes: {
      const foundation::Bytes& bytes = *value.bytes();
      // A null pointer would bind NULL: empty bytes must stay empty bytes.
      if (bytes.empty())
        return sqlite3_bind_zeroblob(statement_, index, 0);
      return sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    case Kind::url: {
      const std::string& text = value.url()->absoluteString();
      return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    case Kind::date:
      // Dates are stored as a REAL of seconds since 1970, which `column` reads back for date
      // attributes.
      return sqlite3_bind_double(statement_, index, value.date()->timeIntervalSince1970());
    case Kind::list:
    case Kind::table:
      // Lists and tables have no column type, so `bind` reports SQLITE_MISMATCH for them.
      break;
  }
  return SQLITE_MISMATCH;
}

int SQLiteStatement::step() {
  return sqlite3_step(statement_);
}

int SQLiteStatement::reset() {
  // Clearing the bindings first makes every parameter NULL for the next run, so a value bound for
  // the last row never carries over.
  sqlite3_clear_bindings(statement_);
  return sqlite3_reset(statement_);
}

std::int64_t SQLiteStatement::integerColumn(int index) const {
  return sqlite3_column_int64(statement_, index);
}

std::string SQLiteStatement::textColumn(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
  // The byte count, not a terminator, sets the length, so text with embedded NUL bytes stays
  // whole; a NULL cell gives an empty string.
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)))
              : std::string();
}

foundation::Value SQLiteStatement::rawColumn(int index) const {
  switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
      return integerColumn(index);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, index);
    case SQLITE_TEXT:
      return textColumn(index);
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, index));
      // A zero-length blob can come back as a null pointer, which then reads as empty bytes.
      return data ? foundation::Bytes(data, data + size) : foundation::Bytes();
    }
    default:
      return {};
  }
}

foundation::Value SQLiteStatement::column(int index, AttributeType type) const {
  const int stored = sqlite3_column_type(statement_, index);
  const bool number = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT;
  switch (type) {
    case AttributeType::boolean:
      // Only an INTEGER counts as a boolean: a stored 2 reads as true, while stored text falls
      // through to `rawColumn` as text.
      if (stored == SQLITE_INTEGER)
        return integerColumn(index) != 0;
      break;
    case AttributeType::double_:
      if (number)
        return sqlite3_column_double(statement_, index);
      break;
    case AttributeType::date:
      if (number)
        return foundation::Date(sqlite3_column_double(statement_, index));
      break;
    case AttributeType::uri:
      if (stored == SQLITE_TEXT) {
        // Text that does not parse as a URL comes back as plain text from `rawColumn`.
        if (auto url = foundation::URL::fromString(textColumn(index)))
          return *url;
      }
      break;
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::string:
    case AttributeType::binary:
      break;
  }
  return rawColumn(index);
}

}  // namespace coredata
