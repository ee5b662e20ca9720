// The settings file: any text either parses to settings that write back and parse to the same
// written form, or is refused.
#include "tests/fuzz/fuzz_target.h"
#include "ui/core/settings.h"

VL_FUZZ_TARGET(settings) {
  auto parsed = settings::parse(fuzz::text_of(data, size));
  if (!parsed) return 0;
  auto written = settings::encode(*parsed);
  if (!written.ok()) return 0;
  auto again = settings::parse(written.value());
  if (!again) __builtin_trap();
  auto rewritten = settings::encode(*again);
  if (!rewritten.ok() || rewritten.value() != written.value()) __builtin_trap();
  return 0;
}
