// The selection's list: membership, selection order, and sharing between copies.
#include "ui/views/selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace views {
namespace {

// Checks that a list of ids keeps its selection order and its duplicates while lookups by id agree
// with it, then that selections share one list until one of them changes. The first two tests
// drive SelectedIds directly; the later ones go through Selection and compare what shared() and
// ids() hand out around each edit.
TEST(SelectedIds, FindsEveryIdAndNoOther) {
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("item-" + std::to_string(i));
  const struct {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {"empty", {}, {}, {"a", ""}},
      {"one", {"a"}, {"a"}, {"b", "", "aa"}},
      {"twice the same", {"a", "b", "a"}, {"a", "b"}, {"c"}},
      {"a thousand", many, {"item-0", "item-999", "item-500"}, {"item-1000", "item-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made at once, and one id at a time (the table grows as it fills).
    const SelectedIds made(c.ids);
    SelectedIds grown;
    for (const std::string& id : c.ids) grown.append(id);
    // The cast gives both entries one type: &made already points to const, &grown does not, and
    // the loop's braced list cannot be deduced from two types.
    for (const SelectedIds* selected : {&made, static_cast<const SelectedIds*>(&grown)}) {
      EXPECT_EQ(selected->ids(), c.ids) << "kept in selection order";
      for (const std::string& id : c.in) EXPECT_TRUE(selected->contains(id)) << id;
      for (const std::string& id : c.out) EXPECT_FALSE(selected->contains(id)) << id;
    }
  }
}

TEST(SelectedIds, EraseTakesEveryCopyAndKeepsTheRestFindable) {
  SelectedIds selected({"a", "b", "a", "c"});
  // The result counts the entries removed, so both copies of "a" give 2 and an unknown id gives 0.
  // The list shrinks from a, b, a, c to b, c: the survivors change position, and lookups must
  // still find them.
  EXPECT_EQ(selected.erase("a"), 2u);
  EXPECT_EQ(selected.erase("x"), 0u);
  EXPECT_EQ(selected.ids(), (std::vector<std::string>{"b", "c"}));
  EXPECT_FALSE(selected.contains("a"));
  EXPECT_TRUE(selected.contains("b"));
  EXPECT_TRUE(selected.contains("c"));
}

TEST(Selection, CopiesShareUntilOneChanges) {
  Selection a{"x", "y"};
  const Selection b = a;
  EXPECT_EQ(a.shared(), b.shared()) << "a copy shares the list";
  const auto seen = a.shared();  // as a frame's tiles hold it

  // Here a, b and seen hold the same list, so the append has to give a a list of its own and leave
  // x, y to the other two.
  a.push_back("z");
  EXPECT_EQ(a, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(b, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(seen->ids(), (std::vector<std::string>{"x", "y"})) << "what a reader holds stays";
  EXPECT_TRUE(a.contains("z"));
  EXPECT_FALSE(b.contains("z"));

  EXPECT_EQ(a.erase("x"), 1u);
  EXPECT_EQ(a.erase("x"), 0u);
  EXPECT_EQ(a.front(), "y");
  EXPECT_EQ(a.back(), "z");
  EXPECT_TRUE(b.contains("x"));

  a.erase("y");
  a.erase("z");
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.shared(), nullptr) << "an emptied selection holds no list";
  a.clear();
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(b.size(), 2u);
}

TEST(Selection, AListKeptElsewhereIsSharedAndNeverChanged) {
  const auto all = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"a", "b", "c"});
  Selection selection(all);
  // Comparing addresses shows the sharing; comparing contents would pass for a copy as well.
  EXPECT_EQ(&selection.ids(), all.get()) << "shared, not copied";
  EXPECT_TRUE(selection.contains("c"));
  selection.push_back("d");
  selection.erase("a");
  EXPECT_EQ(selection, (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ(*all, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(Selection(std::make_shared<const std::vector<std::string>>()).empty());
}

}  // namespace
}  // namespace views
