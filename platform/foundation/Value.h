#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"

namespace foundation {

using Bytes = std::vector<std::uint8_t>;

// A value "of any type": what key-value access, JSON and user defaults hand
// around. Whole numbers (`integer`) are kept apart from fractional ones (`real`).
class Value {
 public:
  using List = std::vector<Value>;
  using Table = std::map<std::string, Value>;

  enum class Kind { none, boolean, integer, real, text, bytes, url, date, list, table };

  Value() = default;
  Value(std::nullopt_t) {}
  Value(bool v) : storage_(v) {}
  Value(int v) : storage_(std::int64_t{v}) {}
  Value(std::int64_t v) : storage_(v) {}
  Value(double v) : storage_(v) {}
  Value(const char* v) : storage_(std::string(v)) {}
  Value(std::string v) : storage_(std::move(v)) {}
  Value(Bytes v) : storage_(std::move(v)) {}
  Value(URL v) : storage_(std::move(v)) {}
  Value(Date v) : storage_(v) {}
  Value(List v) : storage_(std::move(v)) {}
  Value(Table v) : storage_(std::move(v)) {}
  // An optional is looked through: absent is `none`.
  template <typename T>
  Value(const std::optional<T>& v) {
    if (v)
      *this = Value(*v);
  }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNone() const { return kind() == Kind::none; }

  // Each accessor answers only for its own kind: `integer()` of a real is absent.
  std::optional<bool> boolean() const;
  std::optional<std::int64_t> integer() const;
  std::optional<double> real() const;
  // A number that is exactly a whole number in the signed 64-bit range: an
  // integer, or a real such as 12.0; none for 12.5, 1e19, texts and Booleans.
  std::optional<std::int64_t> wholeNumber() const;
  const std::string* text() const;
  const Bytes* bytes() const;
  // The same bytes, to move out of a value the caller owns.
  Bytes* bytes();
  const URL* url() const;
  std::optional<Date> date() const;
  const List* list() const;
  const Table* table() const;

  // The member of a table, or none for another kind or a missing key.
  const Value& operator[](const std::string& key) const;

  // The platform's description for logging: texts unquoted at the top,
  // tables as "{\n    key = value;\n}", lists as "(\n    a,\n    b\n)".
  std::string description() const;

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, URL, Date, List,
               Table>
      storage_;
};

}  // namespace foundation
