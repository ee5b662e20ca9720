/*
 * Picks the unit by comparing the count with 1024 and 1024 × 1024; megabytes are the largest, so
 * bigger files just show larger numbers.
 */
#include "ui/core/size_text.h"

#include <fmt/format.h>

namespace core {

namespace {

constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1024 * 1024;

}  // namespace

std::string size_text(uint64_t bytes) {
  if (bytes < kKilobyte) return fmt::format("{} B", bytes);
  if (bytes < kMegabyte) {
    // The unit is chosen before rounding, so 1048575 bytes read "1024 KB".
    return fmt::format("{:.0f} KB", static_cast<double>(bytes) / kKilobyte);
  }
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / kMegabyte);
}

}  // namespace core
