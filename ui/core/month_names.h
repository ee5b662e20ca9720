// The English names of the months, whatever the locale, for every date the windows write: the
// timeline's day headings take the whole name, the info panel, the launcher and the settings
// the three-letter abbreviation. Months are numbered as `std::tm` numbers them, 0 for January.
#pragma once

#include <string_view>

namespace core {

// "January" to "December"; empty out of 0 to 11.
std::string_view month_name(int month);
// The name's first three letters, "Jan" to "Dec"; empty out of 0 to 11.
std::string_view month_abbreviation(int month);

}  // namespace core
