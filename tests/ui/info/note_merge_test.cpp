/*
 * Checks the three-way merge of a note, where two edited versions are compared with their shared
 * base and the changes of both are kept.
 */
#include "ui/info/note_merge.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(NoteMerge, KeepsWhatEachVersionChanged) {
  struct Case {
    const char* what;
    std::string base, mine, theirs, merged;
  };
  // Where both versions change one place, theirs comes first and mine follows. The accented
  // letters share their first UTF-8 byte, so a bytewise merge would split them.
  const Case cases[] = {
      {"apart", "red boat", "big red boat", "red boat and a blue sail",
       "big red boat and a blue sail"},
      {"apart, theirs first", "one two three", "one two 3", "1 two three", "1 two 3"},
      {"at one place", "red boat", "red boat, big", "red boat and a blue sail",
       "red boat and a blue sail, big"},
      {"overlapping", "one two", "one 2", "one three", "one three2"},
      {"the same change", "one", "one two", "one two", "one two"},
      {"only one changed", "one", "one", "two", "two"},
      {"never inside a character", "\u00e9", "\u00ea", "\u00e8", "\u00e8\u00ea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(info::merge_note(c.base, c.mine, c.theirs), c.merged);
  }
}

}  // namespace
