#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

namespace ui {

enum class MailComposeResult { cancelled, saved, sent, failed };

class MailComposeViewController;

// Told once when the user ends the composer; the delegate takes it down.
class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeController(const std::shared_ptr<MailComposeViewController>& controller,
                                     MailComposeResult result,
                                     const std::optional<foundation::Error>& error) = 0;
};

// The mail composer. On the desktop it shows the recipients and the body and
// hands the mail to the system's mail program as a mailto: address on "Send".
class MailComposeViewController : public ViewController {
 public:
  // Whether the desktop's opener can take a mailto: address.
  static bool canSendMail();

  void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  const std::vector<std::string>& toRecipients() const { return recipients_; }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  const std::string& subject() const { return subject_; }
  void setMessageBody(std::string body, bool isHTML);
  const std::string& messageBody() const { return body_; }
  bool isBodyHTML() const { return bodyIsHTML_; }

  // "mailto:" with the recipients, then the subject and the body as
  // percent-encoded query values; none when that is not a valid URL.
  std::optional<foundation::URL> mailtoURL() const;

  void viewDidLoad() override;

  // Hands the mail to the opener, then tells the delegate: sent, or failed
  // when the address cannot be made or handed on. After Send or Cancel the
  // composer takes no more taps.
  void sendButtonClicked();
  void cancelButtonClicked();

 private:
  void tellDelegate(MailComposeResult result, std::optional<foundation::Error> error);

  std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
  std::vector<std::string> recipients_;
  std::string subject_;
  std::string body_;
  bool bodyIsHTML_ = false;
  bool ended_ = false;
};

}  // namespace ui
