// Opening the current item outside the window: its source address in the browser and its file
// in the file manager ("Show in Folder").
#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/platform.h"
#include "library/util/unicode.h"
#include "ui/core/open_address.h"
#include "ui/shell/shell.h"

namespace shell {

void Shell::open_source(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const model::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item || !item->sourceURL || util::unicode::trim(*item->sourceURL).empty()) {
    toast("No Source for This One", false, cx);
    return;
  }
  const lib::OpenOutcome opened = lib::open_address(cx.app(), *item->sourceURL);
  if (opened != lib::OpenOutcome::Opened) {
    toast(std::string(lib::open_failure_notice(opened)), false, cx);
  }
}

void Shell::reveal_selected(Cx& cx) {
  const std::optional<std::string> id = current_item();
  const model::Item* item = id ? library(cx.app())->item(*id) : nullptr;
  if (!item || !item->path) {
    toast("No Files to Reveal", false, cx);
    return;
  }
  cx.app().platform().reveal_path((*item->path).string());
}

}  // namespace shell
