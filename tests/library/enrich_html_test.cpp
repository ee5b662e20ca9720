/*
 * Checks how page markup is turned into a title, a picture, a video and an ordered list of icons,
 * and how a single reference becomes an absolute web address. Everything is resolved against one
 * fixed page address, and no network is involved. The tests for titles and media are tables of
 * markup and expected values, with the markup printed on a mismatch. The others cover icon order,
 * the root fallbacks and very deep nesting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/enrich.h"

namespace {

using Strings = std::vector<std::string>;

// The file name and query are there to be dropped: "img/a.png" resolves against /blog/, not
// against post.html?x=1.
const url::Url kPage = *url::parse("https://example.com/blog/post.html?x=1");

enrich::PageMeta meta(const std::string& html) {
  return enrich::parse_meta(html, kPage);
}

// A title from a meta tag wins even when the title element stands before it. Runs of blanks and
// line breaks collapse to one space, a title of blanks alone counts as none, and unclosed tags
// ahead of the title do not hide it.
TEST(EnrichParseMeta, TitleComesFromTagsBeforeTheTitleElement) {
  struct Case {
    std::string html;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {R"(<title>Plain</title><meta property="og:title" content=" The   Real
          Title ">)",
       "The Real Title"},
      {R"(<meta name="twitter:title" content="Tweet"><title>Plain</title>)", "Tweet"},
      {"<title>  Two \n  words </title>", "Two words"},
      {R"(<meta property=" OG:TITLE " content="Keyed loosely">)", "Keyed loosely"},
      // An empty value is not a pair, so the later one counts.
      {R"(<meta property="og:title" content="  "><meta property="og:title" content="Second">)",
       "Second"},
      {"<title> </title>", std::nullopt},
      {"<p>no title at all", std::nullopt},
      {"<div><span>broken <b>markup<title>Still found</title>", "Still found"},
  };
  for (const auto& c : cases) EXPECT_EQ(meta(c.html).title, c.title) << c.html;
}

TEST(EnrichParseMeta, PictureAndVideoAreMadeAbsolute) {
  struct Case {
    std::string html;
    std::optional<std::string> image;
    std::optional<std::string> video;
  };
  // The chosen picture is not swapped for the next meta tag when its address is unusable: a data:
  // address in og:image gives no picture although twitter:image has a good one, while an image_src
  // link beside them does supply it. The more specific og:image:secure_url and og:video:url win
  // over the plain keys although they come later.
  const Case cases[] = {
      {R"(<meta property="og:image" content="img/a.png">)", "https://example.com/blog/img/a.png",
       std::nullopt},
      {R"(<base href="https://cdn.example.net/assets/"><meta property="og:image" content="a.png">)",
       "https://cdn.example.net/assets/a.png", std::nullopt},
      {R"(<meta property="og:image" content="data:image/png;base64,AAAA">
          <meta name="twitter:image" content="/t.png"><link rel="image_src" href="/src.png">)",
       "https://example.com/src.png", std::nullopt},
      {R"(<meta property="og:image" content="data:image/png;base64,AAAA">
          <meta name="twitter:image" content="/t.png">)",
       std::nullopt, std::nullopt},
      {R"(<meta property="og:image" content="/og.png">
          <meta property="og:image:secure_url" content="/secure.png">)",
       "https://example.com/secure.png", std::nullopt},
      {"<meta itemprop=\"image\" content=\"javascript:void(0)\">", std::nullopt, std::nullopt},
      {R"(<meta property="og:video" content="//media.example.org/v.mp4">
          <meta property="og:video:url" content="/preferred.mp4">)",
       std::nullopt, "https://example.com/preferred.mp4"},
  };
  for (const auto& c : cases) {
    auto m = meta(c.html);
    EXPECT_EQ(m.image, c.image) << c.html;
    EXPECT_EQ(m.video, c.video) << c.html;
  }
}

TEST(EnrichParseMeta, IconsAreOrderedByScoreThenTheRootFallbacks) {
  // The markup is out of score order, so the result shows real sorting. The 57x57 touch icon
  // scores 67 and passes the 64x64 one only through its bonus of 10. " 64 X 64" still parses
  // despite blanks and a capital X, and "fancy-icon" is dropped because containing the word "icon"
  // is not enough.
  auto m = meta(R"(
      <link rel="icon" sizes="16x16" href="/16.png">
      <link rel="apple-touch-icon" href="/apple.png">
      <link rel="icon" type="image/svg+xml" href="/vector">
      <link rel="shortcut icon" sizes="any" href="/any.png">
      <link rel="fancy-icon" href="/not-an-icon.png">
      <link rel="apple-touch-icon-precomposed" sizes="57x57" href="/old.png">
      <link rel="icon" sizes=" 64 X 64" href="https://example.com/64.png">)");
  // The two root addresses come last, even behind the vector icon with its negative score.
  EXPECT_EQ(m.icons, (Strings{
                         "https://example.com/apple.png",  // 180 + 10
                         "https://example.com/old.png",    // 57 + 10
                         "https://example.com/64.png",     // 64
                         "https://example.com/any.png",    // "any" reads as 32
                         "https://example.com/16.png",     // 16
                         "https://example.com/vector",     // svg: -1000
                         "https://example.com/apple-touch-icon.png",
                         "https://example.com/favicon.ico",
                     }));
}

TEST(EnrichParseMeta, FallbacksComeFromThePageNotTheBase) {
  auto m = meta(R"(<base href="https://cdn.example.net/x/">
      <link rel="icon" href="https://example.com/favicon.ico">
      <link rel="icon" href="https://example.com/favicon.ico">)");
  // Both links and the root fallback name the same favicon.ico, which is listed once. Fallbacks
  // built from the base element would show cdn.example.net here.
  EXPECT_EQ(m.icons, (Strings{"https://example.com/favicon.ico",
                              "https://example.com/apple-touch-icon.png"}));
}

TEST(EnrichParseMeta, EndlesslyNestedMarkupIsReadOnlyToAReasonableDepth) {
  // Each round opens a div and a span, and the stray end tag closes neither, so 200 rounds leave
  // 400 elements open. The title stands before the nesting and the picture after it, so the
  // picture tells whether reading got to the end.
  auto nested = [](int levels) {
    std::string html = "<title>Deep</title>";
    for (int i = 0; i < levels; ++i) html += "<div><span></x>";
    return html + R"(<meta property="og:image" content="/late.png">)";
  };
  auto shallow = meta(nested(200));
  EXPECT_EQ(shallow.image, "https://example.com/late.png");
  // Read whole, this would keep the parser busy for many minutes.
  auto deep = meta(nested(100000));
  // Stopping at the depth limit keeps what was found before it instead of failing the page.
  EXPECT_EQ(deep.title, "Deep");
  EXPECT_EQ(deep.image, std::nullopt);
}

TEST(EnrichAbsoluteUrl, KeepsOnlyWebAddresses) {
  EXPECT_EQ(enrich::absolute_url(kPage, "  ../up.png \n"), "https://example.com/up.png");
  // Plain URL resolution would turn an empty reference into the page's own address; here it must
  // give nothing.
  EXPECT_EQ(enrich::absolute_url(kPage, ""), std::nullopt);
  EXPECT_EQ(enrich::absolute_url(kPage, "mailto:someone@example.com"), std::nullopt);
  EXPECT_EQ(enrich::absolute_url(kPage, "data:,x"), std::nullopt);
}

}  // namespace
