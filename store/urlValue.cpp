#include "store/urlValue.h"

#include <cassert>

#include "platform/foundation/Settings.h"

namespace store {
namespace {

foundation::URL fallbackURL() {
  if (auto url = foundation::URL::fromString(foundation::Settings::current().text("fallbackURL")))
    return *url;
  assert(false && "the setting fallbackURL must be a URL");
  // A release build with a broken setting still gets an address that opens nothing.
  return *foundation::URL::fromString("about:blank");
}

}  // namespace

foundation::URL urlValue(const foundation::Value& value) {
  if (const foundation::URL* url = value.url())
    return *url;
  return fallbackURL();
}

}  // namespace store
