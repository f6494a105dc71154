/*
 * Parses a line-based model text into entities and attributes, and derives a version hash from
 * them. Each line declares "entity <Name>" or "attribute <name> <type>", with text after #
 * ignored. An attribute belongs to the nearest entity above it. Names must be identifiers, must
 * avoid the store's and SQLite's prefixes, and must not repeat an earlier name of the same kind,
 * even in another letter case. The first problem ends parsing with a corrupt-file error naming the
 * source and line. The hash depends on the set of declarations, not their order.
 */
#include "platform/coredata/ManagedObjectModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "platform/coredata/CoreDataError.h"
#include "platform/foundation/FileManager.h"

namespace coredata {
namespace {

// Accepts ASCII letters, digits and underscores, not starting with a digit: "item_2" passes, while
// "2item" and "item-2" do not.
bool isName(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9'))
    return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  });
}

// SQLite compares names without regard to the letter case of ASCII letters,
// the only letters a name has.
char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lengths must match as well, since std::equal given both ends returns false for sequences of
// different length.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowered(x) == lowered(y); });
}

bool startsWithIgnoringCase(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && equalIgnoringCase(word.substr(0, prefix.size()), prefix);
}

// Why a table or column cannot be called `name`, none when it can: the store
// keeps "Z_" names for its own table and columns (Z_METADATA, Z_PK), SQLite
// "sqlite_" names for its own tables.
std::optional<std::string> reservationOf(const std::string& name) {
  // "z_count" is reserved just like "Z_count", since the prefix is matched without regard to case.
  if (startsWithIgnoringCase(name, "Z_"))
    return "the name " + name + " is kept for the store (it starts with \"Z_\")";
  if (startsWithIgnoringCase(name, "sqlite_"))
    return "the name " + name + " is kept for SQLite (it starts with \"sqlite_\")";
  return std::nullopt;
}

// Why `name` cannot join the names of `declared` (the entities of a store,
// the attributes of an entity), none when it can.
template <typename Declarations, typename NameMember>
std::optional<std::string> clashOf(const char* kind, const std::string& name,
                                   const Declarations& declared, NameMember nameOf) {
  for (const auto& declaration : declared) {
    // nameOf is a pointer to a data member, so std::invoke reads the name field of either
    // PendingEntity or AttributeDescription.
    const std::string& other = std::invoke(nameOf, declaration);
    // The exact match is tested first so a true duplicate gets its own message. "Item" after
    // "item" gives the letter-case message instead.
    if (other == name)
      return std::string(kind) + " " + name + " is declared twice";
    if (equalIgnoringCase(other, name))
      return std::string(kind) + " " + name + " differs from " + other + " only in letter case";
  }
  return std::nullopt;
}

std::vector<std::string> wordsOf(std::string_view line) {
  // Splits on any whitespace, so tabs and repeated spaces separate words alike.
  std::istringstream stream{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

struct PendingEntity {
  std::string name;
  // The line of the entity's declaration, reported if the entity ends up with no attributes.
  int line;
  std::vector<AttributeDescription> attributes;
};

// FNV-1a: stable across runs and builds, which std::hash is not.
std::string hashOf(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char buffer[17];
  // Sixteen lowercase hex digits, zero-padded, so every hash has the same length; the buffer holds
  // those plus the terminator.
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
  return buffer;
}

std::string canonicalText(const std::vector<std::shared_ptr<const EntityDescription>>& entities) {
  std::set<std::string> lines;
  for (const auto& entity : entities) {
    lines.insert(entity->name());
    for (const auto& attribute : entity->attributes()) {
      lines.insert(entity->name() + "." + attribute.name + " " +
                   std::string(AttributeDescription::nameOf(attribute.type)));
    }
  }
  std::string text;
  for (const auto& line : lines)
    text += line + "\n";
  return text;
}

}  // namespace

ManagedObjectModel::ManagedObjectModel(
    std::vector<std::shared_ptr<const EntityDescription>> entities)
    : entities_(std::move(entities)), versionHash_(versionHashOf(entities_)) {}

std::string ManagedObjectModel::versionHashOf(
    const std::vector<std::shared_ptr<const EntityDescription>>& entities) {
  return hashOf(canonicalText(entities));
}

foundation::Result<ManagedObjectModel> ManagedObjectModel::fromFile(
    const std::filesystem::path& path) {
  foundation::Result<foundation::Bytes> bytes = foundation::FileManager::contentsOf(path);
  if (!bytes)
    return bytes.error();
  // The bytes are viewed as text in place, with no copy; bytes outlives the parse call.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  foundation::Result<ManagedObjectModel> model = parse(text, path.filename().string());
  if (!model) {
    foundation::Error error = model.error();
    // Adds the full path, since parse() was given only the file name.
    error.userInfo["NSFilePath"] = path.string();
    return error;
  }
  return model;
}

foundation::Result<ManagedObjectModel> ManagedObjectModel::parse(std::string_view text,
                                                                 const std::string& sourceName) {
  std::vector<PendingEntity> pending;
  int lineNumber = 0;
  auto failureAt = [&](int line, const std::string& what) {
    return coreDataError(CoreDataErrorCode::fileReadCorruptFile,
                         sourceName + " line " + std::to_string(line) + ": " + what,
                         {{"line", std::int64_t{line}}});
  };
  // failure() reports the line being read; failureAt() lets emptyEntity() point back at the
  // entity's own declaration.
  auto failure = [&](const std::string& what) { return failureAt(lineNumber, what); };
  // An entity without attributes would store nothing but keys, and its
  // inserts would have no column to name.
  auto emptyEntity = [&]() -> std::optional<foundation::Error> {
    // Called when the next entity starts and again after the last line, the two points where the
    // previous entity is complete.
    if (pending.empty() || !pending.back().attributes.empty())
      return std::nullopt;
    return failureAt(pending.back().line, "entity " + pending.back().name + " has no attributes");
  };
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    // Everything from the first # on is dropped before splitting, so "attribute title string #
    // shown" yields three words. Blank and comment-only lines are skipped.
    const std::vector<std::string> words = wordsOf(line.substr(0, line.find('#')));
    if (words.empty())
      continue;
    if (words[0] == "entity") {
      if (auto empty = emptyEntity())
        return *empty;
      // Extra words count as an error too, so "entity Item extra" fails.
      if (words.size() != 2 || !isName(words[1]))
        return failure("expected \"entity <Name>\"");
      if (auto reserved = reservationOf(words[1]))
        return failure(*reserved);
      // Entity names are compared across the whole model; attribute names are compared only within
      // their entity.
      if (auto clash = clashOf("entity", words[1], pending, &PendingEntity::name))
        return failure(*clash);
      pending.push_back({words[1], lineNumber, {}});
    } else if (words[0] == "attribute") {
      if (pending.empty())
        return failure("attribute outside an entity");
      if (words.size() != 3 || !isName(words[1]))
        return failure("expected \"attribute <name> <type>\"");
      // The type is checked before the reserved-name test, so a line with both problems reports
      // the type.
      const auto type = AttributeDescription::typeNamed(words[2]);
      if (!type)
        return failure("unknown attribute type \"" + words[2] + "\"");
      if (auto reserved = reservationOf(words[1]))
        return failure(*reserved);
      PendingEntity& entity = pending.back();
      if (auto clash =
              clashOf("attribute", words[1], entity.attributes, &AttributeDescription::name))
        return failure(*clash);
      entity.attributes.push_back({words[1], *type});
    } else {
      return failure("unknown declaration \"" + words[0] + "\"");
    }
  }
  // Reported at the count of lines read, which is 0 for an empty text.
  if (pending.empty())
    return failure("the model has no entity");
  if (auto empty = emptyEntity())
    return *empty;
  std::vector<std::shared_ptr<const EntityDescription>> entities;
  for (auto& entity : pending) {
    // Names and attributes are moved out of pending, which is not read afterwards. Each entity is
    // shared so that objects and the model point at the same description.
    entities.push_back(
        std::make_shared<EntityDescription>(std::move(entity.name), std::move(entity.attributes)));
  }
  return ManagedObjectModel(std::move(entities));
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entity(const std::string& name) const {
  // A linear, case-sensitive search. An unknown name gives null, which the context's callers
  // assert against.
  for (const auto& entity : entities_) {
    if (entity->name() == name)
      return entity;
  }
  return nullptr;
}

}  // namespace coredata
