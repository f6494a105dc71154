/*
 * Drives the home screen: a grid of stored reposts backed by store::videos(), an empty-state view,
 * a slide-up popup for pasting a platform link, and a loading overlay. A link comes from the
 * pasteboard (plus button or return to the foreground) or from the text field's Next button. It
 * must pass passesLinkTest and isRegistered before repostVideo asks MediaManager to fetch it. The
 * fetch reply moves to the main queue into repostResultBlock, which saves the video, lists it and
 * opens its preview, while progress and failure arrive as notifications. isSearched gates failure
 * alerts, deleteIsActive shows the delete buttons, and layoutFrame carries each placed frame to
 * the view laid out below it.
 */
#include "screens/HomeVC.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AnimationView.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "retrieval/MediaManager.h"
#include "retrieval/documentsFileURL.h"
#include "screens/Presentation.h"
#include "screens/PreviewVC.h"
#include "screens/ScreenMetrics.h"
#include "screens/SettingsVC.h"
#include "screens/SharedHandles.h"
#include "screens/previewCell.h"
#include "store/DatabaseHandler.h"
#include "store/Videos.h"

namespace screens {

namespace {

// Written to user defaults together with the link once a repost has been saved.
constexpr const char* kReposted = "Reposted";
constexpr const char* kAlreadyRepostedMessage =
    "You already reposted this video! You cannot repost the same video more than once, please "
    "try again with another video!";
constexpr const char* kDownloadFailedMessage =
    "Sorry! We couldn't download this video. Could you try with anohter one?";

std::string localized(const std::string& key) {
  return foundation::Bundle::main().localizedString(key);
}

// A named face, or the view's default font when the face is not known.
void setFont(ui::Label& label, const std::string& face, double size) {
  if (auto font = ui::Font::named(face, size))
    label.setFont(*font);
}

void setTitleFont(ui::Button& button, const std::string& face, double size) {
  if (auto font = ui::Font::named(face, size))
    button.setTitleFont(*font);
}

}  // namespace

// Each view the screen keeps exists from construction, so the setup methods and handlers can use
// it without null checks.
HomeVC::HomeVC()
    : trashBtn(std::make_shared<ui::Button>()),
      plusButton(std::make_shared<ui::Button>()),
      popUpView(std::make_shared<ui::View>()),
      loadingProgressLabel(std::make_shared<ui::Label>()),
      videoLinkTextfield(std::make_shared<ui::TextField>()),
      blurEffectView(
          std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffectStyle::dark})),
      collectionView(std::make_shared<ui::CollectionView>(
          ui::Rect{}, std::make_shared<ui::CollectionViewFlowLayout>())),
      view_loading(std::make_shared<ui::View>()),
      noRepostView(std::make_shared<ui::View>()) {}

// shared_from_this yields the base pointer, and the cast gives the HomeVC handle that targets,
// observers and blocks capture. It is valid only once the screen is owned by a shared_ptr.
std::shared_ptr<HomeVC> HomeVC::self() {
  return std::static_pointer_cast<HomeVC>(shared_from_this());
}

void HomeVC::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // setupUI and every layout method read screenWidth, screenHeight and fontScale, so the metrics
  // are taken from the view first.
  setScreenMetrics(*view());
  setupUI();
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Coming back to the foreground reads the pasteboard again (see appMovedToForeground).
  center.addObserver(self(), ui::Application::didEnterBackgroundNotification,
                     &HomeVC::appMovedToBackground);
  center.addObserver(self(), ui::Application::willEnterForegroundNotification,
                     &HomeVC::appMovedToForeground);
}

void HomeVC::viewDidAppear(bool /*animated*/) {
  // Reloads each time the screen shows, so deletions or reposts made while another screen covered
  // it, and rows counted against a longer list, catch up.
  collectionView->reloadData();
}

void HomeVC::setupUI() {
  // Every frame is a fraction of the screen size. For example, on a 400-wide screen the picture
  // starts at x 40 and is 320 wide.
  const double W = screenWidth;
  const double H = screenHeight;
  const double fs = fontScale;
  const auto& root = view();

  root->setBackgroundColor(ui::Color::white());

  noRepostView->setFrame(root->bounds());
  root->addSubview(noRepostView);

  auto picture = std::make_shared<ui::ImageView>(ui::Image::named("img_main"));
  picture->setFrame({0.1 * W, 0.2 * H, 0.8 * W, 0.28 * H});
  // layoutFrame holds the last placed frame, so the next label can hang below it through maxY.
  layoutFrame = picture->frame();
  noRepostView->addSubview(picture);

  // The empty-state view shows only while no repost is stored.
  noRepostView->setHidden(!store::videos().empty());

  const ui::Color guideColour{0.212, 0.224, 0.247};
  auto emptyLabel = std::make_shared<ui::Label>();
  emptyLabel->setTextColor(guideColour);
  emptyLabel->setText(localized("There is no Repost yet!"));
  emptyLabel->setTextAlignment(ui::TextAlignment::left);
  emptyLabel->setNumberOfLines(1);
  setFont(*emptyLabel, "Avenir-Medium", 18 * fs);
  // Worked example with H 800: the picture ends at 0.2·800 + 0.28·800 = 384, so this label starts
  // at 384 + 48 = 432.
  emptyLabel->setFrame({0.1 * W, layoutFrame.maxY() + 0.06 * H, 0.8 * W, 0.05 * H});
  layoutFrame = emptyLabel->frame();
  noRepostView->addSubview(emptyLabel);

  auto guideLabel = std::make_shared<ui::Label>();
  guideLabel->setTextColor(guideColour);
  guideLabel->setText(localized("I. Copy link to repost\nII. Push + button\nIII. Paste Link"));
  guideLabel->setTextAlignment(ui::TextAlignment::left);
  guideLabel->setNumberOfLines(3);
  setFont(*guideLabel, "Avenir-Light", 18 * fs);
  // The gap is negative: the guide starts 0.02·H above the empty label's bottom, overlapping its
  // frame slightly.
  guideLabel->setFrame({0.1 * W, layoutFrame.maxY() - 0.02 * H, 0.8 * W, 0.1 * H});
  layoutFrame = guideLabel->frame();
  noRepostView->addSubview(guideLabel);

  // The grid is added after the empty-state view, so it lies on top. Its clear background lets the
  // empty state show through when there are no rows.
  setupCollectionView();

  plusButton->setBackgroundImage(ui::Image::named("btn_plus"), ui::ControlState::normal);
  plusButton->setFrame({0.75 * W, 0.85 * H, 0.175 * W, 0.08 * H});
  plusButton->addTarget(self(), &HomeVC::plusButtonClicked, ui::ControlEvent::touchUpInside);
  root->addSubview(plusButton);

  auto settingsButton = std::make_shared<ui::Button>();
  settingsButton->setBackgroundColor(ui::Color::clear());
  settingsButton->setFrame({0.025 * W, 0.075 * H, 0.125 * W, 0.125 * W});
  settingsButton->setBackgroundImage(ui::Image::named("btn_settings"), ui::ControlState::normal);
  root->addSubview(settingsButton);
  settingsButton->addTarget(self(), &HomeVC::settingsBtnClicked, ui::ControlEvent::touchUpInside);

  // The trash button stands in the top bar, level with the settings button,
  // so that delete mode can be reached.
  trashBtn->setBackgroundColor(ui::Color::clear());
  trashBtn->setFrame({0.85 * W, 0.075 * H, 0.125 * W, 0.125 * W});
  trashBtn->setBackgroundImage(ui::Image::named("btn_trash"), ui::ControlState::normal);
  trashBtn->setCenter({trashBtn->center().x, settingsButton->center().y});
  trashBtn->addTarget(self(), &HomeVC::trashBtnClicked, ui::ControlEvent::touchUpInside);
  root->addSubview(trashBtn);

  auto titleLabel = std::make_shared<ui::Label>();
  titleLabel->setTextColor({0.23, 0.23, 0.23});
  titleLabel->setText(localized("Videos"));
  titleLabel->setTextAlignment(ui::TextAlignment::center);
  setFont(*titleLabel, "Avenir-Black", 24 * fs);
  titleLabel->setFrame({0.2 * W, 0, 0.6 * W, 0.05 * H});
  // Same centring as the trash button: a nominal frame first, then its y moved to the settings
  // button's centre row.
  titleLabel->setCenter({titleLabel->center().x, settingsButton->center().y});
  root->addSubview(titleLabel);

  // Added after the grid and buttons, the blur, popup and loading views stack above them.
  setupPopupView();
  setupLoadingView();

  auto& center = foundation::NotificationCenter::defaultCenter();
  // Download progress and failure come as notifications from retrieval. Both handlers move their
  // work to the main queue before touching views.
  center.addObserver(self(), retrieval::progressNotification, &HomeVC::setLoadingProgress);
  center.addObserver(self(), retrieval::failedNotification, &HomeVC::loadingFailed);

  // Keeps the overlay above everything added so far, so it covers the grid and the popup while a
  // download runs.
  root->bringSubviewToFront(view_loading);

  // The keyboard observers shift the whole view up so the popup's text field in the lower half
  // stays in sight.
  center.addObserver(self(), ui::Keyboard::willShowNotification, &HomeVC::keyboardWillShow);
  center.addObserver(self(), ui::Keyboard::willHideNotification, &HomeVC::keyboardWillHide);
}

void HomeVC::setupCollectionView() {
  const double W = screenWidth;
  const double H = screenHeight;

  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::vertical);
  // Two columns of 0.435·W. With W 400 that is 174 + 174 = 348 of the 360-wide grid, leaving 12
  // between them.
  layout->setItemSize({0.435 * W, 0.28 * H});
  layout->setMinimumLineSpacing(15);

  collectionView = std::make_shared<ui::CollectionView>(
      ui::Rect{0.05 * W, 0.15 * H, 0.9 * W, 0.8 * H}, std::move(layout));
  collectionView->setBackgroundColor(ui::Color::clear());
  collectionView->setAlwaysBounceVertical(true);
  collectionView->setShowsVerticalScrollIndicator(false);
  // The bottom inset lets the last row scroll 50 points past the grid's lower edge.
  collectionView->setContentInset({0, 0, 50, 0});
  // The "cell" identifier must match the one cellForItemAt dequeues.
  collectionView->registerClass<previewCell>("cell");
  collectionView->setDelegate(self());
  collectionView->setDataSource(self());
  view()->addSubview(collectionView);
}

void HomeVC::setupPopupView() {
  const double W = screenWidth;
  const double H = screenHeight;
  const double fs = fontScale;

  // Transparent but not hidden: the slide-in animation fades it to alpha 1, and the hidden flag is
  // toggled around each showing.
  blurEffectView->setAlpha(0);
  blurEffectView->setHidden(false);
  blurEffectView->setFrame({0, 0, W, H});
  view()->addSubview(blurEffectView);

  popUpView->setBackgroundColor(ui::Color::white());
  // Parked just below the screen at y = H. popupSlideInAnimation raises it to 0.5·H, e.g. from 800
  // to 400 on an 800-tall screen.
  popUpView->setFrame({0, H, W, 0.5 * H});
  popUpView->layer().setCornerRadius(20);
  view()->addSubview(popUpView);
  // Stays hidden until the first slide-in unhides it.
  popUpView->setHidden(true);

  auto closeButton = std::make_shared<ui::Button>();
  closeButton->setBackgroundColor(ui::Color::clear());
  closeButton->setFrame({0.85 * W, 0.025 * H, 0.125 * W, 0.125 * W});
  closeButton->setBackgroundImage(ui::Image::named("btn_cross"), ui::ControlState::normal);
  popUpView->addSubview(closeButton);
  closeButton->addTarget(self(), &HomeVC::popupCrossBtnClicked, ui::ControlEvent::touchUpInside);

  auto popupTitle = std::make_shared<ui::Label>();
  popupTitle->setTextColor({0.21, 0.22, 0.25});
  popupTitle->setText(localized("Paste video link"));
  popupTitle->setTextAlignment(ui::TextAlignment::center);
  setFont(*popupTitle, "Avenir-Medium", 28 * fs);
  popupTitle->setFrame({0.1 * W, 0.075 * H, 0.8 * W, 0.05 * H});
  layoutFrame = popupTitle->frame();
  popUpView->addSubview(popupTitle);

  auto popupHint = std::make_shared<ui::Label>();
  popupHint->setTextColor({0.35, 0.36, 0.39});
  popupHint->setText(
      localized("To repost the video, you need to copy link from the platform and paste it here."));
  popupHint->setTextAlignment(ui::TextAlignment::center);
  popupHint->setNumberOfLines(2);
  setFont(*popupHint, "Avenir-Roman", 18 * fs);
  popupHint->setFrame({0.05 * W, layoutFrame.maxY() - 0.005 * H, 0.9 * W, 0.1 * H});
  layoutFrame = popupHint->frame();
  popUpView->addSubview(popupHint);

  videoLinkTextfield->setFrame({0.05 * W, layoutFrame.maxY() + 0.005 * H, 0.8 * W, 0.055 * H});
  // A 15-point blank left view pads the text away from the rounded border.
  videoLinkTextfield->setLeftView(
      std::make_shared<ui::View>(ui::Rect{0, 0, 15, videoLinkTextfield->frame().height()}));
  videoLinkTextfield->setLeftViewMode(ui::ViewMode::always);
  videoLinkTextfield->setPlaceholder("Paste Your Link");
  // Centred on the hint's x of 0.5·W, so the 0.8·W field spans 0.1·W to 0.9·W rather than starting
  // at the 0.05·W it was framed at.
  videoLinkTextfield->setCenter({popupHint->center().x, videoLinkTextfield->center().y});
  videoLinkTextfield->layer().setCornerRadius(20);
  videoLinkTextfield->layer().setBorderWidth(1);
  videoLinkTextfield->layer().setBorderColor({0.7, 0.7, 0.7});
  layoutFrame = videoLinkTextfield->frame();
  popUpView->addSubview(videoLinkTextfield);

  auto nextButton = std::make_shared<ui::Button>();
  nextButton->setTitle(localized("Next"), ui::ControlState::normal);
  nextButton->setTitleColor(ui::Color::white(), ui::ControlState::normal);
  nextButton->setBackgroundImage(ui::Image::named("btn_share"), ui::ControlState::normal);
  nextButton->setFrame({0.05 * W, layoutFrame.maxY() + 0.025 * H, 0.8 * W, 0.055 * H});
  nextButton->setCenter({videoLinkTextfield->center().x, nextButton->center().y});
  nextButton->setContentVerticalAlignment(ui::ContentVerticalAlignment::center);
  nextButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::center);
  setTitleFont(*nextButton, "Avenir-Medium", 22 * fs);
  nextButton->addTarget(self(), &HomeVC::nextButtonClicked, ui::ControlEvent::touchUpInside);
  layoutFrame = nextButton->frame();
  popUpView->addSubview(nextButton);

  auto openButton = std::make_shared<ui::Button>();
  openButton->setFrame({0.1 * W, layoutFrame.maxY() + 0.025 * H, 0.8 * W, 0.055 * H});
  openButton->setBackgroundColor(ui::Color::white());
  openButton->addTarget(self(), &HomeVC::openButtonClicked, ui::ControlEvent::touchUpInside);
  popUpView->addSubview(openButton);
  openButton->setAttributedTitle(
      ui::AttributedString("Open Platform", {.font = ui::Font::named("Avenir-Book", 14),
                                             .foregroundColor = ui::Color::black(),
                                             .underline = ui::UnderlineStyle::thick}),
      ui::ControlState::normal);
}

void HomeVC::setupLoadingView() {
  const double W = screenWidth;
  const double H = screenHeight;

  view_loading->setFrame(view()->bounds());
  view()->addSubview(view_loading);

  auto animationView = std::make_shared<ui::AnimationView>("98993-three-dots-loading");
  animationView->setFrame({0.325 * W, 0.325 * H, 0.35 * W, 0.35 * H});
  animationView->setBackgroundColor(ui::Color::clear());
  animationView->setLoopMode(ui::LoopMode::loop);
  animationView->setAnimationSpeed(1);
  // Pauses when the app leaves the foreground and resumes on return.
  animationView->setBackgroundBehavior(ui::BackgroundBehavior::pauseAndRestore);
  view_loading->addSubview(animationView);
  // Started once here; it keeps looping under the hidden overlay, so the dots are already moving
  // whenever the overlay is shown.
  animationView->play();

  view_loading->setHidden(true);

  loadingProgressLabel->setText("Downloading...");
  loadingProgressLabel->setTextAlignment(ui::TextAlignment::center);
  loadingProgressLabel->setTextColor(ui::Color::white());
  if (auto font = ui::Font::named("Poppins-Medium", 17 * fontScale))
    loadingProgressLabel->setFont(*font);
  loadingProgressLabel->setFrame({0.25 * W, 0.52 * H, 0.5 * W, 0.1 * H});
  view_loading->addSubview(loadingProgressLabel);
}

// The grid.

namespace {

// The repost a grid row shows; none for a row the grid still counts after the
// list shrank under it (it reloads when the screen is back).
std::shared_ptr<store::Video> videoAtRow(int row) {
  const auto& videos = store::videos();
  // Checked against the live list. For example, row 3 of a list that now holds 3 videos gives
  // none.
  if (row < 0 || static_cast<std::size_t>(row) >= videos.size())
    return nullptr;
  return videos[static_cast<std::size_t>(row)];
}

}  // namespace

int HomeVC::numberOfItemsInSection(ui::CollectionView& /*collectionView*/, int /*section*/) {
  return static_cast<int>(store::videos().size());
}

std::shared_ptr<ui::CollectionViewCell> HomeVC::cellForItemAt(ui::CollectionView& collectionView,
                                                              ui::IndexPath indexPath) {
  auto cell =
      std::static_pointer_cast<previewCell>(collectionView.dequeueReusableCell("cell", indexPath));
  // Cells are reused, so every property that varies per row is reset here, including hiding a cell
  // that has no repost.
  cell->layer().setCornerRadius(8);
  cell->setClipsToBounds(true);
  cell->setBackgroundColor(ui::Color{0, 0, 1});
  const auto video = videoAtRow(indexPath.item);
  cell->setHidden(!video);
  cell->previewPhoto->setImage(video ? previewCell::coverImage(video) : nullptr);
  cell->previewPhoto->setFrame(cell->bounds());
  cell->btnDelete->addTarget(self(), &HomeVC::btnDeleteClicked, ui::ControlEvent::touchUpInside);
  // The tag carries the row to btnDeleteClicked. It stays right only until the list changes, which
  // is why every delete reloads the grid.
  cell->btnDelete->setTag(indexPath.item);
  // Delete buttons show only in delete mode, and only on rows that hold a video.
  cell->btnDelete->setHidden(!deleteIsActive || !video);
  return cell;
}

void HomeVC::didSelectItemAt(ui::CollectionView& /*collectionView*/, ui::IndexPath indexPath) {
  auto video = videoAtRow(indexPath.item);
  if (!video)
    return;
  auto preview = std::make_shared<PreviewVC>();
  preview->choosenVideo = std::move(video);
  presentScreen(*this, preview);
}

void HomeVC::trashBtnClicked() {
  // Toggles delete mode; the reload redraws the delete button of every visible cell.
  deleteIsActive = !deleteIsActive;
  collectionView->reloadData();
}

void HomeVC::btnDeleteClicked(const std::shared_ptr<ui::Button>& sender) {
  auto& videos = store::videos();
  // The tag is the row index set in cellForItemAt. An index past the end, from a stale cell, does
  // nothing, and a negative tag becomes a huge size_t that is refused the same way.
  const auto index = static_cast<std::size_t>(sender->tag());
  if (index >= videos.size())
    return;
  // The store row is removed first, then the in-memory entry at the same index, so the two lists
  // stay aligned.
  store::deleteVideo(*videos[index]);
  videos.erase(videos.begin() + static_cast<std::ptrdiff_t>(index));
  noRepostView->setHidden(!videos.empty());
  collectionView->reloadData();
}

void HomeVC::settingsBtnClicked() {
  presentScreen(*this, std::make_shared<SettingsVC>());
}

// Link intake.

bool HomeVC::passesLinkTest(const std::string& text) {
  // An empty domain rejects every link; otherwise find("") would match any text.
  const std::string domain = foundation::Settings::current().text("platformDomain");
  return !domain.empty() && text.find(domain) != std::string::npos;
}

bool HomeVC::isRegistered(const std::string& link) {
  // A link counts as reposted when user defaults hold any object under the link itself as the key.
  return foundation::UserDefaults::standard().object(link).has_value();
}

void HomeVC::setAcceptedColours() {
  videoLinkTextfield->setTextColor(ui::Color::black());
  videoLinkTextfield->setBackgroundColor(ui::Color::white());
}

// Leaving needs nothing: the pasteboard is read again on the way back.
void HomeVC::appMovedToBackground(const foundation::Notification& /*notification*/) {}

void HomeVC::appMovedToForeground(const foundation::Notification& /*notification*/) {
  showPopupWithPastedLink();
}

void HomeVC::pasteLinkFromPasteboard() {
  // Marks a search as under way, so a later failure can show its alert.
  isSearched = true;
  const auto text = ui::Pasteboard::general().string();
  // Non-text, off-domain or already-reposted pasteboard content leaves the field untouched;
  // plusButtonClicked still opens the popup for typing.
  if (!text || !passesLinkTest(*text) || isRegistered(*text))
    return;
  videoLinkTextfield->setText(*text);
  setAcceptedColours();
  // The half-second delay matches the popup's 0.5 s slide-in before repostVideo slides it out
  // again. The block keeps its own copy of the link.
  dispatch::Queue::main().asyncAfter(
      dispatch::seconds(0.5), [self = self(), link = *text] { self->delayedRepostBlock(link); });
}

void HomeVC::plusButtonClicked() {
  pasteLinkFromPasteboard();
  blurEffectView->setHidden(false);
  // The blur is unhidden before animating so that its fade to alpha 1 can be seen.
  ui::View::animate(0.5, [self = self()] { self->popupSlideInAnimation(); });
}

void HomeVC::showPopupWithPastedLink() {
  isSearched = true;
  const auto text = ui::Pasteboard::general().string();
  // Unlike the plus button, nothing shows here unless the pasteboard holds a new link on the
  // platform's domain.
  if (!text || !passesLinkTest(*text) || isRegistered(*text))
    return;
  videoLinkTextfield->setText(*text);
  setAcceptedColours();
  blurEffectView->setHidden(false);
  ui::View::animate(0.5, [self = self()] { self->popupSlideInAnimation(); });
  // Waits a full second, so the popup with the pasted link is seen before the repost takes over.
  dispatch::Queue::main().asyncAfter(
      dispatch::seconds(1.0), [self = self(), link = *text] { self->delayedRepostBlock(link); });
}

void HomeVC::popupSlideInAnimation() {
  // Body of the slide-in animation: the popup rises to cover the lower half, e.g. y 400 and height
  // 400 on an 800-tall screen.
  popUpView->setFrame({0, 0.5 * screenHeight, screenWidth, 0.5 * screenHeight});
  popUpView->setHidden(false);
  blurEffectView->setAlpha(1);
}

void HomeVC::delayedRepostBlock(const std::string& link) {
  // Dismissing the keyboard first lets keyboardWillHide put the view back at y 0.
  view()->endEditing(true);
  repostVideo(link);
}

void HomeVC::nextButtonClicked() {
  view()->endEditing(true);
  isSearched = true;
  const std::string text = videoLinkTextfield->text();
  // A typed link only has to pass the domain test here; repostVideo then turns an
  // already-registered link into an alert.
  if (passesLinkTest(text)) {
    setAcceptedColours();
    view()->endEditing(true);
    repostVideo(text);
  } else {
    // Rejected text is tinted red on a translucent red field until the next accepted link resets
    // both colours.
    videoLinkTextfield->setTextColor({1, 0, 0});
    videoLinkTextfield->setBackgroundColor(ui::Color{1, 0, 0}.withAlpha(0.3));
  }
  // The field is emptied in both cases, after its text was copied out.
  videoLinkTextfield->setText("");
}

void HomeVC::openButtonClicked() {
  // Nothing opens when there is no platform URL, nor when the system reports it cannot open it.
  const auto& url = platformHomeURL();
  if (!url)
    return;
  auto& application = ui::Application::shared();
  if (application.canOpenURL(*url))
    application.open(*url);
}

void HomeVC::keyboardWillShow(const foundation::Notification& notification) {
  const auto value = notification.userInfo.find(ui::Keyboard::frameEndUserInfoKey);
  if (value == notification.userInfo.end())
    return;
  const auto keyboardFrame = ui::Keyboard::rect(value->second);
  if (!keyboardFrame)
    return;
  ui::Rect frame = view()->frame();
  // Shifts only from the resting position, so repeated show notifications do not push the view
  // further up. With a 300-point keyboard the view moves to y −285.
  if (frame.origin.y == 0) {
    frame.origin.y = 0 - 0.95 * keyboardFrame->height();
    view()->setFrame(frame);
  }
}

void HomeVC::keyboardWillHide(const foundation::Notification& /*notification*/) {
  ui::Rect frame = view()->frame();
  if (frame.origin.y != 0) {
    frame.origin.y = 0;
    view()->setFrame(frame);
  }
}

void HomeVC::touchesBegan(const ui::Touch& /*touch*/) {
  // Any touch on the screen dismisses the keyboard, which also brings the view back down.
  view()->endEditing(true);
}

// A repost run and its outcome.

void HomeVC::repostVideo(const std::string& link) {
  // The popup slides off and the overlay goes up first. A registered link hides the overlay
  // straight away and shows the alert instead.
  ui::View::animate(1.0, [self = self()] { self->repostSlideOutAnimation(); });
  view_loading->setHidden(false);
  if (isRegistered(link)) {
    view_loading->setHidden(true);
    showAlert(kAlreadyRepostedMessage);
    return;
  }
  // The callback gets the fetched video, or null, which repostResultBlock drops.
  retrieval::MediaManager::shared()->fetchVideo(
      link, [self = self(), link](std::shared_ptr<store::Video> video) {
        self->fetchCompletionHandler(link, std::move(video));
      });
}

void HomeVC::repostSlideOutAnimation() {
  popUpView->setFrame({0, 2 * screenHeight, screenWidth, screenWidth});
}

void HomeVC::fetchCompletionHandler(const std::string& link, std::shared_ptr<store::Video> video) {
  // Moves to the main queue, because repostResultBlock touches views and the shared video list.
  dispatch::Queue::main().async(
      [self = self(), video = std::move(video), link] { self->repostResultBlock(video, link); });
}

void HomeVC::repostResultBlock(const std::shared_ptr<store::Video>& video,
                               const std::string& link) {
  if (!video)
    return;
  // A repost the store could not keep was not made: the link stays free for
  // another try and nothing lists it.
  if (!store::saveVideo(*video)) {
    // Nor does its copy stay in Documents, on a disk that may well be full.
    if (const auto copy = retrieval::documentsFileURL(video->videoName)) {
      // Removal errors are ignored; the failure alert follows in every case.
      std::error_code ignored;
      std::filesystem::remove(copy->filePath(), ignored);
    }
    failureAlertBlock();
    return;
  }
  view_loading->setHidden(true);
  foundation::UserDefaults::standard().set(kReposted, link);
  // The in-memory list gains the video only after it is saved, keeping the list, the store and the
  // grid count in step.
  store::videos().push_back(video);
  collectionView->reloadData();
  noRepostView->setHidden(!store::videos().empty());
  auto preview = std::make_shared<PreviewVC>();
  preview->choosenVideo = video;
  videoLinkTextfield->setText("");
  // A run that ends under another screen stays listed; its preview is not pushed over it.
  if (!presentedViewController())
    presentScreen(*this, preview);
  // Clears the blur left from the popup; the popup itself already slid out in repostVideo.
  blurEffectView->setAlpha(0);
  blurEffectView->setHidden(true);
}

void HomeVC::setLoadingProgress(const foundation::Notification& notification) {
  const auto value = notification.userInfo.find(retrieval::progressCompletedKey);
  // Only a text value under the progress key is shown; anything else is ignored.
  if (value == notification.userInfo.end() || !value->second.text())
    return;
  dispatch::Queue::main().async(
      [self = self(), text = *value->second.text()] { self->progressLabelBlock(text); });
}

void HomeVC::progressLabelBlock(const std::string& text) {
  foundation::Console::log(text);
  // The percent sign is added here, so the sender supplies the bare number: "42" shows as "42%".
  loadingProgressLabel->setText(text + "%");
}

void HomeVC::loadingFailed(const foundation::Notification& /*notification*/) {
  dispatch::Queue::main().async([self = self()] { self->failureAlertBlock(); });
}

void HomeVC::failureAlertBlock() {
  // No alert appears until a search has started on this screen, by pasting or by pressing Next.
  if (!isSearched)
    return;
  view_loading->setHidden(true);
  showAlert(kDownloadFailedMessage);
}

void HomeVC::showAlert(const std::string& message) {
  auto alert = std::make_shared<ui::AlertController>("Ops!", message, ui::AlertStyle::alert);
  // The alert is this screen's own: a weak reference keeps the two from holding each other.
  std::weak_ptr<HomeVC> weak = self();
  alert->addAction({"Okay", ui::AlertActionStyle::defaultStyle, [weak] {
                      if (auto strong = weak.lock())
                        strong->okayActionHandler();
                    }});
  // A run can end while another screen covers this one: the alert goes on top.
  ui::ViewController* top = this;
  while (auto presented = top->presentedViewController())
    top = presented.get();
  top->present(alert, true);
}

void HomeVC::okayActionHandler() {
  // Okay also closes the popup and its blur, even when they are already gone.
  popupCrossBtnClicked();
}

void HomeVC::popupCrossBtnClicked() {
  // The slide-out runs in the animation block; the blur is hidden only on completion, so its fade
  // to 0 is seen.
  ui::View::animate(
      0.5, [self = self()] { self->popupSlideOutAnimation(); },
      [self = self()](bool /*finished*/) { self->popupSlideOutCompletion(); });
}

void HomeVC::popupSlideOutAnimation() {
  // Moves the popup two screen heights down, far off screen. The next slide-in sets its frame
  // again.
  popUpView->setFrame({0, 2 * screenHeight, screenWidth, screenWidth});
  blurEffectView->setAlpha(0);
}

void HomeVC::popupSlideOutCompletion() {
  blurEffectView->setHidden(true);
}

}  // namespace screens
