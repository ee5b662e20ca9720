// The demo run: VELLORAN_DEMO names the prepared states a run starts in (ui/shell/shell_demo.h);
// such a run takes no keyboard focus from other programs and registers nothing system-wide.
#pragma once

#include <optional>
#include <string>

namespace core {

// The value of VELLORAN_DEMO when it is set and valid UTF-8.
std::optional<std::string> demo_value();

}  // namespace core
