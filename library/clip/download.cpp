/*
 * Streams one web file into a partial file on disk and, separately, asks for a file's size without
 * its body. A fetch runs inside libcurl's perform call: header lines are gathered first, the first
 * body bytes trigger one decision on whether to append, start over or refuse, and each piece is
 * then written, hashed and reported. Callbacks can only tell libcurl to stop, so they leave the
 * reason in shared fields, which are read before libcurl's own result code. Both requests share
 * the same option setup.
 */
#include "library/clip/download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>

#include "library/util/curl.h"
#include "library/util/file_offsets.h"
#include "library/util/unicode.h"

namespace clip::detail {

namespace {

// Typed long because curl_easy_setopt is variadic and reads a long for this option; a plain int
// would be passed with the wrong width on common 64-bit platforms.
constexpr long kMaxRedirects = 5;
constexpr long kStatusPartial = 206;
constexpr long kStatusRangeNotSatisfiable = 416;
constexpr long kFirstErrorStatus = 400;

using Curl = util::curl::Easy;

// Accepts nothing but a complete run of decimal digits. "12a" stops before the end, a sign or a
// space is no digit, and a value beyond 64 bits sets the error code, so each of them gives
// nothing.
std::optional<uint64_t> parse_u64(std::string_view text) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// A Content-Range value: "bytes first-last/size" or "bytes */size"; size may be "*".
struct ContentRange {
  std::optional<uint64_t> first;  // nothing for "*"
  std::optional<uint64_t> size;   // nothing for "*"
};

std::optional<ContentRange> parse_content_range(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.size() < kUnit.size() ||
      util::unicode::ascii_lower(value.substr(0, kUnit.size())) != kUnit)
    return std::nullopt;
  value.remove_prefix(kUnit.size());
  size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view range = value.substr(0, slash);
  std::string_view size = value.substr(slash + 1);
  ContentRange out;
  if (size != "*") {
    out.size = parse_u64(size);
    if (!out.size) return std::nullopt;
  }
  if (range != "*") {
    size_t dash = range.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    out.first = parse_u64(range.substr(0, dash));
    auto last = parse_u64(range.substr(dash + 1));
    if (!out.first || !last || *last < *out.first) return std::nullopt;
  }
  return out;
}

// The error buffer holds the more specific text when libcurl filled it; it starts zeroed, so an
// empty string means falling back to the generic text for the code.
std::string curl_message(CURLcode code, const char* detail) {
  return detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code));
}

// The options every exchange shares.
void set_common(CURL* c, const std::string& address, const ExchangeSettings& settings,
                char* detail) {
  const char* protocols = settings.allow_http ? "http,https" : "https";
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  // The same list governs the first address and every redirect, so with plain http off an https
  // address cannot be redirected to http.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.connect_timeout.count()));
  // Less than one byte a second for the whole read time-out ends the exchange.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The option counts whole seconds and zero would switch the check off, hence the floor of one:
  // 1500 ms becomes 1 second, and 400 ms is raised from 0 to 1.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(settings.read_timeout.count() / 1000)));
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
}

// One GET into the partial file.
class Exchange {
 public:
  Exchange(const FetchTarget& target, const ExchangeSettings& settings)
      : target_(target), settings_(settings) {}
  // Runs on every way out, failures included. The descriptor is still -1 when the answer was
  // refused before the file was opened.
  ~Exchange() {
    if (fd_ >= 0) ::close(fd_);
  }

  util::Result<FetchOutcome> run() {
    util::curl::global_init();
    Curl curl(curl_easy_init());
    if (!curl) return util::Error("could not set up the web client");
    char detail[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    set_common(c, target_.address, settings_, detail);
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceBytes));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    // Progress reporting is off by default in libcurl; without this the callback that notices a
    // stop request on a silent connection would not run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // With 1000 bytes kept this is "1000-", an open range from the first byte not yet held to the
    // end.
    const std::string range = std::to_string(target_.have) + "-";
    if (target_.have > 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());

    CURLcode code = curl_easy_perform(c);
    // A callback that stops the transfer makes libcurl report a generic write or abort failure, so
    // the recorded error and then the verdict must be looked at before the code.
    if (error_) return *error_;
    if (verdict_) return FetchOutcome{*verdict_, written_, size_};
    // A body that breaks off before its announced end is a short body: the caller says so.
    if (code != CURLE_OK && !(code == CURLE_PARTIAL_FILE && started_))
      return util::Error(curl_message(code, detail));
    // An answer without a body never reaches the body callback. The decision is made here instead,
    // so an error status is still reported and an empty file is still created.
    if (!started_ && !begin()) {
      if (error_) return *error_;
      return FetchOutcome{*verdict_, written_, size_};
    }
    // Reached for a short body too: if 600 of 1000 announced bytes arrived, the outcome is Body
    // with written 600 and size 1000, and those 600 bytes are synced for a later resume.
    if (::fsync(fd_) != 0) return util::errno_error("sync " + target_.partial.string(), errno);
    return FetchOutcome{FetchOutcome::Kind::Body, written_, size_};
  }

 private:
  // Called once per header line. It returns the full byte count in every case, since any other
  // value would make libcurl abort the transfer.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {  // a new response (after a redirect): forget the last one
      self->status_ = 0;
      self->content_length_.reset();
      self->content_range_.clear();
      size_t sp = line.find(' ');
      if (sp != std::string_view::npos) {
        // Takes the three characters after the first space, so "HTTP/1.1 206 Partial Content"
        // gives 206. An unreadable code leaves 0, which later fails as a status outside the
        // success range.
        if (auto code = parse_u64(line.substr(sp + 1, 3))) self->status_ = static_cast<long>(*code);
      }
      return size * count;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    std::string name = util::unicode::ascii_lower(line.substr(0, colon));
    std::string value = util::unicode::trim(line.substr(colon + 1));
    if (name == "content-length") self->content_length_ = parse_u64(value);
    if (name == "content-range") self->content_range_ = value;
    return size * count;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Exchange*>(user);
    const size_t bytes = size * count;
    // Returning 0 for a non-empty piece stops the transfer; the reason is already in the error or
    // the verdict.
    if (!self->started_ && !self->begin()) return 0;
    return self->write_piece({data, bytes}) ? bytes : 0;
  }

  // libcurl also calls this while nothing arrives, which is how a stop request is noticed between
  // pieces. A non-zero return aborts, and an error recorded earlier is kept.
  static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Exchange*>(user);
    if (!self->settings_.stop.stop_requested()) return 0;
    if (!self->error_) self->error_ = util::Error("cancelled");
    return 1;
  }

  bool fail(util::Error error) {
    error_ = std::move(error);
    return false;
  }
  // Ends the exchange with an outcome for the caller to act on rather than an error. It returns
  // false, as a failure does, so the callbacks stop the same way.
  bool refuse(FetchOutcome::Kind verdict) {
    verdict_ = verdict;
    return false;
  }

  // Decides, once the final response's headers are in, what the body means for the file.
  bool begin() {
    // Set before any check, so the decision is made once per exchange even when it ends in a
    // refusal.
    started_ = true;
    const bool resuming = target_.have > 0;
    if (status_ == kStatusRangeNotSatisfiable && resuming) {
      auto range = parse_content_range(content_range_);
      if (range && range->size && *range->size == target_.have &&
          (!target_.expected || *target_.expected == target_.have)) {
        written_ = target_.have;
        size_ = range->size;
        return refuse(FetchOutcome::Kind::AlreadyWhole);
      }
      return refuse(FetchOutcome::Kind::RangeRefused);
    }
    if (status_ >= kFirstErrorStatus || status_ < 200 || status_ >= 300)
      return fail(util::Error("the server answered " + std::to_string(status_), status_));

    bool append = false;
    if (status_ == kStatusPartial) {
      auto range = parse_content_range(content_range_);
      // Appending from any other offset would leave a gap or repeat bytes, so the start must equal
      // the count held, and a partial answer to a request without a range is refused.
      if (!resuming || !range || !range->first || *range->first != target_.have)
        return refuse(FetchOutcome::Kind::RangeRefused);
      append = true;
      // The whole size comes from Content-Range here, because Content-Length of a partial answer
      // covers the remaining bytes alone.
      size_ = range->size;
    } else if (content_length_) {
      size_ = content_length_;
    }
    // The tightest figure known wins: the expected size, else the announced one, else the general
    // cap. It bounds the whole file, so a resumed transfer counts its kept bytes towards it.
    limit_ = target_.expected ? *target_.expected : size_ ? *size_ : target_.max_size;
    // An announced length that cannot be the file is refused before a byte is written.
    if (target_.expected && size_ && *size_ != *target_.expected) {
      return fail(util::Error("the server announces " + std::to_string(*size_) + " bytes, not " +
                              std::to_string(*target_.expected)));
    }
    if (!target_.expected && size_ && *size_ > target_.max_size) {
      return fail(util::Error("the file has " + std::to_string(*size_) + " bytes, more than " +
                              std::to_string(target_.max_size)));
    }

    const std::string what = "open " + target_.partial.string();
    // Truncation happens on opening, so this must stay after the checks above: a refused answer
    // then leaves earlier bytes in place for another try.
    fd_ = ::open(target_.partial.c_str(),
                 O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? 0 : O_TRUNC), 0644);
    if (fd_ < 0) return fail(util::errno_error(what, errno));
    written_ = append ? target_.have : 0;
    // Cuts off anything beyond the kept count and moves to that point, since a fresh descriptor
    // starts at 0. The count must not exceed the real file length, because ftruncate would fill
    // the difference with zeros.
    if (append && (::ftruncate(fd_, static_cast<off_t>(written_)) != 0 ||
                   ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET) < 0))
      return fail(util::errno_error(what, errno));
    if (target_.digest) {
      // The digest covers the whole file, so a resume first hashes the kept bytes from disk; the
      // new pieces must follow in file order.
      target_.digest->reset();
      if (append) {
        auto fed = target_.digest->update_from_file(target_.partial, written_);
        if (!fed) return fail(std::move(fed).error());
      }
    }
    return true;
  }

  bool write_piece(std::string_view piece) {
    // Checked before writing, so a piece that would cross the limit is dropped whole and the file
    // never grows past it.
    if (written_ + piece.size() > limit_) {
      return fail(util::Error("got " + std::to_string(written_ + piece.size()) + " of " +
                              std::to_string(limit_) + " bytes"));
    }
    size_t done = 0;
    // write may take fewer bytes than offered or be interrupted by a signal, so it goes on from
    // where it stopped until the piece is complete.
    while (done < piece.size()) {
      ssize_t n = ::write(fd_, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(util::errno_error("write " + target_.partial.string(), errno));
      done += static_cast<size_t>(n);
    }
    written_ += piece.size();
    if (target_.digest) target_.digest->update(piece);
    if (target_.on_piece) target_.on_piece(written_, size_);
    // Tested after the piece is written and counted, so a cancelled exchange keeps it for the next
    // resume.
    if (settings_.stop.stop_requested()) return fail(util::Error("cancelled"));
    return true;
  }

  // Both are references, so the caller's objects must outlive the exchange; it lives only within
  // one call of the fetch function.
  const FetchTarget& target_;
  const ExchangeSettings& settings_;
  long status_ = 0;
  std::optional<uint64_t> content_length_;
  std::string content_range_;
  bool started_ = false;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t limit_ = 0;
  std::optional<uint64_t> size_;
  std::optional<util::Error> error_;
  std::optional<FetchOutcome::Kind> verdict_;
};

}  // namespace

// A stop request made beforehand ends here, before any connection is opened or the partial file is
// touched.
util::Result<FetchOutcome> fetch_to_file(const FetchTarget& target,
                                         const ExchangeSettings& settings) {
  if (settings.stop.stop_requested()) return util::Error("cancelled");
  return Exchange(target, settings).run();
}

util::Result<Probe> probe(const std::string& address, const ExchangeSettings& settings) {
  util::curl::global_init();
  Curl curl(curl_easy_init());
  if (!curl) return util::Error("could not set up the web client");
  char detail[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  set_common(c, address, settings, detail);
  // Sends HEAD, so no body arrives and no write callback is needed.
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) return util::Error(curl_message(code, detail));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  Probe out{status, std::nullopt};
  // libcurl gives -1 for an unknown length. The length of an error page is not the file's size, so
  // a 404 returns its status without a size.
  if (status >= 200 && status < 300 && length >= 0) out.size = static_cast<uint64_t>(length);
  return out;
}

}  // namespace clip::detail
