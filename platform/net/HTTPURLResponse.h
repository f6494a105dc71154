#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/URL.h"

namespace net {

// The head of an HTTP answer: the final URL (after the last redirect), the
// status code and the header fields as they arrived.
class HTTPURLResponse {
 public:
  using HeaderFields = std::vector<std::pair<std::string, std::string>>;

  HTTPURLResponse(foundation::URL url, int statusCode, HeaderFields headerFields);

  const foundation::URL& url() const { return url_; }
  int statusCode() const { return statusCode_; }
  const HeaderFields& allHeaderFields() const { return headerFields_; }
  // The first field named `name`, compared without regard to letter case.
  std::optional<std::string> valueForHeaderField(std::string_view name) const;
  // The Content-Length, or -1 when the answer gave none (or a malformed one).
  std::int64_t expectedContentLength() const;
  // The Content-Disposition file name, else the URL's last path component;
  // none when neither gives a name. Not sanitised: it may hold "/" or "..".
  std::optional<std::string> suggestedFilename() const;
  // The console form: "<NSHTTPURLResponse: 0x...> { URL: ... } { Status Code: 200,
  // Headers {\n    \"Name\" = (\n        \"value\"\n    );\n} }", names sorted.
  std::string description() const;

 private:
  foundation::URL url_;
  int statusCode_;
  HeaderFields headerFields_;
};

}  // namespace net
