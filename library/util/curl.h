// Owning handles for libcurl and its one-time global start, shared by every HTTP client of the
// library (page fetches, model downloads, the messages API).
#pragma once

#include <curl/curl.h>

#include <memory>

namespace util::curl {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// An easy handle, cleaned up when dropped.
using Easy = std::unique_ptr<CURL, EasyDeleter>;
// A header list, freed when dropped.
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Starts libcurl once for the process; call before the first easy handle. Thread-safe.
void global_init();

}  // namespace util::curl
