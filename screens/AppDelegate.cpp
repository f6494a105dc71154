/*
 * Runs the app's launch: it loads the stored videos, configures the hosted services, starts the
 * remote share-flag fetch, then picks the first screen. chooseRootViewController hands its choice
 * to setRootViewController, which builds a fresh light-style key window each time it is called and
 * installs the controller as its root.
 */
#include "screens/AppDelegate.h"

#include "platform/cloud/HostedServices.h"
#include "platform/ui/Screen.h"
#include "retrieval/RemoteConfigOperations.h"
#include "screens/HomeVC.h"
#include "screens/Onboarding1VC.h"
#include "screens/SharedHandles.h"
#include "store/DatabaseHandler.h"

namespace screens {

bool AppDelegate::didFinishLaunching(ui::Application& /*application*/,
                                     const ui::LaunchOptions& /*options*/) {
  store::fetchVideos();
  cloud::HostedServices::configure();
  // The client's callbacks keep the object alive until its fetch is done.
  std::make_shared<retrieval::RemoteConfigOperations>()->setupRemoteConfig();
  chooseRootViewController();
  return true;
}

void AppDelegate::chooseRootViewController() {
  std::shared_ptr<ui::ViewController> first;
  // Any stored value under "userFirst", whatever it holds, sends the user straight to the home
  // screen.
  if (defaults().object("userFirst"))
    first = std::make_shared<HomeVC>();
  else
    first = std::make_shared<Onboarding1VC>();
  setRootViewController(std::move(first));
}

void AppDelegate::setRootViewController(std::shared_ptr<ui::ViewController> controller) {
  window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
  window->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::light);
  window->makeKeyAndVisible();
  window->setRootViewController(std::move(controller));
}

}  // namespace screens
