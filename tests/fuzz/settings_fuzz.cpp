// The settings file: whatever the text, what is read of it writes back to a form that reads
// whole, with no fault, to the same record and the same written form.
#include "tests/fuzz/fuzz_target.h"
#include "ui/core/settings.h"

VL_FUZZ_TARGET(settings) {
  auto parsed = settings::parse(fuzz::text_of(data, size));
  auto written = settings::encode(parsed.settings);
  if (!written.ok()) return 0;
  auto again = settings::parse(written.value());
  if (!again.faults.empty() || !(again.settings == parsed.settings)) __builtin_trap();
  auto rewritten = settings::encode(again.settings);
  if (!rewritten.ok() || rewritten.value() != written.value()) __builtin_trap();
  return 0;
}
