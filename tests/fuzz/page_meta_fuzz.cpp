// Web pages read for a link: the title, picture and icon choice with `<base>` handling, and the
// first picture of dropped HTML.
#include "library/enrich.h"
#include "library/url.h"
#include "tests/fuzz/fuzz_target.h"

VL_FUZZ_TARGET(page_meta) {
  static const url::Url page = *url::parse("https://example.com/articles/one.html?x=1");
  const enrich::PageMeta meta = enrich::parse_meta(fuzz::text_of(data, size), page);
  (void)meta;
  return 0;
}
