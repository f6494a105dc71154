#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// A scrolling grid of cells placed by a layout. Only the items in view have
// cells; cells that leave the view, or that `reloadData` frees, are kept per
// reuse identifier and handed out again by `dequeueReusableCell`. A tap on a
// cell (not a drag) selects its item.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(Rect frame)>;

  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }

  void registerCell(const std::string& identifier, CellFactory factory);
  // Cells of `T`, made by `T(Rect frame)`.
  template <typename T>
  void registerClass(const std::string& identifier) {
    registerCell(identifier, [](Rect frame) { return std::make_shared<T>(frame); });
  }
  // A free cell of `identifier`, else a new one; asserts the identifier is registered.
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          IndexPath indexPath);

  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  // Asks the data source again for every item and cell.
  void reloadData();
  int numberOfSections() const { return static_cast<int>(itemCounts_.size()); }
  int numberOfItems(int section) const;
  // The cells on screen, in index order.
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::shared_ptr<CollectionViewCell> cellForItem(IndexPath indexPath);
  std::optional<IndexPath> indexPathForItem(Point pointInSelf);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;

  void touchesBegan(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  void boundsDidChange() override;
  void didMoveToWindow() override;

 private:
  void reloadIfNeeded();
  void layoutCells();
  void enqueue(std::shared_ptr<CollectionViewCell> cell);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reusable_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  // The places of the items in view, from the last layout pass.
  std::map<IndexPath, Rect> itemFrames_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  std::vector<int> itemCounts_;
  bool needsReload_ = true;
  bool layingOut_ = false;
  std::optional<IndexPath> pressed_;
};

}  // namespace ui
