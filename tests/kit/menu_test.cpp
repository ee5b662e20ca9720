#include "kit/menu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

KIT_ACTION(Pick, "kittest::Pick");

// Each label with its access key in brackets ("[F]ile"), as a person reads the menu.
std::vector<std::string> marked(const std::vector<std::string>& labels,
                                const std::vector<size_t>& keys) {
  std::vector<std::string> out;
  for (size_t i = 0; i < labels.size(); ++i) {
    std::string label = labels[i];
    // The brackets as characters: GCC 12's -Wrestrict misreads inserting "]" at -O3.
    if (keys[i] != std::string::npos) label.insert(keys[i] + 1, 1, ']').insert(keys[i], 1, '[');
    out.push_back(label);
  }
  return out;
}

// A word's first letter when no label above took it, else the next word's, else another
// letter; letters are told apart whatever their case, and punctuation is never a key.
TEST(MenuAccessKeys, EachLabelTakesTheFirstFreeLetterOfAWordFirst) {
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> marked;
  };
  const Case cases[] = {
      {{"File", "Edit", "View", "Go", "Item", "Help"},
       {"[F]ile", "[E]dit", "[V]iew", "[G]o", "[I]tem", "[H]elp"}},
      {{"New Window", "New Collection", "New Note", "Close", "Quit"},
       {"[N]ew Window", "New [C]ollection", "N[e]w Note", "C[l]ose", "[Q]uit"}},
      {{"Copy", "copy the Colour", "Settings\u2026", "Select All"},
       {"[C]opy", "copy [t]he Colour", "[S]ettings\u2026", "Select [A]ll"}},
      {{"A", "a", "Ab"}, {"[A]", "a", "A[b]"}},
      {{"\u2026 -"}, {"\u2026 -"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marked(c.labels, access_keys(c.labels)), c.marked);
  }
}

// Separators have no key and take no letter; the titles of the bar are one menu of their own.
TEST(MenuAccessKeys, TheBarsTitlesAndEachMenusItemsAreKeyedApart) {
  const std::vector<Menu> menus = {
      {"File",
       {MenuItem::item("Find", Pick{}), MenuItem::separator(), MenuItem::item("Fit", Pick{})}},
      {"Fix", {MenuItem::item("Fit", Pick{})}},
  };
  const MenuAccessKeys keys = menu_access_keys(menus);
  EXPECT_EQ(keys.titles, (std::vector<size_t>{0, 1}));
  ASSERT_EQ(keys.items.size(), 2u);
  EXPECT_EQ(keys.items[0], (std::vector<size_t>{0, std::string::npos, 1}));
  EXPECT_EQ(keys.items[1], (std::vector<size_t>{0}));
}

}  // namespace
}  // namespace kit
