#include "ui/core/log_output.h"

#include <cstdlib>
#include <string>

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace core {

namespace {

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

spdlog::color_mode log_color_mode(std::optional<std::string_view> no_color) {
  return no_color && !no_color->empty() ? spdlog::color_mode::never : spdlog::color_mode::automatic;
}

void setup_log_output() {
  auto sink =
      std::make_shared<spdlog::sinks::stdout_color_sink_mt>(log_color_mode(env("NO_COLOR")));
  spdlog::drop_all();
  auto logger = std::make_shared<spdlog::logger>(kLogName, sink);
  spdlog::set_default_logger(logger);
  spdlog::set_pattern("[%Y-%m-%dT%H:%M:%S.%eZ %^%l%$ %n] %v", spdlog::pattern_time_type::utc);
  // Unknown level names in the filter are skipped, leaving "info" where it names none.
  spdlog::set_level(spdlog::level::info);
  auto filter = env("VELLORAN_LOG");
  spdlog::cfg::helpers::load_levels(filter && !filter->empty() ? std::string(*filter) : "info");
}

}  // namespace core
