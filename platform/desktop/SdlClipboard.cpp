/*
 * Reads and writes the system clipboard's text through SDL, giving no text when the clipboard
 * holds none.
 */
#include "platform/desktop/SdlClipboard.h"

#include <SDL.h>

#include <memory>

namespace desktop {

std::optional<std::string> SdlClipboard::text() const {
  if (!SDL_HasClipboardText())
    return std::nullopt;
  // SDL allocates the returned copy, and `SDL_free` releases it.
  std::unique_ptr<char, decltype(&SDL_free)> text(SDL_GetClipboardText(), &SDL_free);
  if (!text)
    return std::nullopt;
  return std::string(text.get());
}

void SdlClipboard::setText(const std::string& text) {
  SDL_SetClipboardText(text.c_str());
}

}  // namespace desktop
