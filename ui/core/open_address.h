// Opening an item's address in the default browser (or mail program). Every place that opens a
// stored address goes through here: only web and mail addresses are handed to the desktop
// (library/url_open.h says why); anything else is refused, and the caller tells the user.
#pragma once

#include <string_view>

namespace kit {
class App;
}

namespace lib {

// The notice a caller shows when `open_address` refuses an address.
inline constexpr std::string_view kCannotOpenAddress = "Can\u2019t Open This Address";

// Hands the address to the desktop to open; false (and a log line) when it is not an http,
// https or mailto address, in which case nothing is opened.
bool open_address(kit::App& app, std::string_view address);

}  // namespace lib
