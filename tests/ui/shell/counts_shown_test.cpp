// Counts past 999 read with their thousands set apart wherever a window shows them: the notices
// and the titles that count the selection (the sidebar's counts: widgets_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "ui/info/info_text.h"
#include "ui/model/model_notices.h"
#include "ui/overlays/picker.h"

namespace {

TEST(CountsShown, AreGroupedByThousands) {
  const struct {
    std::string shown;
    const char* want;
  } cases[] = {
      {model::trashed_notice(4944), "Moved 4,944 items to the Trash"},
      {model::removed_notice(5000), "Removed 5,000 items for good"},
      {model::moved_notice(1234567, "Trips"), "Moved 1,234,567 items to Trips"},
      {overlays::picker_title(10000), "Move 10,000 Items to a Collection"},
      {info::panel_title(5000), "Info \u00b7 5,000 selected"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.want);
}

}  // namespace
