// The info lookup's answer. The input is the answer's body. An answer that is
// a JSON object fills the four counts with its whole numbers (0 for anything
// else) and completes the run with its video; any other answer fails the run,
// never both.
#include "platform/foundation/JSON.h"
#include "retrieval/MediaManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/answers/AnswerOutcome.h"

using fuzzsupport::require;

namespace {

std::int64_t countIn(const foundation::Value& statistics, const char* key) {
  return statistics[key].wholeNumber().value_or(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const foundation::Bytes body(data, data + size);
  const net::HTTPURLResponse response(*foundation::URL::fromString("https://api.local/info/index"),
                                      200, {{"Content-Type", "application/json"}});
  auto video = std::make_shared<store::Video>();
  fuzzsupport::AnswerOutcome outcome;
  retrieval::MediaManager::statisticsParseBlock(response, body, video, outcome.completion());

  const auto parsed = foundation::JSON::parse(body);
  if (!parsed || !parsed->table()) {
    require(outcome.failed == 1 && outcome.infoFailed == 1, "an unusable answer fails the run");
    require(outcome.completedWithVideo == 0 && outcome.completedWithout == 0,
            "a failed run does not complete");
    require(video->viewCount == 0 && video->likeCount == 0, "a failed run sets no counts");
    return 0;
  }
  require(outcome.failed == 0 && outcome.infoFailed == 0, "an object answer does not fail");
  require(outcome.completedWithVideo == 1 && outcome.lastVideo == video,
          "an object answer completes the run with its video");
  const foundation::Value& statistics = (*parsed)["statistics"];
  require(video->viewCount == countIn(statistics, "play_count"), "the view count is read");
  require(video->likeCount == countIn(statistics, "digg_count"), "the like count is read");
  require(video->shareCount == countIn(statistics, "share_count"), "the share count is read");
  require(video->commentCount == countIn(statistics, "comment_count"), "the comment count is read");
  return 0;
}
