// Opening the current item outside the window: its source address in the browser and its file
// in the file manager ("Show in Folder").
#include <optional>
#include <string>
#include <string_view>

#include "kit/app.h"
#include "kit/platform.h"
#include "library/util/unicode.h"
#include "ui/core/open_address.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"

namespace shell {

// Opens the current item's source address or shows its file in the file manager, and raises a
// toast when the item has nothing to open. open_source passes its address to open_address, which
// the info panel's commands also use and which reports failures either at once or when the pending
// result arrives.
void Shell::open_source(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const records::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  // An address made only of whitespace counts as no source.
  if (!item || !item->sourceURL || util::unicode::trim(*item->sourceURL).empty()) {
    toast(std::string(kNoSource), false, cx);
    return;
  }
  open_address(*item->sourceURL, cx);
}

void Shell::open_address(std::string_view address, Cx& cx) {
  const kit::Future<core::OpenOutcome> opened = core::open_address(cx.app(), address);
  if (opened.ready()) {
    if (opened.get() != core::OpenOutcome::Opened) {
      toast(std::string(core::open_failure_notice(opened.get())), false, cx);
    }
    return;
  }
  // The window may close before the outcome arrives, so the callback holds it weakly.
  opened.then([weak = cx.weak_entity(), &app = cx.app()](const core::OpenOutcome& outcome) {
    if (outcome == core::OpenOutcome::Opened) return;
    weak.update(app, [&](Shell& self, Cx& cx) {
      self.toast(std::string(core::open_failure_notice(outcome)), false, cx);
    });
  });
}

void Shell::reveal_selected(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const records::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item || !item->path) {
    toast(std::string(kNoFilesToReveal), false, cx);
    return;
  }
  cx.app().platform().reveal_path((*item->path).string());
}

}  // namespace shell
