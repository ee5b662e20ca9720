// Opening an item's address in the default browser (or mail program). Every place that opens a
// stored address goes through here: only web and mail addresses are handed to the desktop
// (library/url_open.h says why); anything else is refused, and the caller tells the user.
#pragma once

#include <string_view>

#include "kit/executor.h"

namespace kit {
class App;
}

namespace core {

// The notice a caller shows when `open_address` refuses an address.
inline constexpr std::string_view kCannotOpenAddress = "Can\u2019t Open This Address";
// The notice a caller shows when the desktop has no program for the address.
inline constexpr std::string_view kNoWebLinkProgram = "No program is set to open web links";

// How handing an address to the desktop went.
enum class OpenOutcome {
  Opened,
  Refused,    // not an http, https or mailto address: nothing was opened
  NoProgram,  // the desktop has no program for such addresses
};

// Hands the address to the desktop to open; a log line when it is not opened. The outcome is
// ready at once when the address is refused or no program is there to take it; else once the
// desktop's opener has ended (an opener waiting for the browser it started leaves it pending).
kit::Future<OpenOutcome> open_address(kit::App& app, std::string_view address);

// The notice for an address that was not opened: `kCannotOpenAddress` or `kNoWebLinkProgram`.
std::string_view open_failure_notice(OpenOutcome outcome);

}  // namespace core
