// The one web read of link enrichment: a bounded GET over libcurl.
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "library/enrich.h"
#include "library/util/curl.h"
#include "library/util/unicode.h"

namespace enrich {

namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.0 Safari/605.1.15";
// Both constants are whole header lines, name included, because they go in through
// CURLOPT_HTTPHEADER; the user agent above is a bare value for an option of its own.
constexpr const char* kAccept = "Accept: text/html,application/xhtml+xml,image/*;q=0.9,*/*;q=0.8";
constexpr const char* kAcceptLanguage = "Accept-Language: en";
// Limits are named to the user in these.
constexpr size_t kMegabyte = 1'048'576;

// Collects the body up to the limit; stops the transfer once more arrives.
struct BodySink {
  // Never grows past limit, which keeps the subtraction in write from wrapping round.
  std::string body;
  size_t limit = 0;
  bool capped = false;

  // libcurl takes a return value other than the byte count it handed over as a failed write. With
  // a limit of 100 and 90 bytes held, a piece of 10 fits and leaves capped false; a piece of 11
  // adds its first 10 bytes, sets capped and returns 0.
  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t bytes = size * count;
    size_t room = sink->limit - sink->body.size();
    if (bytes <= room) {
      sink->body.append(data, bytes);
      return bytes;
    }
    sink->body.append(data, room);
    sink->capped = true;
    return 0;  // ends the transfer: the rest is not read
  }
};

// The media type of a Content-Type value: up to the first ";", trimmed, lower case.
std::string media_type(const char* header) {
  // A response without a Content-Type gets a neutral type, so is_picture goes on to judge it by
  // its bytes.
  if (!header) return "text/plain";
  std::string_view value = header;
  value = value.substr(0, value.find(';'));
  return util::unicode::to_lower(util::unicode::trim(value));
}

// libcurl's progress callback: a set stop ends the transfer.
int end_at_stop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

// The detail buffer stays empty when libcurl has nothing specific to say; the general text for the
// code then stands in.
std::string curl_message(CURLcode code, const char* detail) {
  return detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
}

}  // namespace

// A body that outgrows the limit counts as a success: its first `limit` bytes come back marked as
// cut, and the caller decides whether a part is enough.
util::Result<FetchedBody> fetch(std::string_view address, size_t limit,
                                const FetchSettings& settings) {
  const std::string requested(address);
  auto failed = [&](std::string cause) {
    return util::Error(std::move(cause)).context("fetch " + requested);
  };

  auto parsed = url::parse(address);
  if (!parsed) return failed("not a valid address");
  if (parsed->scheme() != "http" && parsed->scheme() != "https") {
    return failed("unsupported scheme " + parsed->scheme());
  }

  util::curl::global_init();
  util::curl::Easy curl(curl_easy_init());
  if (!curl) return failed("could not set up the web client");

  util::curl::Slist headers;
  for (const char* h : {kAccept, kAcceptLanguage}) {
    // Appending to a list that has entries returns the same head, so the owner must release it
    // before taking it back, or reset would free the list in use. On failure the old list is still
    // owned and gets freed.
    curl_slist* grown = curl_slist_append(headers.get(), h);
    if (!grown) return failed("could not set up the web client");
    headers.release();
    headers.reset(grown);
  }

  BodySink sink;
  sink.limit = limit;
  char detail[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, parsed->href().c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect can name another scheme, which the check on the first address does not see; libcurl
  // applies this one to each hop.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, settings.max_redirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.deadline.count()));
  // Keeps libcurl from using signals for timeouts, which would be unsafe with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  // libcurl does not copy this list, so headers has to outlive the transfer.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &BodySink::write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  if (settings.stop) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &end_at_stop);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, settings.stop);
  }

  CURLcode code = curl_easy_perform(c);
  if (code == CURLE_ABORTED_BY_CALLBACK) return failed("stopped");
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // Tested before the curl code, since FAILONERROR also turns such an answer into a curl error,
  // and the status makes the clearer message.
  if (status >= 400) return util::Error(requested + " answered " + std::to_string(status));
  // The sink's own stop at the limit surfaces as a write error; capped tells it from a real one.
  bool cut_at_limit = code == CURLE_WRITE_ERROR && sink.capped;
  if (code != CURLE_OK && !cut_at_limit) {
    // The body broke off after the response had begun: a read failure of its own.
    if (status > 0 && (code == CURLE_RECV_ERROR || code == CURLE_PARTIAL_FILE)) {
      return util::Error(curl_message(code, detail));
    }
    return failed(curl_message(code, detail));
  }

  FetchedBody out{*parsed, "", std::move(sink.body), sink.capped};
  char* effective = nullptr;
  // After redirects this is the address that answered, the one relative links must be resolved
  // against. If it cannot be parsed, the requested address stays.
  if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    if (auto final_url = url::parse(effective)) out.final_url = std::move(*final_url);
  }
  char* content_type = nullptr;
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type);
  out.content_type = media_type(content_type);
  return out;
}

util::Error too_large(std::string_view address, size_t limit) {
  // Whole megabytes, rounded down: a limit of 5'242'880 reads as "5 MB".
  return util::Error(std::string(address) + " is larger than " +
                     std::to_string(limit / kMegabyte) + " MB");
}

}  // namespace enrich
