/*
 * Resolves face names to a family and weight through a map read once from the bundle's Fonts.json,
 * and builds fonts either from that map or from the fixed interface family.
 */
#include "platform/ui/Font.h"

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JSON.h"

namespace ui {
namespace {

struct Face {
  std::string family;
  int weight;
};

// `resources/Fonts.json`: face name to {"family", "weight"}. A missing or
// broken map leaves every face unknown, so callers keep their default font.
std::map<std::string, Face> loadFaces() {
  std::map<std::string, Face> faces;
  const auto path = foundation::Bundle::main().path("Fonts", "json");
  if (!path)
    return faces;
  std::ifstream file(*path);
  std::stringstream text;
  text << file.rdbuf();
  const auto parsed = foundation::JSON::parse(text.str());
  if (!parsed.ok() || !parsed->table()) {
    foundation::Console::log("Fonts.json is not a table of faces; named fonts are unavailable");
    return faces;
  }
  for (const auto& [name, entry] : *parsed->table()) {
    const auto* family = entry["family"].text();
    const auto weight = entry["weight"].integer();
    // An entry lacking a text family or an integer weight is skipped, so that face stays unknown
    // and named() returns none for it.
    if (family && weight)
      faces[name] = Face{*family, static_cast<int>(*weight)};
  }
  return faces;
}

const std::map<std::string, Face>& faces() {
  // A function-local static: the file is read and parsed on first use only, and each later lookup
  // shares the one map.
  static const std::map<std::string, Face> map = loadFaces();
  return map;
}

}  // namespace

Font::Font(std::string family, int weight, double pointSize)
    : family_(std::move(family)), weight_(weight), pointSize_(pointSize) {}

std::optional<Font> Font::named(const std::string& face, double size) {
  const auto found = faces().find(face);
  if (found == faces().end())
    return std::nullopt;
  return Font(found->second.family, found->second.weight, size);
}

Font Font::systemFont(double size, Weight weight) {
  // Weight's enumerators carry their CSS numbers, so the cast gives 700 for bold.
  return Font("Lato", static_cast<int>(weight), size);
}

}  // namespace ui
