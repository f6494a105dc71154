/*
 * Sets the transition, slide directions and full-screen style on the incoming controller first,
 * then presents it animated.
 */
#include "screens/Presentation.h"

namespace screens {

void presentScreen(ui::ViewController& from, std::shared_ptr<ui::ViewController> to) {
  to->setModalAnimationType(ui::TransitionAnimation::selectBy(ui::Slide::left, ui::Slide::right));
  to->setTransitionEnabled(true);
  to->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
  from.present(std::move(to), true);
}

}  // namespace screens
