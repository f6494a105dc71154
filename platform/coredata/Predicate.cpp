/*
 * Parses a format by whitespace into exactly three words, a key, "=" or "==", and "%@", and takes
 * the first argument as the value. Debug builds assert on any other shape or count. Without
 * assertions, a malformed format leaves the key empty, and arguments after the first are dropped.
 */
#include "platform/coredata/Predicate.h"

#include <cassert>
#include <sstream>

namespace coredata {

Predicate::Predicate(const std::string& format, std::vector<foundation::Value> arguments) {
  std::istringstream words(format);
  std::string key, comparison, placeholder, rest;
  // Words are split on whitespace, so "videoName = %@" parses, while "videoName=%@" reads as one
  // word and leaves the comparison empty.
  words >> key >> comparison >> placeholder;
  const bool wellFormed = !key.empty() && (comparison == "=" || comparison == "==") &&
                          placeholder == "%@" && !(words >> rest);
  assert(wellFormed && "Predicate: only \"<key> = %@\" is supported");
  assert(arguments.size() == 1 && "Predicate: the format takes exactly one argument");
  if (wellFormed)
    key_ = key;
  if (!arguments.empty())
    value_ = std::move(arguments.front());
}

}  // namespace coredata
