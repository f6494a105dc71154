// The index lookup's answer. The input is the answer's body. Whatever it
// holds, the run ends exactly once in "Failed" here, where no download can
// succeed: every address the answer names is fetched through a proxy on a
// closed loopback port, so nothing leaves the machine. Only an object whose
// "video" is not a list of texts also completes, without a video.
#include <cstdlib>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSON.h"
#include "retrieval/MediaManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/answers/AnswerOutcome.h"

using fuzzsupport::require;

namespace {

constexpr const char* resolvedAddress = "https://www.tiktok.com/@user/video/7300000000000000001";

bool holdsTextList(const foundation::Value& value) {
  const auto* list = value.list();
  if (!list)
    return false;
  for (const auto& item : *list) {
    if (!item.text())
      return false;
  }
  return true;
}

void keepTransfersOnTheMachine() {
  static const bool done = [] {
    fuzzsupport::scratchRoot();
    for (const char* name : {"ALL_PROXY", "all_proxy", "http_proxy", "https_proxy", "HTTPS_PROXY"})
      setenv(name, "http://127.0.0.1:1", 1);
    for (const char* name : {"NO_PROXY", "no_proxy"})
      unsetenv(name);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keepTransfersOnTheMachine();
  const foundation::Bytes body(data, data + size);
  const net::HTTPURLResponse response(*foundation::URL::fromString("https://api.local/index?url=x"),
                                      200, {{"Content-Type", "application/json"}});
  fuzzsupport::AnswerOutcome outcome;
  retrieval::MediaManager::shared()->indexResponseHandler(resolvedAddress, outcome.completion(),
                                                          body, response, std::nullopt);
  const bool ended = dispatch::RunLoop::main().runUntil([&outcome] { return outcome.failed > 0; },
                                                        dispatch::seconds(60));
  dispatch::RunLoop::main().runUntilIdle();
  require(ended, "the run ends");
  require(outcome.failed == 1, "the run fails once");
  require(outcome.completedWithVideo == 0, "no video without its file");

  const auto parsed = foundation::JSON::parse(body);
  const bool listless = parsed && parsed->table() && !holdsTextList((*parsed)["video"]);
  require(outcome.completedWithout == (listless ? 1 : 0),
          "only an answer without a list of addresses completes, without a video");
  return 0;
}
