// The strings-file parser: the entries it accepts, written out again as a
// strings file, read back as the same entries.
#include "platform/foundation/StringsFile.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzzsupport::require;

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entries = foundation::StringsFile::parse(fuzzsupport::textOf(data, size));
  if (!entries) {
    require(entries.error().localizedDescription.starts_with("Line "), "a refusal names its line");
    return 0;
  }
  std::string written;
  for (const auto& [key, value] : *entries)
    written += quoted(key) + " = " + quoted(value) + ";\n";
  const auto reread = foundation::StringsFile::parse(written);
  require(reread.ok(), "the entries written out read again");
  require(*reread == *entries, "the entries read back the same");
  return 0;
}
