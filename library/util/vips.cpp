#include "library/util/vips.h"

#include <mutex>

namespace util::vips {

void ensure_started() {
  static std::once_flag once;
  std::call_once(once, [] { VIPS_INIT("velloran"); });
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
