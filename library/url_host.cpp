/*
 * Turns the raw host text of an address into its canonical serialised form, or rejects it.
 * parse_host picks the route: a leading "[" means IPv6, a non-special scheme gets only a byte
 * check and encoding, and anything else is percent-decoded, converted to ASCII label by label,
 * then tested for being an IPv4 address in disguise. The numeric routes parse to integers and
 * print them again, so different spellings of one address end up identical. No state is kept
 * between calls.
 */
#include <idn2.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

#include "library/url_detail.h"
#include "library/util/unicode.h"

namespace url::detail {

namespace {

// '%' is absent from this list, so an opaque host may keep its escapes; the domain check below
// adds it.
bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_byte(unsigned char c) {
  return c <= 0x1f || c == '%' || c == 0x7f || is_forbidden_host_byte(c);
}

// ---- IPv4 ----

constexpr uint64_t kTooBig = uint64_t{1} << 32;

// One dot-separated part of an IPv4 address: decimal, "0x" hex or "0" octal.
// Values past 2^32 are clamped there, which every caller rejects.
std::optional<uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : s) {
    int digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    // Clamping on each digit keeps the next multiplication far below the 64-bit limit, however
    // long the input is.
    if (value > kTooBig) value = kTooBig;
  }
  return value;
}

// True when the last label (ignoring one trailing dot) is a number, which makes
// the whole host an IPv4 address (or invalid).
bool ends_in_number(std::string_view host) {
  if (host.empty()) return false;
  if (host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // The digit test is needed besides the parse: "09" is not valid octal, yet it must still count
  // as a number so that the host is rejected instead of passing as a domain.
  return all_digits || parse_ipv4_number(last).has_value();
}

// Accepts one to four parts, the last of which fills all remaining bytes. "1.2.3" gives 3 + (1 <<
// 24) + (2 << 16), which is 1.2.0.3. An empty part, as in "1..2", fails.
std::optional<uint32_t> parse_ipv4(std::string_view host) {
  if (!host.empty() && host.back() == '.' && host.size() > 1) host.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Checked before the store, so a fifth part fails instead of writing past the array.
    if (count == numbers.size()) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i)
    if (numbers[i] > 255) return std::nullopt;
  const uint64_t last = numbers[count - 1];
  // The limit depends on the number of parts: 256 with four, 65536 with three, 2^32 with one. The
  // comparison must stay ">=" because clamped values equal 2^32 exactly.
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(address);
}

void append_ipv4(std::string& out, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xff);
    if (shift > 0) out.push_back('.');
  }
}

// ---- IPv6 ----

using Ipv6 = std::array<uint16_t, 8>;

// Pieces are stored from the left as they are read; when "::" was seen, those after it are moved
// to the right end afterwards. Without "::", exactly eight pieces are required.
std::optional<Ipv6> parse_ipv6(std::string_view in) {
  Ipv6 address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  // Reading past the end yields -1, which matches no character test, so lookahead needs no bounds
  // checks.
  const auto at = [&](size_t i) -> int {
    return i < in.size() ? static_cast<unsigned char>(in[i]) : -1;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The "::" itself uses up one zero piece, and `compress` is the index of the first piece after
    // it.
    compress = ++piece;
  }
  while (at(p) != -1) {
    // Also protects the array: every write below relies on `piece` being under 8.
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && is_ascii_hex(at(p))) {
      const int c = at(p);
      value =
          value * 16 + static_cast<unsigned>(is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits just read as hex belong to the first decimal number, so go back and read them
      // again.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> part;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const unsigned digit = static_cast<unsigned>(at(p) - '0');
          if (!part) {
            part = digit;
          } else if (*part == 0) {
            // A leading zero is refused here, so "01" fails although "0" is fine.
            return std::nullopt;
          } else {
            part = *part * 10 + digit;
          }
          if (*part > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share a piece: 1 and then 2 give 0x0102, and the index moves on after the
        // second and fourth.
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" fails while "1::" goes on to the
      // compression branch.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece] = static_cast<uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // For "1::2", `compress` is 2 and `piece` is 3, so one swap moves the 2 from index 2 to index
    // 7 and leaves zeros between.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void append_ipv6(std::string& out, const Ipv6& address) {
  // The first longest run of two or more zero pieces is written as "::".
  size_t best_start = 8, best_len = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Strictly greater, so the earlier of two equal runs wins: 1:0:0:2:0:0:3:4 becomes
    // [1::2:0:0:3:4].
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  for (size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After the first piece, the preceding one has already written a colon, so one more
      // completes the "::".
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 0xf;
      // Leading zeros are dropped, but the last nibble is always written so that a zero piece
      // prints as "0".
      if (nibble != 0 || started || shift == 0) {
        out.push_back(kHex[nibble]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

// ---- Domains ----

struct IdnFree {
  void operator()(char* p) const { idn2_free(p); }
};

// Non-transitional UTS #46 processing of one piece of a domain by libidn2.
bool idn_to_ascii(const std::string& text, std::string& out) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(text.c_str(), &raw, IDN2_NONTRANSITIONAL);
  // Takes ownership before the result code is looked at, so the buffer is released on every path.
  const std::unique_ptr<char, IdnFree> result(raw);
  if (rc != IDN2_OK || !result) return false;
  out += result.get();
  return true;
}

// Length of the label separator at `i` ('.', U+3002, U+FF0E or U+FF61), or 0.
size_t separator_at(std::string_view s, size_t i) {
  if (s[i] == '.') return 1;
  if (i + 2 >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x82) return 3;
  if (b0 == 0xEF && b1 == 0xBC && b2 == 0x8E) return 3;
  if (b0 == 0xEF && b1 == 0xBD && b2 == 0xA1) return 3;
  return 0;
}

// Appends the ASCII form of one label. ASCII labels are lower-cased here, and
// "xn--" labels must decode to a valid name that encodes back to themselves;
// other labels go through libidn2.
bool append_label(std::string_view label, std::string& out) {
  bool ascii = true;
  for (char c : label) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return idn_to_ascii(std::string(label), out);
  const size_t start = out.size();
  for (char c : label) out.push_back(ascii_lower(c));
  const std::string_view lowered = std::string_view(out).substr(start);
  if (!lowered.starts_with("xn--")) return true;
  std::string checked;
  // Converted into a separate string because `lowered` is a view into `out`, which must not
  // reallocate while it is in use.
  return idn_to_ascii(std::string(lowered), checked) && checked == lowered;
}

// Empty labels are kept, so "a." keeps its trailing dot.
bool domain_to_ascii(std::string_view domain, std::string& out) {
  out.clear();
  out.reserve(domain.size());
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    // The end of the text counts as a separator, so the last label goes through the same path as
    // the others.
    const size_t sep = i < domain.size() ? separator_at(domain, i) : 1;
    if (sep == 0) continue;
    if (!append_label(domain.substr(start, i - start), out)) return false;
    if (i >= domain.size()) break;
    out.push_back('.');
    i += sep - 1;
    start = i + 1;
  }
  if (out.empty()) return false;
  // Tested on the result, so characters that arrived as escapes are caught too: "a%2Fb" has become
  // "a/b" by now and fails.
  for (char c : out)
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return false;
  return true;
}

// Forbidden bytes are tested before encoding, so a tab fails instead of turning into an escape.
// Empty input succeeds with an empty host.
bool parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input)
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return false;
  out.clear();
  append_encoded(out, input, EncodeSet::c0_control);
  return true;
}

}  // namespace

// Use `out` only when this returns true; a failed domain can leave partial text in it.
bool parse_host(std::string_view input, bool not_special, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return false;
    out.clear();
    append_ipv6(out, *address);
    return true;
  }
  if (not_special) return parse_opaque_host(input, out);
  if (input.empty()) return false;

  std::string decoded;
  // May later point into `decoded`, which is therefore declared in the outer scope.
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (!util::unicode::is_valid_utf8(decoded)) decoded = util::unicode::sanitize_utf8(decoded);
    domain = decoded;
  }
  if (!domain_to_ascii(domain, out)) return false;
  // Must follow the ASCII conversion so that escaped digits are recognised: "%31.2" becomes "1.2"
  // and is then written as 1.0.0.2.
  if (ends_in_number(out)) {
    const auto address = parse_ipv4(out);
    if (!address) return false;
    out.clear();
    append_ipv4(out, *address);
  }
  return true;
}

}  // namespace url::detail
