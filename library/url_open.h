// Which stored addresses may be handed to the desktop to open. Addresses come from pages,
// drops, pastes and merged libraries; a "file:" or custom-scheme address handed to the
// desktop's opener can start programs, so only web pages and mail addresses pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url {

// The address as it should be handed to the desktop (serialised by the URL standard) when it
// is an http or https address with a host, or a "mailto:" address; nothing otherwise.
std::optional<std::string> openable(std::string_view address);

}  // namespace url
