/*
 * Reads the X11 display out of SDL's window-manager info for a window and wraps Xlib's connection
 * descriptor, queue check and flush around it.
 */
#include "platform/desktop/X11Connection.h"

#include <SDL_syswm.h>

namespace desktop {

std::unique_ptr<X11Connection> X11Connection::of(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's compiled SDL version in `info.version` before it fills
  // the rest.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<X11Connection>(new X11Connection(info.info.x11.display));
}

int X11Connection::fd() const {
  return ConnectionNumber(display_);
}

bool X11Connection::hasQueuedEvents() const {
  return XEventsQueued(display_, QueuedAlready) > 0;
}

void X11Connection::flush() const {
  XFlush(display_);
}

}  // namespace desktop
