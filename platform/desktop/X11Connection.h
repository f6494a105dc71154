#pragma once

#include <SDL.h>

#include <memory>

struct _XDisplay;

namespace desktop {

// The X server connection under an SDL window. Waiting on it directly
// spares each sleep SDL's own wait, which pumps all of SDL's event
// handling before it sleeps, however little came.
class X11Connection {
 public:
  // None when `window` is not shown through X11.
  static std::unique_ptr<X11Connection> of(SDL_Window* window);

  // Readable when the server has sent something.
  int fd() const;
  // Whether Xlib holds events it has read but SDL has not taken yet: they
  // leave nothing to read on the connection.
  bool hasQueuedEvents() const;
  // Sends the requests Xlib still buffers, so the server acts on them while
  // the process sleeps; reads, and queues, what the server has sent.
  void flush() const;

 private:
  explicit X11Connection(_XDisplay* display) : display_(display) {}

  _XDisplay* display_;  // SDL's, open while the window is
};

}  // namespace desktop
