#include "library/util/vips.h"

#include <fmt/format.h>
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

util::Status check_decode_limit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  unsigned __int128 need = static_cast<unsigned __int128>(width) * height * bytes_per_pixel;
  if (need > kDecodeLimitBytes)
    return util::Error(fmt::format(
        "the picture is too large to decode ({}×{} pixels need more than 512 MiB)", width, height));
  return {};
}

}  // namespace util::vips
