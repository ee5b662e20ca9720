// Web addresses parsed and serialised by the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url {

// A parsed absolute URL. Field texts are as the standard serialises them
// (percent-encoded, host in ASCII/punycode, IPv6 host with brackets).
class Url {
 public:
  // The whole serialisation ("href").
  const std::string& href() const { return href_; }
  std::string scheme() const;    // "https" (no ":")
  std::string protocol() const;  // "https:"
  std::string username() const;
  std::string password() const;
  // The serialised host ("example.com", "[::1]", "1.2.3.4"), or nothing.
  std::optional<std::string> host() const;
  std::string hostname() const;          // host or ""
  std::optional<uint16_t> port() const;  // nothing when default or absent
  std::string port_text() const;         // "" or "8080"
  std::string pathname() const;
  std::string search() const;                // "" or "?q"
  std::string hash() const;                  // "" or "#f"
  std::optional<std::string> query() const;  // without "?"
  std::optional<std::string> fragment() const;
  std::string origin() const;  // "null" for opaque origins
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const;
  // Path segments (empty for an opaque path).
  const std::vector<std::string>& path_segments() const { return path_; }

  // Internals, filled by the parser.
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<uint16_t> port_;
  std::vector<std::string> path_;
  std::string opaque_;  // the path when `opaque_path_`
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;

  void reserialize();
};

// Parses `input` against an optional base; nothing on failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
std::optional<Url> parse(std::string_view input, std::string_view base);

// Percent-decodes text ("%20" → " "); a "%" not followed by two hex digits stays.
std::string percent_decode(std::string_view text);

// The "file:" URL of an absolute path ("/a b" → "file:///a%20b").
std::optional<Url> from_file_path(const std::filesystem::path& path);
// The path of a "file:" URL, or nothing.
std::optional<std::filesystem::path> to_file_path(const Url& url);

}  // namespace url
