// The JSON reader: whatever it accepts writes out as JSON that reads back as
// the same value, and writing that again gives the same text.
#include "platform/foundation/JSON.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = foundation::JSON::parse(fuzzsupport::textOf(data, size));
  if (!parsed) {
    require(!parsed.error().localizedDescription.empty(), "a refusal says why");
    return 0;
  }
  require(parsed->list() || parsed->table(), "the top level is an object or an array");
  const std::string text = foundation::JSON::serialize(*parsed);
  const auto reread = foundation::JSON::parse(text);
  require(reread.ok(), "what was read writes out as JSON that reads again");
  require(*reread == *parsed, "what was read reads back as the same value");
  require(foundation::JSON::serialize(*reread) == text, "writing is stable");
  return 0;
}
