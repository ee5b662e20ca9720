#include "ui/core/open_address.h"

#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/platform.h"
#include "library/url_open.h"
#include "ui/core/log_target.h"

namespace lib {

bool open_address(kit::App& app, std::string_view address) {
  const std::optional<std::string> openable = url::openable(address);
  if (!openable) {
    log_target("velloran::shell")
        ->warn("could not open {}: only web and mail addresses are opened", address);
    return false;
  }
  app.platform().open_url(*openable);
  return true;
}

}  // namespace lib
