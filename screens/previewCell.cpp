#include "screens/previewCell.h"

#include "platform/ui/Image.h"

namespace screens {

previewCell::previewCell(ui::Rect frame) : ui::CollectionViewCell(frame) {
  setupUI();
}

void previewCell::setupUI() {
  const double w = contentView()->frame().width();
  const double h = contentView()->frame().height();

  previewPhoto->setContentMode(ui::ContentMode::scaleAspectFill);
  contentView()->addSubview(previewPhoto);

  btnDelete->setBackgroundColor(ui::Color::clear());
  btnDelete->setFrame({0.75 * w, 0.05 * h, 0.2 * w, 0.2 * w});
  btnDelete->setBackgroundImage(ui::Image::named("btn_delete"), ui::ControlState::normal);
  contentView()->addSubview(btnDelete);
}

}  // namespace screens
