/*
 * Builds the home grid cell's views and keeps a most-recently-used cache of decoded covers.
 * setupUI runs once, at construction, and sizes the button from the content frame then. coverImage
 * pairs a list ordered by use with a map from each video's address to its list entry. A hit moves
 * the entry to the front; a miss decodes, inserts at the front and evicts the back once the size
 * passes keptCovers.
 */
#include "screens/previewCell.h"

#include <list>
#include <unordered_map>
#include <utility>

#include "platform/ui/Image.h"
#include "store/Video.h"

namespace screens {
namespace {

// More than the renderer keeps drawn covers of, so none of those is orphaned.
constexpr std::size_t keptCovers = 256;

struct KeptCover {
  // Holding the video keeps it alive, so its address stays unique as a map key while the entry
  // exists.
  std::shared_ptr<store::Video> video;
  std::shared_ptr<ui::Image> image;
};

}  // namespace

previewCell::previewCell(ui::Rect frame) : ui::CollectionViewCell(frame) {
  setupUI();
}

void previewCell::setupUI() {
  const double w = contentView()->frame().width();
  const double h = contentView()->frame().height();

  previewPhoto->setContentMode(ui::ContentMode::scaleAspectFill);
  contentView()->addSubview(previewPhoto);

  btnDelete->setBackgroundColor(ui::Color::clear());
  // A square 20% of the width on each side: a 200x300 cell puts it at (150, 15), 40x40.
  btnDelete->setFrame({0.75 * w, 0.05 * h, 0.2 * w, 0.2 * w});
  btnDelete->setBackgroundImage(ui::Image::named("btn_delete"), ui::ControlState::normal);
  contentView()->addSubview(btnDelete);
}

std::shared_ptr<ui::Image> previewCell::coverImage(const std::shared_ptr<store::Video>& video) {
  static std::list<KeptCover> recent;  // most recent first
  static std::unordered_map<const store::Video*, std::list<KeptCover>::iterator> byVideo;
  if (const auto found = byVideo.find(video.get()); found != byVideo.end()) {
    recent.splice(recent.begin(), recent, found->second);
    return recent.front().image;
  }
  // The image shares the repost's bytes instead of copying them.
  auto image = ui::Image::fromEncoded(
      std::shared_ptr<const foundation::Bytes>(video, &video->cover_image_data));
  recent.push_front({video, image});
  byVideo[video.get()] = recent.begin();
  if (recent.size() > keptCovers) {
    byVideo.erase(recent.back().video.get());
    recent.pop_back();
  }
  return image;
}

}  // namespace screens
