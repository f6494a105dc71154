/*
 * Converts a configured value to a boolean by trying its kinds in a fixed order: boolean, integer,
 * real, then text.
 */
#include "platform/cloud/RemoteConfigValue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace cloud {
namespace {

// Takes the text by value so it can lower-case its own copy. For example "YES" becomes "yes" and
// matches, while " yes" with a leading space does not.
bool isTrueText(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> trueTexts = {"true", "yes", "on", "1"};
  return std::find(trueTexts.begin(), trueTexts.end(), text) != trueTexts.end();
}

}  // namespace

bool RemoteConfigValue::boolValue() const {
  if (const auto boolean = value_.boolean())
    return *boolean;
  if (const auto integer = value_.integer())
    return *integer != 0;
  if (const auto real = value_.real())
    return *real != 0;
  if (const std::string* text = value_.text())
    return isTrueText(*text);
  // Tables, bytes, none and any other kind read as false.
  return false;
}

}  // namespace cloud
