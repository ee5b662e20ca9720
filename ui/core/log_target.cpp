#include "ui/core/log_target.h"

#include <mutex>

#include <spdlog/spdlog.h>

namespace core {

std::shared_ptr<spdlog::logger> log_target(const std::string& name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(name)) return existing;
  const auto& sinks = spdlog::default_logger()->sinks();
  auto logger = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  // Takes the pattern and the filter's level for this name, and registers it.
  spdlog::initialize_logger(logger);
  return logger;
}

}  // namespace core
