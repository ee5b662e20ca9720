/*
 * Writes a number's decimal digits with commas and, when asked, its noun after them.
 */
#include "ui/core/count_text.h"

namespace core {

namespace {

// Digits between two commas.
constexpr size_t kDigitGroup = 3;

}  // namespace

std::string count_text(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / kDigitGroup);
  for (size_t i = 0; i < digits.size(); ++i) {
    // The digits still to come decide the comma: in 15000, three remain at i = 2, giving "15,000";
    // i > 0 keeps 999 from becoming ",999".
    if (i > 0 && (digits.size() - i) % kDigitGroup == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string count_of(uint64_t n, std::string_view one, std::string_view many) {
  return count_text(n) + ' ' + std::string(n == 1 ? one : many);
}

std::string count_items(uint64_t n) {
  return count_of(n, "item", "items");
}

}  // namespace core
