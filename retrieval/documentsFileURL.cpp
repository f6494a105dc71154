/*
 * Builds a Documents file URL for a bare file name, refusing any name that could climb out of that
 * folder or reach below it.
 */
#include "retrieval/documentsFileURL.h"

#include "platform/foundation/AppContainer.h"

namespace retrieval {

namespace {

bool isSinglePathComponent(const std::string& name) {
  // A NUL is refused too, because a C-string path would be cut short at it.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<foundation::URL> documentsFileURL(const std::string& name) {
  if (!isSinglePathComponent(name))
    return std::nullopt;
  auto documents = foundation::AppContainer::documents();
  if (!documents)
    return std::nullopt;
  return foundation::URL::fileURL(*documents).appendingPathComponent(name);
}

}  // namespace retrieval
