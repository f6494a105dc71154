#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/ViewController.h"

namespace screens {

// The settings screen: contact by mail, the rating prompt, and the terms and
// privacy pages. Laid out by the metrics of the screen below it.
class SettingsVC : public ui::ViewController, public ui::MailComposeViewControllerDelegate {
 public:
  SettingsVC() = default;

  void viewDidLoad() override;

  void setupUI();
  void btnCrossClicked();
  void contactButtonClicked();
  void mailComposeController(const std::shared_ptr<ui::MailComposeViewController>& controller,
                             ui::MailComposeResult result,
                             const std::optional<foundation::Error>& error) override;
  void rateButtonClicked();
  void privacyButtonClicked();
  void termsOfServiceButtonClicked();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Button>& btnCross() const { return btnCross_; }

 private:
  std::shared_ptr<ui::Label> titleLabel_ = std::make_shared<ui::Label>();
  std::shared_ptr<ui::Button> btnCross_ = std::make_shared<ui::Button>();
};

// Opens a web address outside the app when it forms a URL the system can open.
void openLink(const std::string& address);

}  // namespace screens
