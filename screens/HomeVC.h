#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/VisualEffectView.h"
#include "store/Video.h"

namespace screens {

// The home screen: the grid of reposts (or the empty-state guide), the plus
// button with the link pop-up, the settings and trash buttons, and the loading
// view of a repost run.
class HomeVC : public ui::ViewController,
               public ui::CollectionViewDataSource,
               public ui::CollectionViewDelegate {
 public:
  HomeVC();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  // A touch that reaches the screen's own view ends editing.
  void touchesBegan(const ui::Touch& touch) override;

  // Set-up steps, run once from `viewDidLoad`.
  void setupUI();
  void setupCollectionView();
  void setupPopupView();
  void setupLoadingView();

  // The grid.
  int numberOfItemsInSection(ui::CollectionView& collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAt(ui::CollectionView& collectionView,
                                                        ui::IndexPath indexPath) override;
  void didSelectItemAt(ui::CollectionView& collectionView, ui::IndexPath indexPath) override;
  void trashBtnClicked();
  void btnDeleteClicked(const std::shared_ptr<ui::Button>& sender);
  void settingsBtnClicked();

  // Link intake.
  void appMovedToBackground(const foundation::Notification& notification);
  void appMovedToForeground(const foundation::Notification& notification);
  void plusButtonClicked();
  void openButtonClicked();
  void nextButtonClicked();
  void pasteLinkFromPasteboard();
  void showPopupWithPastedLink();
  void keyboardWillShow(const foundation::Notification& notification);
  void keyboardWillHide(const foundation::Notification& notification);

  // A repost run and its outcome.
  void repostVideo(const std::string& link);
  void setLoadingProgress(const foundation::Notification& notification);
  void loadingFailed(const foundation::Notification& notification);
  void popupCrossBtnClicked();

  bool deleteIsActive = false;
  const std::shared_ptr<ui::Button> trashBtn;
  const std::shared_ptr<ui::Button> plusButton;
  const std::shared_ptr<ui::View> popUpView;
  const std::shared_ptr<ui::Label> loadingProgressLabel;
  std::shared_ptr<ui::TextField> videoLinkTextfield;
  const std::shared_ptr<ui::VisualEffectView> blurEffectView;
  std::shared_ptr<ui::CollectionView> collectionView;
  bool isSearched = false;
  const std::shared_ptr<ui::View> view_loading;
  const std::shared_ptr<ui::View> noRepostView;

 private:
  std::shared_ptr<HomeVC> self();
  // Whether `text` carries the platform's domain.
  static bool passesLinkTest(const std::string& text);
  static bool isRegistered(const std::string& link);
  void setAcceptedColours();

  // Callbacks of the intake and the run; each keeps the screen alive.
  void delayedRepostBlock(const std::string& link);
  void popupSlideInAnimation();
  void fetchCompletionHandler(const std::string& link, std::shared_ptr<store::Video> video);
  void repostResultBlock(const std::shared_ptr<store::Video>& video, const std::string& link);
  void progressLabelBlock(const std::string& text);
  void failureAlertBlock();
  void okayActionHandler();
  void repostSlideOutAnimation();
  void popupSlideOutAnimation();
  void popupSlideOutCompletion();
  void showAlert(const std::string& message);
};

}  // namespace screens
