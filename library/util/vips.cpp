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

// libvips' "eval" signal, sent as each part of an evaluation is done.
void kill_when_stopped(VipsImage* image, VipsProgress*, gpointer stop) {
  if (static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed))
    vips_image_set_kill(image, TRUE);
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

void end_at_stop(VipsImage* image, const std::atomic<bool>* stop) {
  if (!stop) return;
  vips_image_set_progress(image, TRUE);
  g_signal_connect_data(image, "eval", G_CALLBACK(kill_when_stopped),
                        const_cast<std::atomic<bool>*>(stop), nullptr,
                        static_cast<GConnectFlags>(0));
}

util::Status check_decode_limit(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  // A product past 64 bits is past the limit as well; no wider type is needed, which 32-bit
  // processors lack.
  uint64_t pixels = 0;
  uint64_t need = 0;
  if (__builtin_mul_overflow(width, height, &pixels) ||
      __builtin_mul_overflow(pixels, bytes_per_pixel, &need) || need > kDecodeLimitBytes) {
    constexpr int kMebibyteShift = 20;
    return util::Error(fmt::format("the picture is too large to decode ({}×{} pixels need more "
                                   "than {} MiB)",
                                   width, height, kDecodeLimitBytes >> kMebibyteShift));
  }
  return {};
}

}  // namespace util::vips
