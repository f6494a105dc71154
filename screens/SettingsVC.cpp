/*
 * Builds the settings screen from the screen metrics left by the previous screen: a centred title,
 * a back button and four shadowed row buttons stacked through the shared layoutFrame. Each row
 * maps to one handler: mail composition when the device can send mail, the system review prompt,
 * or an external link whose address comes from the settings store.
 */
#include "screens/SettingsVC.h"

#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/StoreReviewController.h"
#include "screens/ScreenMetrics.h"
#include "screens/ViewExtensions.h"

namespace screens {

namespace {

// One settings row: its image name, its visible title and the member handler its button triggers.
struct Row {
  const char* icon;
  const char* title;
  void (SettingsVC::*action)();
};

}  // namespace

void SettingsVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::white());
  setupUI();
}

void SettingsVC::setupUI() {
  // Laid out with the metrics the screen below left: this screen sets none.
  const double W = screenWidth;
  const double H = screenHeight;
  auto self = std::static_pointer_cast<SettingsVC>(shared_from_this());
  ui::View& root = *view();

  titleLabel_->setTextColor(ui::Color::black());
  titleLabel_->setText("Settings");
  titleLabel_->setNumberOfLines(2);
  titleLabel_->setTextAlignment(ui::TextAlignment::center);
  // Font sizes on this screen are fixed points, not multiplied by fontScale as on the other
  // screens.
  titleLabel_->setFont(ui::Font::named("Avenir-Black", 24).value_or(titleLabel_->font()));
  titleLabel_->setFrame({0.25 * W, 0.06 * H, 0.5 * W, 0.0655 * H});
  root.addSubview(titleLabel_);

  btnCross_->setFrame({0.02 * W, 0.065 * H, 0.125 * W, 0.125 * W});
  btnCross_->setBackgroundImage(ui::Image::named("btn_back"), ui::ControlState::normal);
  root.addSubview(btnCross_);
  btnCross_->addTarget(self, &SettingsVC::btnCrossClicked, ui::ControlEvent::touchUpInside);
  // Set after the frame, so the cross keeps its x and takes the title's vertical centre.
  btnCross_->setCenter({btnCross_->center().x, titleLabel_->center().y});

  // Seeds the stacking: each row starts 0.025·H below the previous frame's bottom, so with H = 800
  // the rows land at y = 116, 192, 268 and 344.
  layoutFrame = {0.04 * W, 0.05 * H, 0.92 * W, 0.07 * H};

  const std::vector<Row> rows = {
      {"btn_contactUs", "Contact Us", &SettingsVC::contactButtonClicked},
      {"btn_rateUs", "Rate Us", &SettingsVC::rateButtonClicked},
      {"btn_termsofUse", "Terms of Use", &SettingsVC::termsOfServiceButtonClicked},
      {"btn_privacyPolicy", "Privacy Policy", &SettingsVC::privacyButtonClicked},
  };
  for (const Row& row : rows) {
    auto button = std::make_shared<ui::Button>();
    button->setTitleFont(ui::Font::named("Avenir-Light", 18).value_or(button->titleFont()));
    button->setImage(ui::Image::named(row.icon), ui::ControlState::normal);
    button->setTitle(row.title, ui::ControlState::normal);
    button->setTitleColor(ui::Color::black(), ui::ControlState::normal);
    button->setBackgroundColor(ui::Color::white());
    ui::Layer& layer = button->layer();
    layer.setShadowColor(ui::Color{0.7, 0.7, 0.7, 1.0});
    layer.setShadowOpacity(0.35);
    layer.setShadowOffset({0, 0});
    layer.setShadowRadius(15);
    layer.setCornerRadius(20);
    button->setImageEdgeInsets({0, 15, 0, 0});
    button->setTitleEdgeInsets({0, 25, 0, 0});
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::left);
    button->setFrame({0.04 * W, layoutFrame.maxY() + 0.025 * H, 0.92 * W, 0.07 * H});
    // The row's pointer-to-member is bound to the shared self, so the button calls that handler on
    // this screen.
    button->addTarget(self, row.action, ui::ControlEvent::touchUpInside);
    root.addSubview(button);
    // When the loop ends, the last row's frame is left in the shared global.
    layoutFrame = button->frame();
  }

  // Called after every row has been added, so all of them are among root's subviews at that point.
  disableButtonHighlighting(root);
}

void SettingsVC::btnCrossClicked() {
  dismiss(true);
}

void SettingsVC::contactButtonClicked() {
  // Without mail set up on the device, the tap does nothing.
  if (!ui::MailComposeViewController::canSendMail())
    return;
  auto composer = std::make_shared<ui::MailComposeViewController>();
  composer->setMailComposeDelegate(std::static_pointer_cast<SettingsVC>(shared_from_this()));
  // The recipient is the settings value under supportEmail; the body below is flagged as HTML.
  composer->setToRecipients({foundation::Settings::current().text("supportEmail")});
  composer->setMessageBody("I need help", true);
  present(composer, true);
}

void SettingsVC::mailComposeController(
    const std::shared_ptr<ui::MailComposeViewController>& controller,
    ui::MailComposeResult /*result*/, const std::optional<foundation::Error>& /*error*/) {
  // However the mail ended, the composer goes and the screen stays; with no
  // composer shown, dismissing would take this screen down instead.
  if (presentedViewController() == controller)
    dismiss(true);
}

void SettingsVC::rateButtonClicked() {
  ui::StoreReviewController::requestReview();
}

void SettingsVC::privacyButtonClicked() {
  openLink(foundation::Settings::current().text("privacyURL"));
}

void SettingsVC::termsOfServiceButtonClicked() {
  openLink(foundation::Settings::current().text("termsURL"));
}

void openLink(const std::string& address) {
  // Returns without acting when the text does not form a URL or no installed handler can open it.
  std::optional<foundation::URL> url = foundation::URL::fromString(address);
  if (!url)
    return;
  ui::Application& application = ui::Application::shared();
  if (!application.canOpenURL(*url))
    return;
  application.open(*url);
}

}  // namespace screens
