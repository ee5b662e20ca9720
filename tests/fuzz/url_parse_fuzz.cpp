// Web addresses: the URL parser with and without a base, and the adding path's reading of an
// address in pasted text. Input: "<address>\n<base>" (the base optional).
#include "library/ingest.h"
#include "library/url.h"
#include "tests/fuzz/fuzz_target.h"

VL_FUZZ_TARGET(url_parse) {
  const std::string_view text = fuzz::text_of(data, size);
  const size_t cut = text.find('\n');
  const std::string_view input = text.substr(0, cut);
  if (auto alone = url::parse(input)) {
    // A serialised address parses again to itself.
    auto again = url::parse(alone->href());
    if (!again || again->href() != alone->href()) __builtin_trap();
    (void)url::to_file_path(*alone);
  }
  if (cut != std::string_view::npos) {
    if (auto base = url::parse(text.substr(cut + 1))) {
      if (auto joined = url::parse(input, &*base)) (void)joined->origin();
    }
  }
  if (auto web = ingest::parse_web_url(input)) {
    (void)ingest::url_file_stem(*web);
    (void)ingest::url_looks_like_image(*web);
  }
  (void)ingest::plausible_title(input);
  (void)ingest::text_title(text);
  (void)url::percent_decode(input);
  return 0;
}
