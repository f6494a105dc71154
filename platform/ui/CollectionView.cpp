/*
 * Keeps one cell for each item in view and recycles the rest. A pending reload, flagged by
 * setDataSource or reloadData, sends every visible cell back to its identifier's pool and reads
 * the section and item counts again. Each layout pass asks the layout for the frames that meet the
 * bounds, pools the cells whose items left, and asks the data source for cells for newly shown
 * items, which it normally gets through dequeueReusableCell. A bounds change or joining a window
 * runs the pass, and lookups run it first when a reload is pending. A tap selects an item only
 * when the touch begins and ends on that same item.
 */
#include "platform/ui/CollectionView.h"

#include <cassert>
#include <utility>

#include "platform/ui/Touch.h"

namespace ui {

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
  assert(layout_ && "CollectionView needs a layout");
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, IndexPath indexPath) {
  // operator[] makes an empty pool for an unseen identifier. A pooled cell is reset by
  // prepareForReuse and returned without calling the factory.
  auto& free = reusable_[identifier];
  if (!free.empty()) {
    auto cell = std::move(free.back());
    free.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  const auto factory = factories_.find(identifier);
  assert(factory != factories_.end() && "dequeueReusableCell: no cell registered for identifier");
  // A new cell is made at its item's place, as the platform makes it, so a
  // cell that lays itself out from its own size gets the right one.
  const auto place = itemFrames_.find(indexPath);
  // An item outside the last pass's frames gets an empty rect here. layoutCells sets the real
  // frame on cells returned from cellForItemAt anyway.
  auto cell = factory->second(place != itemFrames_.end() ? place->second : Rect{});
  // This tag lets enqueue return the cell to the pool it came from.
  cell->reuseIdentifier_ = identifier;
  return cell;
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  needsReload_ = true;
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = std::move(delegate);
}

int CollectionView::numberOfItems(int section) const {
  if (section < 0 || section >= numberOfSections())
    return 0;
  return itemCounts_[static_cast<std::size_t>(section)];
}

void CollectionView::reloadData() {
  needsReload_ = true;
  layoutCells();
}

void CollectionView::reloadIfNeeded() {
  if (!needsReload_)
    return;
  needsReload_ = false;
  // Every visible cell goes back to its pool, so the data source's next cellForItemAt calls can
  // dequeue them.
  for (auto& [indexPath, cell] : std::map(visible_))
    enqueue(cell);
  visible_.clear();
  itemCounts_.clear();
  auto dataSource = dataSource_.lock();
  // With no live data source the view has no sections and no items.
  if (!dataSource)
    return;
  const int sections = dataSource->numberOfSections(*this);
  for (int section = 0; section < sections; ++section)
    itemCounts_.push_back(std::max(0, dataSource->numberOfItemsInSection(*this, section)));
}

void CollectionView::enqueue(std::shared_ptr<CollectionViewCell> cell) {
  cell->removeFromSuperview();
  reusable_[cell->reuseIdentifier()].push_back(std::move(cell));
}

// Gives the items in view a cell each and frees the cells that left the view.
void CollectionView::layoutCells() {
  // A call made from within this pass, for example through boundsDidChange, returns at once.
  if (layingOut_)
    return;
  layingOut_ = true;
  // The counts must be current before the layout's prepare reads numberOfItems.
  reloadIfNeeded();
  layout_->prepare(*this);
  setContentSize(layout_->contentSize());
  // The frames stay in itemFrames_ so that dequeueReusableCell, called from cellForItemAt below,
  // can make new cells at their item's size.
  std::map<IndexPath, Rect>& wanted = itemFrames_;
  wanted.clear();
  for (const auto& attributes : layout_->attributesInRect(bounds()))
    wanted[attributes.indexPath] = attributes.frame;
  // Cells whose items left the view are pooled before any new cell is asked for, so the arriving
  // items can reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    enqueue(it->second);
    it = visible_.erase(it);
  }
  auto dataSource = dataSource_.lock();
  for (const auto& [indexPath, frame] : wanted) {
    auto& cell = visible_[indexPath];
    // Only items without a cell ask the data source. Cells kept from the last pass just get their
    // new frame.
    if (!cell && dataSource) {
      cell = dataSource->cellForItemAt(*this, indexPath);
      assert(cell && "cellForItemAt must return a cell");
      insertSubview(cell, 0);  // under the other subviews, as the platform places cells
    }
    // With no data source the entry made by operator[] stays empty and is erased, so visible_
    // holds only real cells.
    if (cell)
      cell->setFrame(frame);
    else
      visible_.erase(indexPath);
  }
  layingOut_ = false;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  if (needsReload_)
    layoutCells();
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (const auto& [indexPath, cell] : visible_)
    cells.push_back(cell);
  return cells;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(IndexPath indexPath) {
  if (needsReload_)
    layoutCells();
  const auto found = visible_.find(indexPath);
  return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point pointInSelf) {
  if (needsReload_)
    layoutCells();
  for (const auto& [indexPath, cell] : visible_) {
    if (cell->frame().contains(pointInSelf))
      return indexPath;
  }
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [indexPath, visibleCell] : visible_) {
    if (visibleCell.get() == &cell)
      return indexPath;
  }
  return std::nullopt;
}

void CollectionView::boundsDidChange() {
  layoutCells();
}

void CollectionView::didMoveToWindow() {
  if (window())
    layoutCells();
}

void CollectionView::touchesBegan(const Touch& touch) {
  pressed_ = indexPathForItem(touch.location(this));
}

void CollectionView::touchesEnded(const Touch& touch) {
  // pressed_ is cleared whatever follows. A drag that ends over another item, or over none,
  // selects nothing.
  const auto pressed = std::exchange(pressed_, std::nullopt);
  if (!pressed || indexPathForItem(touch.location(this)) != pressed)
    return;
  // The delegate may reload or leave the screen; keep this view alive meanwhile.
  const auto self = shared_from_this();
  if (auto delegate = delegate_.lock())
    delegate->didSelectItemAt(*this, *pressed);
}

void CollectionView::touchesCancelled(const Touch&) {
  pressed_.reset();
}

}  // namespace ui
