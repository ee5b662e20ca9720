/*
 * Splits address text into the parts of a Url and joins them again, on the model of the WHATWG URL
 * Standard. parse cleans the input and lets Parser walk over it with a state machine that fills
 * the Url's fields; reserialize then builds the full text from them. A relative address takes its
 * missing parts from a base that has been parsed before. The fields hold text that is already
 * encoded, so the getters only copy or join it. File paths become a Url by way of parse, and are
 * decoded segment by segment on the way back.
 */
#include "library/url.h"

#include <cstddef>

#include "library/url_detail.h"
#include "library/util/unicode.h"

namespace url {

namespace {

using detail::append_encoded;
using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

// Bytes are passed to the states as 0 to 255, so -1 cannot be mistaken for one.
constexpr int kEof = -1;

// Expects lower case, which the scheme state produces. For these schemes a backslash counts as a
// slash, and the path has at least one segment.
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// "file" is special but has no default port.
std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Accepts "C|" as well as "C:"; the path state rewrites the first form to the second.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// The letter has to be a whole segment: "C:", "C:/x" and "C|?q" pass, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Only `a` is folded, so `lower` has to be in lower case already.
bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (detail::ascii_lower(a[i]) != lower[i]) return false;
  return true;
}

bool is_single_dot(std::string_view s) {
  return s == "." || iequals(s, "%2e");
}

// The encoded spellings count too, so "/a/%2E%2E/b" resolves to "/b" just as "/a/../b" does.
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// C0 controls and space, trimmed from both ends of the input.
bool is_c0_or_space(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // trimmed too.
  return static_cast<unsigned char>(c) <= 0x20;
}

// The basic parser: one pass over the input, one state per step.
class Parser {
 public:
  // Keeps a view of the input, a pointer to the base and a reference to the result, so all three
  // have to outlive the parser. Its state is not reset, so one object serves one run.
  Parser(std::string_view input, const Url* base, Url& url)
      : in_(input), n_(static_cast<std::ptrdiff_t>(input.size())), base_(base), url_(url) {}

  bool run() {
    // A state that wants its byte read again by the next state moves `p_` back by one. The end of
    // the input is a step of its own with kEof, and the loop stops only when a step leaves the
    // pointer there. A state that steps back at the end therefore gives its successor a turn with
    // kEof.
    for (p_ = 0;; ++p_) {
      const int c = p_ < n_ ? static_cast<unsigned char>(in_[static_cast<size_t>(p_)]) : kEof;
      if (!step(c)) return false;
      if (p_ >= n_) return true;
    }
  }

 private:
  enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };

  bool next_is(char c) const { return p_ + 1 < n_ && in_[static_cast<size_t>(p_ + 1)] == c; }
  std::string_view remaining_from_pointer() const {
    return p_ < n_ ? in_.substr(static_cast<size_t>(p_)) : std::string_view();
  }
  // A backslash ends the authority only for special schemes; elsewhere it is an ordinary byte.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  // Appends the run of bytes from the pointer on for which `plain` holds (bytes
  // the current state would copy one by one), leaving the pointer on its last
  // byte. False when the byte at the pointer is not plain.
  template <typename Plain>
  bool take_run(std::string& out, Plain plain) {
    // At the end of the input the loop below does not run, so the result is false and the caller
    // goes on to handle kEof.
    const auto start = static_cast<size_t>(p_);
    size_t end = start;
    while (end < in_.size() && plain(static_cast<unsigned char>(in_[end]))) ++end;
    if (end == start) return false;
    out.append(in_, start, end - start);
    // Stops one short because run() adds one: for a run from 5 up to 9 the pointer is left on 8,
    // and the next step reads 9.
    p_ += static_cast<std::ptrdiff_t>(end - start) - 1;
    return true;
  }

  // Use this for each change of scheme, so that `special_` stays in step with it.
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = is_special_scheme(url_.scheme_);
  }

  void start_query() {
    // The query now exists but is empty, which keeps "a?" apart from "a". A query copied from the
    // base is replaced.
    url_.query_.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment_.emplace();
    state_ = State::fragment;
  }

  void shorten_path() {
    auto& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0]))
      return;
    if (!path.empty()) path.pop_back();
  }

  // Needs a base. The states that call it are entered only after the base was found to be there.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  // Handles one byte, or kEof, in the current state. False means the whole address is invalid.
  bool step(int c) {
    switch (state_) {
      case State::scheme_start:
        return scheme_start(c);
      case State::scheme:
        return scheme(c);
      case State::no_scheme:
        return no_scheme(c);
      // The scheme equals the base's. "//" starts a new host, while anything else, as in
      // "https:page", is relative to the base.
      case State::special_relative_or_authority:
        if (c == '/' && next_is('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state_ = State::relative;
          --p_;
        }
        return true;
      // One slash after the scheme has been read. A second one starts an authority; otherwise the
      // first belonged to the path.
      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --p_;
        }
        return true;
      case State::relative:
        relative(c);
        return true;
      case State::relative_slash:
        relative_slash(c);
        return true;
      // The slashes after a special scheme may be missing, so the state moves on whether or not
      // they are there.
      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        if (c == '/' && next_is('/')) {
          ++p_;
        } else {
          --p_;
        }
        return true;
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --p_;
        }
        return true;
      case State::authority:
        return authority(c);
      case State::host:
        return host(c);
      case State::port:
        return port(c);
      case State::file:
        file(c);
        return true;
      case State::file_slash:
        file_slash(c);
        return true;
      case State::file_host:
        return file_host(c);
      case State::path_start:
        path_start(c);
        return true;
      case State::path:
        path(c);
        return true;
      case State::opaque_path:
        if (take_run(url_.opaque_, [](unsigned char b) {
              return !detail::in_encode_set(b, EncodeSet::c0_control) && b != '?' && b != '#';
            })) {
          return true;
        }
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          append_encoded(url_.opaque_, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        return true;
      // Only '#' ends a query; further '?' are part of it. The plain bytes are copied in one go
      // and the rest encoded one at a time.
      case State::query: {
        const EncodeSet set = special_ ? EncodeSet::special_query : EncodeSet::query;
        if (take_run(*url_.query_, [set](unsigned char b) {
              return !detail::in_encode_set(b, set) && b != '#';
            })) {
          return true;
        }
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          append_encoded(*url_.query_, static_cast<unsigned char>(c), set);
        }
        return true;
      }
      case State::fragment:
        if (take_run(*url_.fragment_, [](unsigned char b) {
              return !detail::in_encode_set(b, EncodeSet::fragment);
            })) {
          return true;
        }
        if (c != kEof)
          append_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::fragment);
        return true;
    }
    return false;
  }

  bool scheme_start(int c) {
    if (is_ascii_alpha(c)) {
      buffer_.push_back(detail::ascii_lower(static_cast<char>(c)));
      state_ = State::scheme;
    } else {
      // Also the way for empty input, which can still be valid against a base.
      state_ = State::no_scheme;
      --p_;
    }
    return true;
  }

  bool scheme(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(detail::ascii_lower(static_cast<char>(c)));
      return true;
    }
    if (c != ':') {
      // Not a scheme after all: read the whole input again as a relative address.
      buffer_.clear();
      state_ = State::no_scheme;
      // The increment in run() brings the pointer back to 0.
      p_ = -1;
      return true;
    }
    set_scheme(std::move(buffer_));
    buffer_.clear();
    // "file" is tested first because it is special too but has states of its own.
    if (url_.scheme_ == "file") {
      state_ = State::file;
    } else if (special_ && base_ && base_->scheme_ == url_.scheme_) {
      state_ = State::special_relative_or_authority;
    } else if (special_) {
      state_ = State::special_authority_slashes;
    } else if (next_is('/')) {
      state_ = State::path_or_authority;
      ++p_;
    } else {
      // With no slash after the scheme, as in "mailto:a@b", the rest is one opaque text without
      // segments.
      url_.opaque_path_ = true;
      state_ = State::opaque_path;
    }
    return true;
  }

  bool no_scheme(int c) {
    // A relative address needs a base, and to a base with an opaque path only a fragment can be
    // added.
    if (!base_ || (base_->opaque_path_ && c != '#')) return false;
    if (base_->opaque_path_) {
      set_scheme(base_->scheme_);
      url_.opaque_path_ = true;
      url_.opaque_ = base_->opaque_;
      url_.query_ = base_->query_;
      start_fragment();
    } else {
      state_ = base_->scheme_ == "file" ? State::file : State::relative;
      --p_;
    }
    return true;
  }

  void relative(int c) {
    set_scheme(base_->scheme_);
    if (c == '/' || (special_ && c == '\\')) {
      state_ = State::relative_slash;
      return;
    }
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // The copied query belonged to the base's own path, so it goes along with the last segment.
      url_.query_.reset();
      shorten_path();
      state_ = State::path;
      --p_;
    }
  }

  // A second slash starts a new host under the base's scheme. With a single one the base's host is
  // kept and the path starts from nothing.
  void relative_slash(int c) {
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::special_authority_ignore_slashes;
    } else if (c == '/') {
      state_ = State::authority;
    } else {
      copy_authority_from_base();
      state_ = State::path;
      --p_;
    }
  }

  // Whether the text is user info or a host is known only once '@' or the end of the authority is
  // reached, so it is collected in `buffer_` until then.
  bool authority(int c) {
    if (take_run(buffer_, [](unsigned char b) {
          return b != '@' && b != '/' && b != '?' && b != '#' && b != '\\';
        })) {
      return true;
    }
    if (c == '@') {
      // A further '@' shows that the previous one belonged to the user info: "a@b@h" gives the
      // user name "a%40b" and the host "h".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char b : buffer_) {
        // Only the first ':' divides name and password. The flag outlives this call, so text
        // before a later '@' goes on in the password.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                       static_cast<unsigned char>(b), EncodeSet::userinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      // Reached by a backslash under a scheme that is not special.
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  // Empties `buffer_` only on success; after a failure the parse ends anyway.
  bool take_host(bool not_special) {
    std::string parsed;
    if (!detail::parse_host(buffer_, not_special, parsed)) return false;
    url_.host_ = std::move(parsed);
    buffer_.clear();
    return true;
  }

  bool host(int c) {
    if (take_run(buffer_, [](unsigned char b) {
          return b != ':' && b != '/' && b != '?' && b != '#' && b != '\\' && b != '[' && b != ']';
        })) {
      return true;
    }
    // The colons inside brackets belong to an IPv6 address, so in "[::1]:80" only the last one
    // starts the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty() || !take_host(!special_)) return false;
      state_ = State::port;
    } else if (ends_authority(c)) {
      // The byte that ended the host is read again by path_start.
      --p_;
      if (special_ && buffer_.empty()) return false;
      if (!take_host(!special_)) return false;
      state_ = State::path_start;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  bool port(int c) {
    if (is_ascii_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    if (!ends_authority(c)) return false;
    if (!buffer_.empty()) {
      uint32_t value = 0;
      for (char d : buffer_) {
        value = value * 10 + static_cast<uint32_t>(d - '0');
        // Checked after each digit, so the number cannot overflow however long it is: it reaches
        // at most 655359 before this returns.
        if (value > 65535) return false;
      }
      if (default_port(url_.scheme_) == value) {
        url_.port_.reset();
      } else {
        url_.port_ = static_cast<uint16_t>(value);
      }
      buffer_.clear();
    }
    state_ = State::path_start;
    --p_;
    return true;
  }

  void file(int c) {
    set_scheme("file");
    url_.host_.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
      return;
    }
    if (base_ && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        url_.query_.reset();
        if (!starts_with_windows_drive_letter(remaining_from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::path;
        --p_;
      }
      return;
    }
    state_ = State::path;
    --p_;
  }

  void file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
      return;
    }
    if (base_ && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      if (!starts_with_windows_drive_letter(remaining_from_pointer()) && !base_->path_.empty() &&
          is_normalized_windows_drive_letter(base_->path_[0]))
        url_.path_.push_back(base_->path_[0]);
    }
    state_ = State::path;
    --p_;
  }

  bool file_host(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    // The ending byte is read again by the next state in each of the cases below.
    --p_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter starts the path; the buffer carries over.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host_.emplace();
      state_ = State::path_start;
    } else {
      if (!take_host(false)) return false;
      // "localhost" means this machine, so it is stored as the empty host, the only kind
      // to_file_path accepts.
      if (*url_.host_ == "localhost") url_.host_->clear();
      state_ = State::path_start;
    }
    return true;
  }

  void path_start(int c) {
    if (special_) {
      state_ = State::path;
      if (c != '/' && c != '\\') --p_;
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      state_ = State::path;
      if (c != '/') --p_;
    }
  }

  // Collects one segment in `buffer_`, encoded as it goes, and settles it at a slash, '?', '#' or
  // the end.
  void path(int c) {
    if (take_run(buffer_, [](unsigned char b) {
          return !detail::in_encode_set(b, EncodeSet::path) && b != '/' && b != '\\';
        })) {
      return;
    }
    const bool slash = c == '/' || (special_ && c == '\\');
    if (!slash && c != kEof && c != '?' && c != '#') {
      append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
      return;
    }
    auto& segments = url_.path_;
    if (is_double_dot(buffer_)) {
      shorten_path();
      // A dot segment at the end leaves an empty one behind, which keeps the closing slash:
      // "/a/b/.." becomes "/a/".
      if (!slash) segments.emplace_back();
    } else if (is_single_dot(buffer_)) {
      if (!slash) segments.emplace_back();
    } else {
      // Only the first segment of a file address can be a drive letter. Its "C|" is written as
      // "C:", the form shorten_path looks for.
      if (url_.scheme_ == "file" && segments.empty() && is_windows_drive_letter(buffer_))
        buffer_[1] = ':';
      segments.push_back(std::move(buffer_));
    }
    // Needed after the move above and after a dot segment alike, so that the next segment starts
    // empty.
    buffer_.clear();
    if (c == '?') start_query();
    if (c == '#') start_fragment();
  }

  std::string_view in_;
  std::ptrdiff_t n_;
  // Signed, because a step may leave it at -1 so that the next one reads byte 0.
  std::ptrdiff_t p_ = 0;
  const Url* base_;
  Url& url_;
  State state_ = State::scheme_start;
  // Text whose part is not settled yet. Each state leaves it empty for the next, except file_host,
  // which passes a drive letter on to the path.
  std::string buffer_;
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

std::string Url::scheme() const {
  return scheme_;
}
std::string Url::protocol() const {
  return scheme_ + ":";
}
std::string Url::username() const {
  return username_;
}
std::string Url::password() const {
  return password_;
}
std::optional<std::string> Url::host() const {
  return host_;
}
std::string Url::hostname() const {
  return host_.value_or(std::string());
}
// Also without a value when the address named the default port of its scheme.
std::optional<uint16_t> Url::port() const {
  return port_;
}
std::string Url::port_text() const {
  return port_ ? std::to_string(*port_) : std::string();
}
bool Url::is_special() const {
  return is_special_scheme(scheme_);
}

// Each segment brings its own leading slash, so the segments "a" and "" give "/a/".
std::string Url::pathname() const {
  if (opaque_path_) return opaque_;
  std::string out;
  for (const auto& segment : path_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

// Empty both without a query and with an empty one, though the full text keeps the lone "?".
// query() tells the two apart.
std::string Url::search() const {
  return query_ && !query_->empty() ? "?" + *query_ : std::string();
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string();
}

std::optional<std::string> Url::query() const {
  return query_;
}
std::optional<std::string> Url::fragment() const {
  return fragment_;
}

// Addresses without an origin of this kind, "file" included, give the text "null".
std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob address takes the origin of the web address it wraps.
    const auto inner = parse(pathname());
    // The inner address has to be http or https, so this calls itself at most once.
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    std::string out = scheme_ + "://" + hostname();
    if (port_) {
      out += ':';  // not ":" + …: GCC 12's -Wrestrict misreads that at -O3
      out += std::to_string(*port_);
    }
    return out;
  }
  return "null";
}

// The full text is a copy of the fields, so this has to run after they change. The size worked out
// first, with 16 bytes for separators, only saves reallocations.
void Url::reserialize() {
  href_.clear();
  size_t size = scheme_.size() + username_.size() + password_.size() + opaque_.size() + 16;
  if (host_) size += host_->size();
  for (const auto& segment : path_) size += segment.size() + 1;
  if (query_) size += query_->size();
  if (fragment_) size += fragment_->size();
  href_.reserve(size);
  href_ += scheme_;
  href_.push_back(':');
  if (host_) {
    href_ += "//";
    if (!username_.empty() || !password_.empty()) {
      href_ += username_;
      // A password without a user name is written as ":password@".
      if (!password_.empty()) {
        href_.push_back(':');
        href_ += password_;
      }
      href_.push_back('@');
    }
    href_ += *host_;
    if (port_) {
      href_.push_back(':');
      href_ += std::to_string(*port_);
    }
  }
  if (opaque_path_) {
    href_ += opaque_;
  } else {
    // "/." keeps a path that starts with an empty segment from reading as a host.
    if (!host_ && path_.size() > 1 && path_[0].empty()) href_ += "/.";
    for (const auto& segment : path_) {
      href_.push_back('/');
      href_ += segment;
    }
  }
  if (query_) {
    href_.push_back('?');
    href_ += *query_;
  }
  if (fragment_) {
    href_.push_back('#');
    href_ += *fragment_;
  }
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  // Holds the repaired or cleaned text that `input` then points into, so it has to live until the
  // parser is done.
  std::string owned;
  bool ascii = true, has_tab_or_newline = false;
  for (char c : input) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    has_tab_or_newline = has_tab_or_newline || c == '\t' || c == '\n' || c == '\r';
  }
  if (!ascii && !util::unicode::is_valid_utf8(input)) {
    owned = util::unicode::sanitize_utf8(input);
    input = owned;
  }
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  // Tabs and line breaks are dropped wherever they stand, so an address broken over two lines is
  // joined again.
  if (has_tab_or_newline) {
    std::string cleaned;
    cleaned.reserve(input.size());
    for (char c : input)
      if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
    // The cleaned text is built apart from `owned`, because `input` may still be reading from it.
    owned = std::move(cleaned);
    input = owned;
  }

  Url url;
  if (!Parser(input, base, url).run()) return std::nullopt;
  url.reserialize();
  return url;
}

std::optional<Url> parse(std::string_view input, std::string_view base) {
  // A base that does not parse fails the call, even if the input is absolute and would not need
  // it.
  const auto base_url = parse(base);
  if (!base_url) return std::nullopt;
  return parse(input, &*base_url);
}

// Takes absolute paths only. The text goes through parse, so "." and ".." segments are resolved as
// in other addresses.
std::optional<Url> from_file_path(const std::filesystem::path& path) {
  const std::string& native = path.native();
  if (native.empty() || native.front() != '/') return std::nullopt;
  std::string text = "file://";
  text.reserve(text.size() + native.size());
  size_t start = 1;
  bool first = true;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string_view segment = std::string_view(native).substr(start, end - start);
    text.push_back('/');
    if (first && segment.size() == 2 && is_ascii_alpha(segment[0]) && segment[1] == ':') {
      // A folder named like a drive ("C:") must not read as one.
      text.push_back(segment[0]);
      text += "%3A";
    } else {
      append_encoded(text, segment, EncodeSet::file_path);
    }
    first = false;
    start = end + 1;
  }
  return parse(text);
}

std::optional<std::filesystem::path> to_file_path(const Url& url) {
  if (url.scheme_ != "file" || url.opaque_path_) return std::nullopt;
  // A host names another machine, which a local path cannot express.
  if (url.host_ && !url.host_->empty()) return std::nullopt;
  std::string out;
  for (const auto& segment : url.path_) {
    const std::string decoded = detail::percent_decode(segment);
    // Checked after decoding, because "%2F" would turn one segment into two and "%00" would end
    // the path early in system calls.
    if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos)
      return std::nullopt;
    out.push_back('/');
    out += decoded;
  }
  if (out.empty()) out.push_back('/');  // not `out = "/"`: GCC 12's -Wrestrict misreads that at -O3
  return std::filesystem::path(std::move(out));
}

}  // namespace url
