/*
 * Reads VELLORAN_DEMO afresh on each call; a value that is not valid UTF-8 counts as unset.
 */
#include "ui/core/demo_value.h"

#include <cstdlib>

#include "library/util/unicode.h"

namespace core {

std::optional<std::string> demo_value() {
  const char* value = std::getenv("VELLORAN_DEMO");
  if (!value || !util::unicode::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace core
