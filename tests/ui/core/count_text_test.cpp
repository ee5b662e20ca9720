/*
 * Checks how counts are written out as text, alone and with a noun, by comparing exact strings
 * from zero up to the largest 64-bit value.
 */
#include "ui/core/count_text.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CountText, ThousandsAreSetApart) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {10000, "10,000"},
      {1234567, "1,234,567"},
      {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(core::count_text(n), text) << n;
}

// Only 1 takes the singular, so 0 reads "0 items"; count_of is handed both forms by its caller.
TEST(CountText, WithItsNoun) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {10000, "10,000 items"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(core::count_items(n), text) << n;
  EXPECT_EQ(core::count_of(1, "tag", "tags"), "1 tag");
  EXPECT_EQ(core::count_of(4392, "tag", "tags"), "4,392 tags");
}

}  // namespace
