// The demo states named by VELLORAN_DEMO, which starts the application in a chosen state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The value cut at each "+" that is directly followed by a known state word (a word ends at
// ":", "+" or the end); any other "+" stays inside its piece, and each piece keeps its ":"
// argument. "selected+light" gives {"selected", "light"}; "" gives nothing.
std::vector<std::string> demo_states(std::string_view value);

}  // namespace shell
