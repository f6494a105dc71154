/*
 * Maps attribute types to and from their model-file spellings through one table, and decides which
 * value kinds each type may store. Both lookups scan the same nine rows. A type added to the enum
 * needs a row here, or nameOf() gives an empty name and typeNamed() never yields it.
 */
#include "platform/coredata/AttributeDescription.h"

#include <array>
#include <utility>

namespace coredata {
namespace {

// Each spelling and each type appears once, so typeNamed() and nameOf() are inverses of each
// other.
constexpr std::array<std::pair<std::string_view, AttributeType>, 9> typeNames{{
    {"integer16", AttributeType::integer16},
    {"integer32", AttributeType::integer32},
    {"integer64", AttributeType::integer64},
    {"double", AttributeType::double_},
    {"boolean", AttributeType::boolean},
    {"string", AttributeType::string},
    {"binary", AttributeType::binary},
    {"uri", AttributeType::uri},
    {"date", AttributeType::date},
}};

}  // namespace

std::optional<AttributeType> AttributeDescription::typeNamed(std::string_view name) {
  for (const auto& [spelling, type] : typeNames) {
    if (spelling == name)
      return type;
  }
  return std::nullopt;
}

std::string_view AttributeDescription::nameOf(AttributeType type) {
  for (const auto& [spelling, candidate] : typeNames) {
    if (candidate == type)
      return spelling;
  }
  // Reached only for a type with no row; the empty view then shows up in messages such as
  // validation errors.
  return {};
}

bool AttributeDescription::accepts(const foundation::Value& value) const {
  using Kind = foundation::Value::Kind;
  const Kind kind = value.kind();
  if (kind == Kind::none)
    return true;
  switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
      return kind == Kind::integer;
    case AttributeType::double_:
      // A double attribute also takes an integer value, so 3 passes as well as 3.0. The integer
      // types take no reals.
      return kind == Kind::real || kind == Kind::integer;
    case AttributeType::boolean:
      return kind == Kind::boolean;
    case AttributeType::string:
      return kind == Kind::text;
    case AttributeType::binary:
      return kind == Kind::bytes;
    case AttributeType::uri:
      return kind == Kind::url;
    case AttributeType::date:
      return kind == Kind::date;
  }
  // Reached only for an enum value outside the listed cases.
  return false;
}

}  // namespace coredata
