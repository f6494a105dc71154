#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Responder.h"
#include "platform/ui/TransitionAnimation.h"
#include "platform/ui/View.h"

namespace ui {

class Window;

enum class ModalPresentationStyle { fullScreen, overFullScreen };
enum class ModalTransitionStyle { coverVertical, crossDissolve };

// A screen: owns its root view, loaded on first access (`loadView()`, then
// `viewDidLoad()`), and presents other screens over itself. A presenting
// screen holds what it presented; the presented one refers back weakly.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  // How long a slide takes; the plain cover and fade take their own times.
  static constexpr double kSlideDuration = 0.35;
  static constexpr double kCoverDuration = 0.3;
  static constexpr double kFadeDuration = 0.2;

  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The root view, loading it first when needed.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }

  // Makes the root view; the default is a plain view the size of the screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  // Each time the screen comes into view, also when what it presented leaves.
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}

  // Shows `controller` over this screen. Refused (with a console line) while
  // this screen already presents one or is not in a window.
  void present(std::shared_ptr<ViewController> controller, bool animated,
               std::function<void()> completion = {});
  // Dismisses what this screen presented, or this screen when it presents
  // nothing; `completion` runs once it has gone.
  void dismiss(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  // The slides used when transitions are enabled on this screen.
  TransitionAnimation modalAnimationType() const { return animationType_; }
  void setModalAnimationType(TransitionAnimation type) { animationType_ = type; }
  bool isTransitionEnabled() const { return transitionEnabled_; }
  void setTransitionEnabled(bool enabled) { transitionEnabled_ = enabled; }

  // The window showing this screen's view; none when it is not shown.
  std::shared_ptr<Window> window() const;

  Responder* nextResponder() const override;

 protected:
  void setView(std::shared_ptr<View> view);

 private:
  friend class Window;
  struct Motion;
  Motion presentMotion(const Window& window) const;
  Motion dismissMotion(const Window& window) const;
  // Moves the presented view (and this screen's, when the motion says so)
  // from where they stand to the motion's end, then runs `done`.
  void animateMotion(const Motion& motion, View& presentedView, std::function<void()> done);
  void finishPresenting(std::shared_ptr<ViewController> presented, bool animated,
                        std::function<void()> completion);
  void finishDismissing(std::shared_ptr<ViewController> presented, bool animated,
                        std::function<void()> completion);
  void dismissPresented(bool animated, std::function<void()> completion);
  bool coversPresenter() const { return presentationStyle_ == ModalPresentationStyle::fullScreen; }

  std::shared_ptr<View> view_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::fullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::coverVertical;
  TransitionAnimation animationType_;
  bool transitionEnabled_ = false;
};

}  // namespace ui
