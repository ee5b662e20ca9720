/*
 * Checks the whole and the abbreviated English month names against one table: months count from 0,
 * so 11 is December, and a number just outside the range on either side, -1 or 12, gives empty
 * text for both.
 */
#include "ui/core/month_names.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(MonthNames, WholeAndAbbreviatedInEnglish) {
  struct Case {
    int month;
    std::string_view name;
    std::string_view abbreviation;
  };
  const Case cases[] = {
      {0, "January", "Jan"},
      {1, "February", "Feb"},
      {2, "March", "Mar"},
      {3, "April", "Apr"},
      {4, "May", "May"},
      {5, "June", "Jun"},
      {6, "July", "Jul"},
      {7, "August", "Aug"},
      {8, "September", "Sep"},
      {9, "October", "Oct"},
      {10, "November", "Nov"},
      {11, "December", "Dec"},
      {-1, "", ""},
      {12, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::month_name(c.month), c.name) << c.month;
    EXPECT_EQ(core::month_abbreviation(c.month), c.abbreviation) << c.month;
  }
}

}  // namespace
