// A site icon as a server sent it: sniffed, decoded with the loader of its format, checked
// against the size limits, shrunk and written as PNG.
#include <vips/vips8>

#include "library/enrich.h"
#include "tests/fuzz/fuzz_target.h"

VL_FUZZ_TARGET(site_icon) {
  static const bool started = VIPS_INIT("fuzz") == 0;
  if (!started) __builtin_trap();
  (void)enrich::icon_png(fuzz::text_of(data, size));
  vips_error_clear();
  return 0;
}
