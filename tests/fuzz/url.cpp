// URL parsing and joining. The input is a URL text, a newline and a path
// component. A URL that is accepted keeps its text; joining any component
// keeps the URL's kind (scheme, host, query) and the component reads back;
// a file URL of any path gives that path back.
#include <algorithm>

#include "platform/foundation/URL.h"
#include "tests/fuzz/FuzzSupport.h"

using foundation::URL;
using fuzzsupport::require;

namespace {

void checkJoin(const URL& base, std::string_view component) {
  const URL joined = base.appendingPathComponent(component);
  const auto reread = URL::fromString(joined.absoluteString());
  require(reread.has_value(), "a joined URL is a valid URL");
  require(*reread == joined, "a joined URL keeps its text");
  require(joined.scheme() == base.scheme(), "joining keeps the scheme");
  require(joined.host() == base.host(), "joining keeps the host");
  require(joined.query() == base.query(), "joining keeps the query");
  if (!component.empty())
    require(joined.lastPathComponent() == component, "the joined component reads back");
}

void checkFilePath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return;
  const std::filesystem::path path = "/" + std::string(name);
  const URL file = URL::fileURL(path);
  require(file.isFileURL(), "a file URL is one");
  require(URL::fromString(file.absoluteString()) == file, "a file URL is a valid URL");
  require(file.filePath() == path, "a file URL gives its path back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzsupport::textOf(data, size);
  const std::size_t newline = std::min(input.find('\n'), input.size());
  const std::string_view text = input.substr(0, newline);
  const std::string_view component = input.substr(std::min(newline + 1, input.size()));

  checkFilePath(component);
  const auto url = URL::fromString(text);
  if (!url)
    return 0;
  require(url->absoluteString() == text, "a URL keeps the text it was made from");
  checkJoin(*url, component);
  return 0;
}
