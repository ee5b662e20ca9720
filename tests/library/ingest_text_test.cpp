/*
 * Checks the text side of ingest: reading typed text as a web address, telling picture addresses
 * from others, and deriving titles and file stems. Most tests walk a table of inputs and expected
 * results, and the last one builds whole text and link items from the same kinds of input. The two
 * helpers below turn optional results into values that the checks can compare or use directly.
 */
#include <gtest/gtest.h>

#include "library/ingest.h"

namespace {

// Flattens the result to its address text, so a refusal and a wrongly normalized address both show
// in a single comparison.
std::optional<std::string> web(std::string_view text) {
  auto u = ingest::parse_web_url(text);
  if (!u) return std::nullopt;
  return u->href();
}

// EXPECT does not stop the test, so an empty Url stands in after a failed parse instead of reading
// an empty optional.
url::Url must_parse(std::string_view text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u.has_value()) << text;
  return u ? *u : url::Url{};
}

TEST(IngestText, ParseWebUrlAcceptsAddresses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  https://EXAMPLE.com  ", "https://example.com/"},
      {"\thttp://a.b/c?d#e\n", "http://a.b/c?d#e"},
      {"example.com/path/x?q=1", "https://example.com/path/x?q=1"},
      {"news.bbc.co.uk", "https://news.bbc.co.uk/"},
      {"my-site.io#top", "https://my-site.io/#top"},
  };
  for (const auto& c : cases) EXPECT_EQ(web(c.in), c.out) << c.in;
}

// Without a scheme the bar is higher: a port or a user name is refused, and so is a last label
// such as "c" or "c0m".
TEST(IngestText, ParseWebUrlRefusesEverythingElse) {
  for (const char* text :
       {"", "   ", "localhost", "example.c0m", "example.c", "user@example.com/x",
        "example.com:8080", "two words.com", "https://a.com/x y", "ftp://example.com/",
        "mailto:someone@example.com", "javascript:alert(1)", "exa_mple.com", "a.com\u00a0b"})
    EXPECT_EQ(web(text), std::nullopt) << text;
}

// Only an extension on the path counts, in either letter case; "f=a.png" in the query and a bare
// "/png" do not.
TEST(IngestText, UrlLooksLikeImage) {
  EXPECT_TRUE(ingest::url_looks_like_image(must_parse("https://x.com/a/PHOTO.JPG?size=large")));
  EXPECT_TRUE(ingest::url_looks_like_image(must_parse("https://x.com/i.avif#f")));
  EXPECT_FALSE(ingest::url_looks_like_image(must_parse("https://x.com/view.php?f=a.png")));
  EXPECT_FALSE(ingest::url_looks_like_image(must_parse("https://x.com/png")));
  EXPECT_FALSE(ingest::url_looks_like_image(must_parse("https://x.com/")));
}

// Escapes are decoded before the last segment is taken, so "a%2Fb.png" gives "b". A broken escape
// such as "%zz" stays as typed, and a byte that is not UTF-8 becomes U+FFFD.
TEST(IngestText, UrlFileStem) {
  struct Case {
    const char* url;
    const char* stem;
  } cases[] = {
      {"https://x.com/p/summer%20beach.jpeg", "summer beach"},
      {"https://x.com/gallery/", "Image"},
      {"https://x.com", "Image"},
      {"https://x.com/.hidden", ".hidden"},
      {"https://x.com/100%25.png", "100%"},
      {"https://x.com/a%zzb.png", "a%zzb"},
      {"https://x.com/a%2Fb.png", "b"},
      {"https://x.com/..%2F", "../"},
      {"https://x.com/archive.tar.gz", "archive.tar"},
      {"https://x.com/%FF.png", "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(ingest::url_file_stem(must_parse(c.url)), c.stem) << c.url;
}

// One semicolon still reads as prose, but two read as code. Length 300 passes and 301 is refused,
// not shortened.
TEST(IngestText, PlausibleTitle) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"  Hello \n  world ", "Hello world"},
      {"function(){ return 1; }", std::nullopt},
      {"} closing then opening {", std::nullopt},
      {"a; b; c", std::nullopt},
      {"a; b", "a; b"},
      {"<title>x</title>", std::nullopt},
      {"see https://x.com", std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
      {std::string(300, 'x'), std::string(300, 'x')},
      {std::string(301, 'x'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ingest::plausible_title(c.in), c.out) << c.in;
  // Counted in characters, not bytes.
  std::string accents;
  // These 300 characters take 600 bytes in UTF-8, so a byte limit would refuse them.
  for (int i = 0; i < 300; ++i) accents += "é";
  EXPECT_EQ(ingest::plausible_title(accents), accents);
}

TEST(IngestText, TextTitle) {
  EXPECT_EQ(ingest::text_title("\n\n   Shopping list  \r\nmilk\n"), "Shopping list");
  EXPECT_EQ(ingest::text_title(" \n\t\r\n  \n"), "");
  EXPECT_EQ(ingest::text_title(std::string(100, 'a')), std::string(60, 'a'));
  std::string long_accents;
  for (int i = 0; i < 70; ++i) long_accents += "ü";
  std::string cut;
  // A cut at 60 bytes would leave 30 of these two-byte letters.
  for (int i = 0; i < 60; ++i) cut += "ü";
  EXPECT_EQ(ingest::text_title(long_accents), cut);
}

// A blank note has an empty title, whereas a link without a usable title has none at all.
TEST(IngestText, NewTextAndNewLink) {
  auto note = ingest::new_text("\n  First line\nsecond  \n", std::string("https://src.example/"));
  EXPECT_EQ(note.kind, records::ItemKind::Text);
  EXPECT_EQ(note.note, "First line\nsecond");
  EXPECT_EQ(note.title, "First line");
  EXPECT_EQ(note.sourceURL, "https://src.example/");
  auto blank = ingest::new_text("   ", std::nullopt);
  EXPECT_EQ(blank.title, "");
  EXPECT_FALSE(blank.sourceURL.has_value());

  auto link = ingest::new_link("https://a.example/x", std::string("  A   page "));
  EXPECT_EQ(link.kind, records::ItemKind::Link);
  EXPECT_EQ(link.sourceURL, "https://a.example/x");
  EXPECT_EQ(link.title, "A page");
  EXPECT_FALSE(ingest::new_link("https://a.example/", std::string("{x}")).title.has_value());
  EXPECT_FALSE(ingest::new_link("https://a.example/", std::nullopt).title.has_value());
}

}  // namespace
