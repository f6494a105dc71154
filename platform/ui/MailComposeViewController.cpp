/*
 * Builds a static compose screen from the recipients, subject and body set before the view loads.
 * On Send it turns them into a mailto: URL that the application opens. Cancel and Send both check
 * and set ended_, so the delegate is told at most once. A Send whose URL cannot be made reports
 * failed at once; otherwise the result comes from the open callback. The controller must be held
 * by a shared_ptr, as viewDidLoad and tellDelegate call shared_from_this.
 */
#include "platform/ui/MailComposeViewController.h"

#include <algorithm>
#include <string_view>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

constexpr double kPadding = 16;
constexpr double kBarHeight = 56;
constexpr double kRowHeight = 44;
constexpr Color kCaptionColor{0.56, 0.56, 0.58, 1};
constexpr Color kSeparatorColor{0.78, 0.78, 0.8, 1};

// An address as it stands in a mailto: path: percent-encoded, with "@" kept.
std::string encodedAddress(std::string_view address) {
  std::string encoded;
  std::size_t start = 0;
  // Each '@' closes a piece that is encoded on its own and followed by a literal '@'. The text
  // after the last '@', or the whole address when there is none, is encoded at the end. For
  // example, "a@b" gives encode("a") + "@" + encode("b").
  for (std::size_t at = address.find('@'); at != std::string_view::npos;
       at = address.find('@', start)) {
    encoded += foundation::URL::percentEncodedQueryValue(address.substr(start, at - start)) + "@";
    start = at + 1;
  }
  return encoded + foundation::URL::percentEncodedQueryValue(address.substr(start));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  // The separator goes in front of a part only once the text is non-empty, so none leads the
  // result. An empty list gives an empty string.
  for (const std::string& part : parts)
    text += (text.empty() ? "" : std::string(separator)) + part;
  return text;
}

std::shared_ptr<View> separator(double y, double width) {
  auto line = std::make_shared<View>(Rect{0, y, width, 0.5});
  line->setBackgroundColor(kSeparatorColor);
  return line;
}

// A row of the header: a grey caption and the field's text beside it.
std::shared_ptr<View> headerRow(double y, double width, const std::string& caption,
                                const std::string& text) {
  auto row = std::make_shared<View>(Rect{0, y, width, kRowHeight});
  auto captionLabel = std::make_shared<Label>(Rect{kPadding, 0, 72, kRowHeight});
  captionLabel->setText(caption);
  captionLabel->setTextColor(kCaptionColor);
  captionLabel->setFont(Font::systemFont(15));
  row->addSubview(captionLabel);
  auto textLabel =
      std::make_shared<Label>(Rect{kPadding + 72, 0, width - 2 * kPadding - 72, kRowHeight});
  textLabel->setText(text);
  textLabel->setFont(Font::systemFont(15));
  row->addSubview(textLabel);
  return row;
}

std::shared_ptr<Button> barButton(Rect frame, const std::string& title, Font font) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, ControlState::normal);
  button->setTitleColor(Color::systemBlue(), ControlState::normal);
  button->setTitleFont(font);
  return button;
}

}  // namespace

bool MailComposeViewController::canSendMail() {
  const std::optional<foundation::URL> probe = foundation::URL::fromString("mailto:");
  // If "mailto:" cannot be made into a URL, no mail can be sent.
  return probe && Application::shared().canOpenURL(*probe);
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  body_ = std::move(body);
  bodyIsHTML_ = isHTML;
}

std::optional<foundation::URL> MailComposeViewController::mailtoURL() const {
  std::vector<std::string> addresses;
  for (const std::string& recipient : recipients_)
    addresses.push_back(encodedAddress(recipient));
  std::vector<std::string> fields;
  if (!subject_.empty())
    fields.push_back("subject=" + foundation::URL::percentEncodedQueryValue(subject_));
  if (!body_.empty())
    fields.push_back("body=" + foundation::URL::percentEncodedQueryValue(body_));
  std::string text = "mailto:" + joined(addresses, ",");
  if (!fields.empty()) {
    text += '?';
    text += joined(fields, "&");
  }
  return foundation::URL::fromString(text);
}

void MailComposeViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View& root = *view();
  root.setBackgroundColor(Color::white());
  const double width = root.bounds().width();
  // A strong pointer for the buttons' targets; shared_from_this needs the controller to be held by
  // a shared_ptr.
  auto self = std::static_pointer_cast<MailComposeViewController>(shared_from_this());

  // Centred between the bar buttons: Cancel spans 8 to 88 and Send ends 8 points from the right,
  // so the title keeps 96 points clear on each side.
  auto title = std::make_shared<Label>(Rect{96, 0, width - 192, kBarHeight});
  title->setText(subject_.empty() ? "New Message" : subject_);
  title->setTextAlignment(TextAlignment::center);
  title->setFont(Font::systemFont(17, Font::Weight::semibold));
  root.addSubview(title);

  auto cancel = barButton({8, 0, 80, kBarHeight}, "Cancel", Font::systemFont(17));
  cancel->setContentHorizontalAlignment(ContentHorizontalAlignment::left);
  cancel->addTarget(self, &MailComposeViewController::cancelButtonClicked,
                    ControlEvent::touchUpInside);
  root.addSubview(cancel);

  auto send = barButton({width - 88, 0, 80, kBarHeight}, "Send",
                        Font::systemFont(17, Font::Weight::semibold));
  send->setContentHorizontalAlignment(ContentHorizontalAlignment::right);
  send->addTarget(self, &MailComposeViewController::sendButtonClicked, ControlEvent::touchUpInside);
  root.addSubview(send);

  root.addSubview(separator(kBarHeight, width));
  root.addSubview(headerRow(kBarHeight, width, "To:", joined(recipients_, ", ")));
  root.addSubview(separator(kBarHeight + kRowHeight, width));
  root.addSubview(headerRow(kBarHeight + kRowHeight, width, "Subject:", subject_));
  root.addSubview(separator(kBarHeight + 2 * kRowHeight, width));

  // The body's text starts right under the header, as in an editor.
  const double bodyTop = kBarHeight + 2 * kRowHeight + kPadding;
  const double bodyWidth = width - 2 * kPadding;
  auto body = std::make_shared<Label>();
  body->setText(body_);
  body->setFont(Font::systemFont(17));
  body->setNumberOfLines(0);
  body->setLineBreakMode(LineBreakMode::byWordWrapping);
  // Measured from displayedText so the label's font is included and the frame fits the text as
  // drawn. The height is capped by the room left above the bottom padding: 844 - 160 - 16 = 668 on
  // an 844-high root.
  const double textHeight =
      TextMeasurer::current().measure(body->displayedText(), bodyWidth, 0).height;
  body->setFrame({kPadding, bodyTop, bodyWidth,
                  std::min(textHeight, root.bounds().height() - bodyTop - kPadding)});
  root.addSubview(body);
}

void MailComposeViewController::sendButtonClicked() {
  if (ended_)
    return;
  // Set before the URL is built, so even a failed Send ends the composer.
  ended_ = true;
  const std::optional<foundation::URL> url = mailtoURL();
  if (!url) {
    tellDelegate(
        MailComposeResult::failed,
        foundation::Error{"MFMailComposeErrorDomain", 1, "The mail address is not valid.", {}});
    return;
  }
  // The callback holds only a weak pointer; if the controller is gone when the opener answers, the
  // delegate is not told.
  auto weakSelf = std::weak_ptr<ViewController>(weak_from_this());
  Application::shared().open(*url, [weakSelf](bool success) {
    auto self = std::static_pointer_cast<MailComposeViewController>(weakSelf.lock());
    if (!self)
      return;
    if (success)
      self->tellDelegate(MailComposeResult::sent, std::nullopt);
    else
      self->tellDelegate(
          MailComposeResult::failed,
          foundation::Error{
              "MFMailComposeErrorDomain", 1, "The mail program could not take the mail.", {}});
  });
}

void MailComposeViewController::cancelButtonClicked() {
  if (ended_)
    return;
  ended_ = true;
  tellDelegate(MailComposeResult::cancelled, std::nullopt);
}

void MailComposeViewController::tellDelegate(MailComposeResult result,
                                             std::optional<foundation::Error> error) {
  // A delegate that is gone misses the result.
  if (auto delegate = delegate_.lock())
    delegate->mailComposeController(
        std::static_pointer_cast<MailComposeViewController>(shared_from_this()), result, error);
}

}  // namespace ui
