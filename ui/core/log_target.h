// Loggers named after the module that logs (the line's target), all writing to the process's
// log output.
#pragma once

#include <memory>
#include <string>

#include <spdlog/logger.h>

namespace core {

// The logger of a module path such as "velloran::settings", made on first use with the
// default logger's sinks and the level that the log filter gives that target.
std::shared_ptr<spdlog::logger> log_target(const std::string& name);

}  // namespace core
