// The process's log output: lines on standard error with time stamp, level, target and
// message, filtered by VELLORAN_LOG (spdlog's level syntax, default "info"). Standard output
// stays for what the program is asked to print (--help, --version).
#pragma once

#include <optional>
#include <string_view>

#include <spdlog/common.h>

namespace core {

// The default logger's name: the target of lines from code that logs without a module logger.
inline constexpr const char* kLogName = "velloran";

// Colours as the terminal allows, unless NO_COLOR holds a non-empty value.
spdlog::color_mode log_color_mode(std::optional<std::string_view> no_color);

// Installs the process-wide log output from NO_COLOR and VELLORAN_LOG. Replaces every logger
// made before it.
void setup_log_output();

}  // namespace core
