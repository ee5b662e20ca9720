/*
 * Filters a stored address through url::openable and hands the string that returns, not the
 * caller's text, to the platform's open_url. The platform's answer becomes an OpenOutcome in
 * outcome_of_open, whether it is ready at once or comes later. A refusal is logged before the
 * platform is asked.
 */
#include "ui/core/open_address.h"

#include <optional>
#include <string>

#include "kit/app.h"
#include "kit/platform.h"
#include "library/url_open.h"
#include "ui/core/log_target.h"

namespace core {

namespace {

OpenOutcome outcome_of_open(bool opened, std::string_view address) {
  if (opened) return OpenOutcome::Opened;
  log_target("velloran::shell")
      ->warn("could not open {}: no program for it (xdg-open, $BROWSER or a browser)", address);
  return OpenOutcome::NoProgram;
}

}  // namespace

kit::Future<OpenOutcome> open_address(kit::App& app, std::string_view address) {
  const std::optional<std::string> openable = url::openable(address);
  if (!openable) {
    log_target("velloran::shell")
        ->warn("could not open {}: only web and mail addresses are opened", address);
    return kit::ready_future(OpenOutcome::Refused);
  }
  const kit::Future<bool> opened = app.platform().open_url(*openable);
  if (opened.ready()) return kit::ready_future(outcome_of_open(opened.get(), address));
  kit::Promise<OpenOutcome> outcome;
  // This may run after the function has returned, when the viewed text may be gone, so the
  // callback owns a copy.
  opened.then([outcome, address = std::string(address)](const bool& done) {
    outcome.resolve(outcome_of_open(done, address));
  });
  return outcome.future();
}

// Opened would also give kCannotOpenAddress, so call this only after a failure.
std::string_view open_failure_notice(OpenOutcome outcome) {
  return outcome == OpenOutcome::NoProgram ? kNoWebLinkProgram : kCannotOpenAddress;
}

}  // namespace core
