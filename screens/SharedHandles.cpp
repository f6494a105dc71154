/*
 * Two process-wide handles for screens: the home URL, parsed from settings once into a
 * function-local static, and the standard user defaults.
 */
#include "screens/SharedHandles.h"

#include "platform/foundation/Settings.h"

namespace screens {

const std::optional<foundation::URL>& platformHomeURL() {
  static const std::optional<foundation::URL> url =
      foundation::URL::fromString(foundation::Settings::current().text("platformHomeURL"));
  return url;
}

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

}  // namespace screens
