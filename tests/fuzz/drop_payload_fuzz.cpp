// What another application drops or pastes, past the MIME access: the bytes of a text type
// decoded (UTF-8, or UTF-16 with or without a byte-order mark), a Firefox link split into its
// address and title, and the first picture of dropped HTML.
#include "library/util/unicode.h"
#include "tests/fuzz/fuzz_target.h"
#include "ui/desktop/drop_payload.h"

VL_FUZZ_TARGET(drop_payload) {
  const std::string_view bytes = fuzz::text_of(data, size);
  const std::string text = desktop::drop::decode_text(bytes);
  if (!util::unicode::is_valid_utf8(text)) __builtin_trap();
  const desktop::drop::MozUrl moz = desktop::drop::split_moz_url(text);
  if (moz.url.find('\n') != std::string::npos) __builtin_trap();
  if (moz.title && moz.title->find('\n') != std::string::npos) __builtin_trap();
  (void)desktop::drop::has_content(text);

  for (std::string_view html : {bytes, std::string_view(text)}) {
    if (auto image = desktop::drop::first_image(html)) {
      // An address is one the page wrote: http or https.
      if (const auto* address = std::get_if<std::string>(&*image)) {
        if (!address->starts_with("http://") && !address->starts_with("https://")) __builtin_trap();
      }
    }
  }
  return 0;
}
