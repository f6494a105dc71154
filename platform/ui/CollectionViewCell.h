#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

// A cell of a collection view. Subclasses put their views in `contentView()`;
// a cell may be reused for another item after `prepareForReuse()`.
class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  virtual void prepareForReuse() {}

 protected:
  void boundsDidChange() override;

 private:
  friend class CollectionView;
  std::shared_ptr<View> contentView_;
  std::string reuseIdentifier_;
};

}  // namespace ui
