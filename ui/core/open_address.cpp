#include "ui/core/open_address.h"

#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/platform.h"
#include "library/url_open.h"
#include "ui/core/log_target.h"

namespace lib {

OpenOutcome open_address(kit::App& app, std::string_view address) {
  const std::optional<std::string> openable = url::openable(address);
  if (!openable) {
    log_target("velloran::shell")
        ->warn("could not open {}: only web and mail addresses are opened", address);
    return OpenOutcome::Refused;
  }
  if (!app.platform().open_url(*openable)) {
    log_target("velloran::shell")
        ->warn("could not open {}: no program for it (xdg-open, $BROWSER or a browser)", address);
    return OpenOutcome::NoProgram;
  }
  return OpenOutcome::Opened;
}

std::string_view open_failure_notice(OpenOutcome outcome) {
  return outcome == OpenOutcome::NoProgram ? kNoWebLinkProgram : kCannotOpenAddress;
}

}  // namespace lib
