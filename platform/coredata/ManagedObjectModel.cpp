#include "platform/coredata/ManagedObjectModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>

#include "platform/coredata/CoreDataError.h"
#include "platform/foundation/FileManager.h"

namespace coredata {
namespace {

bool isName(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9') || word.starts_with("Z_"))
    return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  });
}

std::vector<std::string> wordsOf(std::string_view line) {
  std::istringstream stream{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

struct PendingEntity {
  std::string name;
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
    : entities_(std::move(entities)), versionHash_(hashOf(canonicalText(entities_))) {}

foundation::Result<ManagedObjectModel> ManagedObjectModel::fromFile(
    const std::filesystem::path& path) {
  foundation::Result<foundation::Bytes> bytes = foundation::FileManager::contentsOf(path);
  if (!bytes)
    return bytes.error();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  foundation::Result<ManagedObjectModel> model = parse(text, path.filename().string());
  if (!model) {
    foundation::Error error = model.error();
    error.userInfo["NSFilePath"] = path.string();
    return error;
  }
  return model;
}

foundation::Result<ManagedObjectModel> ManagedObjectModel::parse(std::string_view text,
                                                                 const std::string& sourceName) {
  std::vector<PendingEntity> pending;
  int lineNumber = 0;
  auto failure = [&](const std::string& what) {
    return coreDataError(CoreDataErrorCode::fileReadCorruptFile,
                         sourceName + " line " + std::to_string(lineNumber) + ": " + what,
                         {{"line", std::int64_t{lineNumber}}});
  };
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    const std::vector<std::string> words = wordsOf(line.substr(0, line.find('#')));
    if (words.empty())
      continue;
    if (words[0] == "entity") {
      if (words.size() != 2 || !isName(words[1]))
        return failure("expected \"entity <Name>\"");
      for (const auto& entity : pending) {
        if (entity.name == words[1])
          return failure("entity " + words[1] + " is declared twice");
      }
      pending.push_back({words[1], {}});
    } else if (words[0] == "attribute") {
      if (pending.empty())
        return failure("attribute outside an entity");
      if (words.size() != 3 || !isName(words[1]))
        return failure("expected \"attribute <name> <type>\"");
      const auto type = AttributeDescription::typeNamed(words[2]);
      if (!type)
        return failure("unknown attribute type \"" + words[2] + "\"");
      auto& attributes = pending.back().attributes;
      for (const auto& attribute : attributes) {
        if (attribute.name == words[1])
          return failure("attribute " + words[1] + " is declared twice");
      }
      attributes.push_back({words[1], *type});
    } else {
      return failure("unknown declaration \"" + words[0] + "\"");
    }
  }
  if (pending.empty())
    return failure("the model has no entity");
  std::vector<std::shared_ptr<const EntityDescription>> entities;
  for (auto& entity : pending) {
    entities.push_back(
        std::make_shared<EntityDescription>(std::move(entity.name), std::move(entity.attributes)));
  }
  return ManagedObjectModel(std::move(entities));
}

std::shared_ptr<const EntityDescription> ManagedObjectModel::entity(const std::string& name) const {
  for (const auto& entity : entities_) {
    if (entity->name() == name)
      return entity;
  }
  return nullptr;
}

}  // namespace coredata
