#include "library/util/vips.h"

#include <spdlog/spdlog.h>

#include <mutex>

namespace util::vips {

namespace {
// libvips warns about damaged files on stderr; those belong in our log.
void log_vips_message(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  spdlog::debug("vips: {}", message ? message : "");
}
}  // namespace

void ensure_started() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                          G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
                      log_vips_message, nullptr);
    VIPS_INIT("velloran");
  });
}

std::string reason(std::string_view fallback) {
  char* text = vips_error_buffer_copy();
  std::string out = text ? text : "";
  g_free(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  if (auto nl = out.rfind('\n'); nl != std::string::npos) out = out.substr(nl + 1);
  return out.empty() ? std::string(fallback) : out;
}

}  // namespace util::vips
