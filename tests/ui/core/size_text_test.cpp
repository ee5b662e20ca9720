/*
 * Checks how a byte count is worded: the unit is chosen before rounding, so 1048575 reads as 1024
 * KB and not as 1.0 MB.
 */
#include "ui/core/size_text.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SizeText, Wording) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 B"},           {1023, "1023 B"},    {1024, "1 KB"},      {2047, "2 KB"},
      {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5767168, "5.5 MB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(core::size_text(bytes), text) << bytes;
}

}  // namespace
