#pragma once

#include "platform/ui/Pasteboard.h"

namespace desktop {

// The system clipboard as the general pasteboard's store. SDL has no event
// for a changed clipboard, so each read asks the clipboard afresh.
class SdlClipboard final : public ui::Pasteboard::Store {
 public:
  std::optional<std::string> text() const override;
  void setText(const std::string& text) override;
};

}  // namespace desktop
