/*
 * Tests the flow layout's row packing and a collection view hosted in a window. The window cases
 * cover cell reuse across reloads and scrolling, tap selection versus drag scrolling, and the
 * bounce at the top. The fixture's grid is 390 points wide with 190x300 items and line spacing 15,
 * so two items fit per row and rows are 315 apart. A 600-point-tall frame therefore shows two rows
 * at a time. Cell counts how many cells were ever constructed, and Grid records which items were
 * selected.
 */
#include <gtest/gtest.h>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::IndexPath;
using ui::Rect;
using ui::TouchPhase;

TEST(FlowLayoutTest, FitsAsManyPerRowAsTheSpacingAllows) {
  struct Case {
    double width;
    // Rows are 100 + 15 = 115 apart in every case.
    std::vector<Rect> frames;  // of three items 161.5 x 100
  };
  const Case cases[] = {
      // Spare width 10 = the spacing: two per row, the last row in the first column.
      {333, {{0, 0, 161.5, 100}, {171.5, 0, 161.5, 100}, {0, 115, 161.5, 100}}},
      // Spare width 9: one per row, centred.
      {332, {{85.25, 0, 161.5, 100}, {85.25, 115, 161.5, 100}, {85.25, 230, 161.5, 100}}},
      // Spare width 40 goes into the one gap.
      {363, {{0, 0, 161.5, 100}, {201.5, 0, 161.5, 100}, {0, 115, 161.5, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ui::CollectionViewFlowLayout layout;
    layout.setItemSize({161.5, 100});
    layout.setMinimumLineSpacing(15);
    // The braced list gives three items, so exactly three attributes are expected.
    layout.prepare(c.width, {3});
    ASSERT_EQ(layout.allAttributes().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(layout.allAttributes()[i].frame, c.frames[i]) << "item " << i;
  }
}

class Cell : public ui::CollectionViewCell {
 public:
  // `made` counts every construction and is reset in SetUp, so each test counts only its own
  // cells.
  explicit Cell(Rect frame) : CollectionViewCell(frame), madeAt(frame) { ++made; }
  static inline int made = 0;
  Rect madeAt;  // cells lay their views out from the size they are made with
};

class Grid : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
 public:
  // Changing `items` takes effect only on the next reloadData.
  int numberOfItemsInSection(ui::CollectionView&, int) override { return items; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& view,
                                                        IndexPath indexPath) override {
    return view.dequeueReusableCell("cell", indexPath);
  }
  void didSelectItemAt(ui::CollectionView&, IndexPath indexPath) override {
    // Only the item index is kept, in selection order.
    selected.push_back(indexPath.item);
  }
  int items = 4;
  std::vector<int> selected;
};

class CollectionViewTest : public uitest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Cell::made = 0;
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({190, 300});
    layout->setMinimumLineSpacing(15);
    grid = std::make_shared<Grid>();
    view = std::make_shared<ui::CollectionView>(Rect{10, 100, 390, 600}, layout);
    view->registerClass<Cell>("cell");
    // Vertical bounce lets a drag pull the content past the top, which the drag test relies on.
    view->setAlwaysBounceVertical(true);
    view->setDataSource(grid);
    view->setDelegate(grid);
    window->addSubview(view);
  }
  std::shared_ptr<Grid> grid;
  std::shared_ptr<ui::CollectionView> view;
};

// Two rows of two are visible in the 600-point frame, so four cells are made at the item size.
TEST_F(CollectionViewTest, ReloadReusesTheCellsItMade) {
  EXPECT_EQ(view->visibleCells().size(), 4u);
  EXPECT_EQ(Cell::made, 4);
  for (const auto& cell : view->visibleCells())
    EXPECT_EQ(std::static_pointer_cast<Cell>(cell)->madeAt.size, (ui::Size{190, 300}));
  view->reloadData();
  view->reloadData();
  EXPECT_EQ(view->visibleCells().size(), 4u);
  // Reloading hands the existing cells back out instead of constructing new ones.
  EXPECT_EQ(Cell::made, 4);
  grid->items = 1;
  view->reloadData();
  EXPECT_EQ(view->visibleCells().size(), 1u);
  grid->items = 4;
  view->reloadData();
  // Shrinking to one item and growing back still makes nothing new, so cells leaving use are kept
  // for reuse.
  EXPECT_EQ(Cell::made, 4);
}

TEST_F(CollectionViewTest, ScrollingOutOfViewFreesCellsForReuse) {
  // Content height is 5 * 300 + 4 * 15 = 1560. The frame is 600 tall, so the maximum offset is
  // 960.
  grid->items = 10;  // five rows of 300 + 15
  view->reloadData();
  EXPECT_EQ(Cell::made, 4);
  window->sendScroll(700, {200, 400});
  EXPECT_EQ(view->contentOffset().y, 700);
  // The visible span 700..1300 meets rows 630..930, 945..1245 and 1260..1560.
  EXPECT_EQ(view->visibleCells().size(), 6u);  // rows 3 to 5
  EXPECT_EQ(Cell::made, 6);  // rows 1 and 2 left the view and their cells came back
  // A scroll far past the end clamps to the maximum offset.
  window->sendScroll(10000, {200, 400});
  EXPECT_EQ(view->contentOffset().y, view->maximumOffsetY());
}

TEST_F(CollectionViewTest, TapSelectsAndDragScrollsWithoutSelecting) {
  grid->items = 10;
  view->reloadData();
  // Window point (300,150) is grid point (290,50), which falls in the second column of the first
  // row: item 1.
  window->tap({300, 150});  // the second cell
  EXPECT_EQ(grid->selected, std::vector<int>{1});

  window->sendTouch(TouchPhase::began, {100, 500});
  window->sendTouch(TouchPhase::moved, {100, 480});
  window->sendTouch(TouchPhase::moved, {100, 300});
  // The finger moved 200 points up in total, so the content scrolls by more than 150.
  EXPECT_GT(view->contentOffset().y, 150);
  window->sendTouch(TouchPhase::ended, {100, 300});
  EXPECT_EQ(grid->selected, std::vector<int>{1});

  // Dragged past the top, it springs back.
  view->setContentOffset({0, 0});
  window->sendTouch(TouchPhase::began, {100, 200});
  window->sendTouch(TouchPhase::moved, {100, 400});
  // Pulling down from offset 0 overscrolls into negative offsets, because bounce is on.
  EXPECT_LT(view->contentOffset().y, 0);
  window->sendTouch(TouchPhase::ended, {100, 400});
  // On release the model offset snaps to 0 at once, while the presentation bounds keep animating
  // back within 0.3 s.
  EXPECT_EQ(view->contentOffset().y, 0);
  EXPECT_LT(view->presentationBounds().minY(), 0);
  advance(0.3);
  EXPECT_EQ(view->presentationBounds().minY(), 0);
}

}  // namespace
