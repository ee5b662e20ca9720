/*
 * Starts libcurl behind a once flag; concurrent callers wait for it.
 */
#include "library/util/curl.h"

#include <mutex>

namespace util::curl {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace util::curl
