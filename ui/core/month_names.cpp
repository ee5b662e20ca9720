#include "ui/core/month_names.h"

#include <array>

namespace core {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// An English month's abbreviation is the first three letters of its name.
constexpr size_t kAbbreviationLength = 3;

}  // namespace

std::string_view month_name(int month) {
  if (month < 0 || month >= static_cast<int>(kMonthNames.size())) return {};
  return kMonthNames[static_cast<size_t>(month)];
}

std::string_view month_abbreviation(int month) {
  return month_name(month).substr(0, kAbbreviationLength);
}

}  // namespace core
