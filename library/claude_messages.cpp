// The messages API over libcurl: one POST per attempt, up to kAttempts of them.
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

#include "library/claude.h"
#include "library/url.h"
#include "library/util/curl.h"
#include "library/util/unicode.h"

namespace claude {

namespace {

// Sends a picture with a prompt and returns the text of the answer, trying again after failures
// that may pass. ask_about_image() checks the address, builds the body once and runs the attempts;
// post() makes one attempt on a fresh curl handle, whose callbacks fill a Response. A failed
// transfer, a 429 or a 5xx status leads to a pause and another attempt, and any other outcome ends
// the loop. The stop token is watched during the transfer, in the built-in pause and around each
// attempt.
constexpr int kAttempts = 3;
constexpr std::chrono::seconds kReconnectWait{2};
// A response body larger than this is cut: answers are a few kilobytes.
constexpr size_t kBodyLimit = 16 * 1024 * 1024;

// The body and the "retry-after" header of one response.
struct Response {
  long status = 0;
  std::string body;
  std::optional<std::string> retry_after;

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Response*>(user);
    size_t bytes = size * count;
    // A return value other than the byte count makes libcurl abort the transfer, so a body over
    // the limit fails the attempt and never reaches the parser.
    if (r->body.size() + bytes > kBodyLimit) return 0;
    r->body.append(data, bytes);
    return bytes;
  }
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Response*>(user);
    // libcurl does not end header data with a zero, so the length has to come from the arguments.
    std::string_view line(data, size * count);
    size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        util::unicode::ascii_lower(line.substr(0, colon)) == "retry-after") {
      // The line still has its line ending, which the trim removes: "Retry-After: 5\r\n" leaves
      // "5".
      r->retry_after = util::unicode::trim(line.substr(colon + 1));
    }
    // A new response (after an interim one) starts over.
    if (line.starts_with("HTTP/")) r->retry_after.reset();
    return size * count;
  }
};

// Plain http is for a local test server only.
bool allowed_endpoint(const std::string& endpoint) {
  auto parsed = url::parse(endpoint);
  if (!parsed) return false;
  if (parsed->scheme() == "https") return true;
  // The host is compared as text, so plain http to "localhost" is refused.
  return parsed->scheme() == "http" && parsed->hostname() == "127.0.0.1";
}

// libcurl's progress callback: nonzero ends the transfer.
int stop_requested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// One attempt: a response (any status) or the client's error text.
util::Result<Response> post(const std::string& endpoint, const std::string& key,
                            const std::string& body, std::chrono::milliseconds time_limit,
                            const std::stop_token& stop) {
  util::curl::global_init();
  util::curl::Easy curl(curl_easy_init());
  if (!curl) return util::Error("could not set up the web client");

  util::curl::Slist headers;
  const std::string key_header = "x-api-key: " + key;
  // The empty "Expect:" stops libcurl from adding its own such header, which could hold a large
  // body back until the server agrees to it.
  for (const std::string& h :
       {key_header, std::string("anthropic-version: 2023-06-01"),
        std::string("anthropic-beta: server-side-fallback-2026-07-01"),
        std::string("content-type: application/json"), std::string("Expect:")}) {
    // The append returns the head of the list, or null with the old list intact and still owned by
    // `headers`. The release has to come before the reset: the head is usually the same pointer,
    // and the reset alone would free the list just extended.
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) return util::Error("could not set up the web client");
    headers.release();
    headers.reset(grown);
  }

  Response response;
  char detail[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, endpoint.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // libcurl keeps only the pointer, so `body` has to outlive the transfer.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as an ordinary response, so the key header is not sent on to another
  // address.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit.count()));
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Response::on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Response::on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  // libcurl asks at least once a second while the request runs; a stop request ends it.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &stop_requested);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop);

  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    // Some failures leave the buffer empty; the general text for the code is used then.
    return util::Error(*detail ? std::string(detail) : std::string(curl_easy_strerror(code)));
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace

util::Result<std::string> ask_about_image(const std::string& key, const std::vector<uint8_t>& jpeg,
                                          std::string_view prompt, const ApiSettings& settings) {
  if (!allowed_endpoint(settings.endpoint)) {
    return util::Error("could not reach Claude: not a secure address");
  }
  auto sleep = [&](std::chrono::seconds wait) {
    if (wait.count() <= 0) return;
    if (settings.sleep) {
      settings.sleep(wait);
    } else {
      std::mutex mutex;
      std::condition_variable_any cv;
      std::unique_lock lock(mutex);
      // Nothing notifies this variable and the condition never holds, so the wait ends when the
      // time is up or a stop is requested. The mutex is there only because the call needs a lock.
      cv.wait_for(lock, settings.stop, wait, [] { return false; });
    }
  };
  const std::string body = request_body(encode_base64(jpeg.data(), jpeg.size()), prompt);

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const bool last = attempt == kAttempts - 1;
    if (settings.stop.stop_requested()) return util::Error(kRequestStopped);
    auto sent = post(settings.endpoint, key, body, settings.time_limit, settings.stop);
    // Checked before the result, since a stop makes the transfer fail and would otherwise pass for
    // a lost connection and be retried.
    if (settings.stop.stop_requested()) return util::Error(kRequestStopped);
    if (!sent.ok()) {
      if (last) return util::Error("could not reach Claude: " + sent.error().message());
      spdlog::debug("Claude request failed, retrying: {}", sent.error().message());
      sleep(kReconnectWait);
      continue;
    }
    const Response& response = *sent;
    if (response.status < 400) {
      if (!util::unicode::is_valid_utf8(response.body)) {
        return util::Error("the body is not UTF-8 text").context("reading Claude's answer");
      }
      nlohmann::json parsed;
      // A malformed answer ends the request at once; it is not retried.
      try {
        parsed = nlohmann::json::parse(response.body);
      } catch (const nlohmann::json::exception& e) {
        return util::Error(e.what()).context("reading Claude's answer");
      }
      return text_of(parsed);
    }
    // Other 4xx statuses, such as 401, would come back the same for the same request. On the last
    // attempt a retryable status goes to status_error() as well.
    const bool retryable = response.status == 429 || response.status >= 500;
    if (retryable && !last) {
      sleep(retry_wait(response.retry_after));
      continue;
    }
    return status_error(response.status, response.body);
  }
  // Each pass returns or continues, and the last one always returns, so this is reached only if
  // kAttempts were zero.
  return util::Error("could not reach Claude: no attempt was made");
}

}  // namespace claude
