// Numbered names for the files a test makes ("f7.txt"), shared by the library, kit and ui tests;
// with nothing of library/, so that the kit's tests include it too.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// "<prefix><number><suffix>". Appended piece by piece: GCC 12's -Wrestrict misreads
// "f" + std::to_string(…) at -O3.
inline std::string numbered_name(std::string_view prefix, long long number,
                                 std::string_view suffix = {}) {
  std::string name(prefix);
  name += std::to_string(number);
  name += suffix;
  return name;
}

}  // namespace test_support
