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
  (void)ingest::picture_size(bytes);
  (void)ingest::prepare_image_bytes(bytes);
  (void)enrich::icon_png(fuzz::text_of(data, size));
  vips_error_clear();
  return 0;
}
