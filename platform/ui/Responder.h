#pragma once

#include <memory>

namespace ui {

class Touch;

// An object in the chain that touches travel along: a view, then its view
// controller (for a controller's root view), then the superview. The default
// handlers pass a touch on to the next responder.
class Responder {
 public:
  virtual ~Responder() = default;

  virtual Responder* nextResponder() const = 0;

  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);
};

}  // namespace ui
