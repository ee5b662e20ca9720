/*
 * Checks url::parse and the parts of the Url it returns, first against the web-platform-tests JSON
 * data, then with small tables for hosts, ports, file addresses and file paths. The data's text
 * goes through replace_lone_surrogates before the JSON reader sees it, and its objects then go to
 * check_case, where an empty string means a pass. The conformance test counts the passes and
 * reports other results unless the input is in kKnownFailures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "library/url.h"

namespace {

using nlohmann::json;

// Cases of the web-platform-tests data that are known not to pass, with why.
const std::set<std::string> kKnownFailures = {
    // U+2603 SNOWMAN: symbols are valid in UTS #46 but disallowed by IDNA2008,
    // whose code point rules libidn2 applies even in its UTS #46 mode.
    "ftp://%e2%98%83",
    "https://%e2%98%83",
};

// The data holds lone UTF-16 surrogates ("\ud800"), which the JSON reader
// rejects; a browser would see them as U+FFFD once the text is UTF-8.
std::string replace_lone_surrogates(const std::string& text) {
  // The length test comes first, so the caller can ask about i + 6 near the end of the text and
  // simply get false.
  const auto surrogate_at = [&](size_t i, unsigned lo, unsigned hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    const unsigned v = std::stoul(text.substr(i + 2, 4), nullptr, 16);
    return v >= lo && v <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    // Any other escape is copied as a pair. Otherwise the second backslash of an escaped backslash
    // followed by ud800 would be taken for the start of a surrogate escape.
    if (text[i + 1] != 'u') {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    // A proper pair must be tried before the lone case, which would match its first half too.
    // Twelve characters are copied, and i moves by 11 because the loop adds one more.
    if (surrogate_at(i, 0xD800, 0xDBFF) && surrogate_at(i + 6, 0xDC00, 0xDFFF)) {
      out.append(text, i, 12);
      i += 11;
    } else if (surrogate_at(i, 0xD800, 0xDFFF)) {
      // The replacement is six characters long like the escape it stands in for, so the output
      // does not outgrow the space reserved.
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 6);
      i += 5;
    }
  }
  return out;
}

// The web-platform-tests data (tests/data/), null when it cannot be read.
json load_cases() {
  std::ifstream file(std::string(VELLORAN_TESTDATA_DIR) + "/urltestdata.json");
  if (!file) return nullptr;
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

// Compares one case; empty when it passes, else what differed.
std::string check_case(const json& c) {
  const std::string input = c["input"];
  std::optional<url::Url> base_url;
  // The key itself must be present, with null for no base, because operator[] on a const json
  // object does not handle a missing key.
  if (!c["base"].is_null()) {
    base_url = url::parse(c["base"].get<std::string>());
    // With an unusable base the input cannot be resolved, so this counts as a pass when the case
    // expects failure.
    if (!base_url) return c.value("failure", false) ? "" : "base did not parse";
  }
  const auto parsed = url::parse(input, base_url ? &*base_url : nullptr);
  if (c.value("failure", false)) return parsed ? "parsed as " + parsed->href() : "";
  if (!parsed) return "did not parse";
  const url::Url& u = *parsed;
  std::string host = u.hostname();
  // This tests whether a port is present, not its value, so port 0 would still be added while a
  // dropped default port is not.
  if (u.port()) host.append(":").append(u.port_text());  // not ":" + …: -Wrestrict at -O3
  const std::pair<const char*, std::string> fields[] = {
      {"href", u.href()},
      {"protocol", u.protocol()},
      {"username", u.username()},
      {"password", u.password()},
      {"host", host},
      {"hostname", u.hostname()},
      {"port", u.port_text()},
      {"pathname", u.pathname()},
      {"search", u.search()},
      {"hash", u.hash()},
      {"origin", u.origin()},
  };
  std::string diff;
  for (const auto& [name, actual] : fields) {
    // A field the case leaves out is not compared; the others are all checked, so one message
    // lists each difference.
    if (!c.contains(name)) continue;
    const std::string expected = c[name];
    if (expected != actual) diff += std::string(name) + "=" + actual + " (want " + expected + ") ";
  }
  return diff;
}

TEST(UrlConformance, PlatformTestData) {
  const json cases = load_cases();
  ASSERT_FALSE(cases.is_null()) << "cannot read " VELLORAN_TESTDATA_DIR "/urltestdata.json";
  int total = 0, passed = 0;
  for (const auto& c : cases) {
    // Array elements that are not objects, such as strings, hold no input and are left out of the
    // total.
    if (!c.is_object()) continue;
    ++total;
    const std::string input = c["input"];
    const std::string base = c["base"].is_null() ? "(none)" : c["base"].get<std::string>();
    const std::string diff = check_case(c);
    if (diff.empty()) {
      ++passed;
    } else if (!kKnownFailures.contains(input)) {
      ADD_FAILURE() << "input '" << input << "' base '" << base << "': " << diff;
    }
  }
  std::cout << "url conformance: " << passed << " of " << total << " cases pass\n";
  // Guards against a data file that parses but holds too few cases to mean anything.
  EXPECT_GT(total, 500);
  // Passes and known failures must add up exactly, so a listed case that begins to pass, or one no
  // longer in the data, fails here until the set is updated.
  EXPECT_EQ(passed + static_cast<int>(kKnownFailures.size()), total);
}

TEST(Url, RelativeInputNeedsABase) {
  for (const char* input : {"example.com", "/path", "//host/path", "?q", "#f", ""}) {
    EXPECT_FALSE(url::parse(input)) << input;
  }
  // The base path /a/b/ ends in an empty segment, which is dropped; the two dots then remove b,
  // leaving /a/ for c.
  const auto resolved = url::parse("../c?x#y", "http://h/a/b/");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->href(), "http://h/a/c?x#y");
  // A mailto address has no hierarchical path, so it cannot serve as a base for a relative input.
  EXPECT_FALSE(url::parse("x", "mailto:someone@example.com"));
}

TEST(Url, HostsAreLowerCasedAndInAsciiForm) {
  struct Case {
    const char* input;
    const char* host;
  };
  // In the numeric hosts the last number fills the remaining bytes: 0x7f.1 is 127 followed by 1 in
  // three bytes, and 3232235521 is 0xC0A80001. The last row has two zero runs of equal length, and
  // the first is the one shortened.
  const Case cases[] = {
      {"http://EXAMPLE.com", "example.com"},
      {"https://bücher.de", "xn--bcher-kva.de"},
      {"https://WWW.Bücher.DE./x", "www.xn--bcher-kva.de."},
      {"https://xn--BCHER-kva.de", "xn--bcher-kva.de"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://3232235521/", "192.168.0.1"},
      {"http://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
      {"http://[1:0:0:2::3:0]/", "[1::2:0:0:3:0]"},
  };
  for (const auto& c : cases) {
    const auto u = url::parse(c.input);
    ASSERT_TRUE(u) << c.input;
    EXPECT_EQ(u->host(), c.host) << c.input;
  }
  // Among these, 256 does not fit a byte, 999999999999 does not fit 32 bits, and an IPv6 address
  // may hold the double colon once.
  for (const char* bad : {"http://a..b%/", "http://1.2.3.256/", "http://[::1::]/",
                          "http://xn--a.com/", "http://ex ample.com/", "http://999999999999/"}) {
    EXPECT_FALSE(url::parse(bad)) << bad;
  }
}

TEST(Url, Ipv6HostKeepsBracketsAndPortIsSeparate) {
  const auto u = url::parse("http://[::1]:8080/");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host(), "[::1]");
  EXPECT_EQ(u->port(), 8080);
  EXPECT_EQ(u->href(), "http://[::1]:8080/");
  // 443 is the default for https, so it is reported as absent and left out of the href.
  const auto default_port = url::parse("https://example.com:443/");
  ASSERT_TRUE(default_port);
  EXPECT_EQ(default_port->port(), std::nullopt);
  EXPECT_EQ(default_port->href(), "https://example.com/");
}

TEST(Url, FileAddresses) {
  struct Case {
    const char* input;
    const char* base;
    const char* href;
  };
  // A drive letter is kept when dots climb above it, its pipe form becomes a colon, and localhost
  // becomes an empty host.
  const Case cases[] = {
      {"file:///C|/a/../../b", nullptr, "file:///C:/b"},
      {"file://C:/x", nullptr, "file:///C:/x"},
      {"file://localhost/etc/hosts", nullptr, "file:///etc/hosts"},
      {"file://Server.Example/share", nullptr, "file://server.example/share"},
      {"file:\\\\host\\dir\\f", nullptr, "file://host/dir/f"},
      {"d.txt", "file:///C:/a/b.txt", "file:///C:/a/d.txt"},
      {"/d.txt", "file:///C:/a/b.txt", "file:///C:/d.txt"},
      {"D|/z", "file:///C:/a/b.txt", "file:///D:/z"},
      {"..", "file:///C:/", "file:///C:/"},
  };
  for (const auto& c : cases) {
    // Building a string_view from a null pointer is undefined, so rows without a base take the
    // one-argument call.
    const auto u = c.base ? url::parse(c.input, std::string_view(c.base)) : url::parse(c.input);
    ASSERT_TRUE(u) << c.input;
    EXPECT_EQ(u->href(), c.href) << c.input;
  }
}

TEST(Url, FilePathsRoundTrip) {
  struct Case {
    const char* path;
    const char* href;
  };
  // Characters that would be read as address syntax are escaped, and so is the byte 0xFF, which is
  // not valid UTF-8, so the same path comes back.
  const Case cases[] = {
      {"/a b/c", "file:///a%20b/c"},
      {"/", "file:///"},
      {"/tmp/50%#1?.txt", "file:///tmp/50%25%231%3F.txt"},
      {"/C:/back\\slash|pipe", "file:///C%3A/back%5Cslash%7Cpipe"},
      {"/café/\xff", "file:///caf%C3%A9/%FF"},
  };
  for (const auto& c : cases) {
    const auto u = url::from_file_path(c.path);
    ASSERT_TRUE(u) << c.path;
    EXPECT_EQ(u->href(), c.href);
    EXPECT_EQ(url::to_file_path(*u), std::filesystem::path(c.path));
  }
  EXPECT_FALSE(url::from_file_path("relative/path"));
  // Refused in turn are another scheme, a file address with a host, and an escaped slash, which
  // would decode into a separator the address did not have.
  EXPECT_FALSE(url::to_file_path(*url::parse("https://example.com/a")));
  EXPECT_FALSE(url::to_file_path(*url::parse("file://server/share/a")));
  EXPECT_FALSE(url::to_file_path(*url::parse("file:///a%2Fb")));
}

}  // namespace
