// Counts as every area writes them, in the windows and in the log: the number with its thousands
// set apart by commas ("15,000"), alone or followed by its noun, singular for one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// "0", "999", "1,000", "1,234,567".
std::string count_text(uint64_t n);
// The count and its noun: count_of(1, "tag", "tags") is "1 tag", and 0 or 15000 take the plural
// ("0 tags", "15,000 tags").
std::string count_of(uint64_t n, std::string_view one, std::string_view many);
// "1 item", "2 items", "10,000 items".
std::string count_items(uint64_t n);

}  // namespace core
