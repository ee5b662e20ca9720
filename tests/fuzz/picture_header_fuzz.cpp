// Picture bytes from outside: format sniffing, header-only size reads and the check before
// storing. The site icon decoding has its own target (site_icon): it decodes every picture in
// full, and beside it the header readers would get a fraction of the run.
#include <vips/vips8>

#include <span>

#include "library/ingest.h"
#include "tests/fuzz/fuzz_target.h"

VL_FUZZ_TARGET(picture_header) {
  static const bool started = VIPS_INIT("fuzz") == 0;
  if (!started) __builtin_trap();
  const std::span<const uint8_t> bytes(data, size);
  (void)ingest::sniff_image_format(bytes);
  const auto size_read = ingest::picture_size(bytes);
  // Storing re-encodes some formats in full, up to the decode limit: a few bytes may rightly
  // declare a picture that takes seconds to decode. Only pictures of ordinary size are stored
  // here, so that the run stays on the readers.
  constexpr float kMaxStoredSide = 1024;
  if (!size_read || (size_read->width <= kMaxStoredSide && size_read->height <= kMaxStoredSide))
    (void)ingest::prepare_image_bytes(bytes);
  vips_error_clear();
  return 0;
}
