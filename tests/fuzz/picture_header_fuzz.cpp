// Picture bytes from outside: format sniffing, header-only size reads, the check before storing,
// and the decoding of a site icon.
#include <vips/vips8>

#include <span>

#include "library/enrich.h"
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
  (void)enrich::icon_png(fuzz::text_of(data, size));
  vips_error_clear();
  return 0;
}
