#pragma once

#include <filesystem>
#include <string>
#include <vector>

typedef struct sqlite3 sqlite3;

namespace testsupport {

// A plain SQLite connection to a store file, as another process would hold
// it: for writing rows the app did not write, and reading what it stored.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& path);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Runs `sql`, failing the test when SQLite refuses it.
  void exec(const std::string& sql);
  // The first column of every row of `sql`, as text ("NULL" for none).
  std::vector<std::string> column(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace testsupport
