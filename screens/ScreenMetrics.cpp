/*
 * Holds the layout globals shared by every screen; setScreenMetrics overwrites them from a root
 * view's frame.
 */
#include "screens/ScreenMetrics.h"

namespace screens {

double screenWidth = 0;
double screenHeight = 0;
double fontScale = 0;
ui::Rect layoutFrame;

void setScreenMetrics(const ui::View& view) {
  screenHeight = view.frame().height();
  screenWidth = view.frame().width();
  fontScale = screenHeight * 0.00115;
}

}  // namespace screens
