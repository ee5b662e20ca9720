/*
 * Checks the application's action list through its macro and its compile-time walk. The macro
 * VELLORAN_ACTIONS is expanded once more here to get the spelled type names, which the first test
 * compares with what for_each_action visits. Later tests go through the global registry, which
 * outlives a single test, so each one that relies on registered actions calls register_actions
 * itself and does not depend on the order the tests run in.
 */
#include "ui/core/actions.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace core {
namespace {

// Each action's type as the list spells it, in the order of declaration.
#define VELLORAN_ACTION_SPELLING(Type, scope, title, asks) #Type,
// The trailing comma in the spelling macro turns the expansion into an initializer list, so an
// entry for Quit contributes "Quit", here.
const std::vector<std::string> kTypes = {VELLORAN_ACTIONS(VELLORAN_ACTION_SPELLING)};
#undef VELLORAN_ACTION_SPELLING

// Whether `word` is written in UpperCamelCase: a capital, then letters and digits.
bool upper_camel_case(std::string_view word) {
  // The casts matter because isupper and isalnum are undefined for a negative char. The empty
  // check comes first since front() needs a character.
  return !word.empty() && std::isupper(static_cast<unsigned char>(word.front())) &&
         std::all_of(word.begin(), word.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Claims a name that the application already uses.
KIT_ACTION(Impostor, "velloran::Quit");

// Every action is named "velloran::" and its type, as the type and as a value, in the order of
// declaration, and no two share a name.
TEST(Actions, EachIsNamedForItsTypeInOrderAskedOfTypeOrValue) {
  std::vector<std::string> of_types, of_values;
  for_each_action([&]<class A>() {
    of_types.emplace_back(A::kName);
    of_values.emplace_back(A{}.name());
  });
  std::vector<std::string> expected;
  for (const std::string& type : kTypes) {
    EXPECT_TRUE(upper_camel_case(type)) << type;
    expected.push_back("velloran::" + type);
  }
  EXPECT_EQ(of_types, expected);
  EXPECT_EQ(of_values, expected);
  // A set drops repeats, so two actions of one name would leave it smaller than kActionCount.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), kActionCount);
  EXPECT_EQ(ImportOrlith{}.name(), "velloran::ImportOrlith");
}

TEST(Actions, OnlyQuitAndNewWindowAreApplicationActions) {
  std::vector<std::string> application;
  for_each_action([&]<class A>() {
    if (kIsApplicationAction<A>) application.emplace_back(A::kName);
  });
  EXPECT_EQ(application, (std::vector<std::string>{"velloran::Quit", "velloran::NewWindow"}));
}

TEST(Actions, EqualExactlyWhenOfOneType) {
  EXPECT_TRUE(Quit{}.partial_eq(Quit{}));
  EXPECT_FALSE(Quit{}.partial_eq(NewWindow{}));
  EXPECT_FALSE(GoLinks{}.partial_eq(GoHidden{}));
  std::unique_ptr<kit::Action> clone = Undo{}.boxed_clone();
  EXPECT_TRUE(clone->partial_eq(Undo{}));
  EXPECT_EQ(clone->type_id(), Undo::id());
  std::set<kit::ActionTypeId> ids;
  for_each_action([&]<class A>() { ids.insert(A::id()); });
  EXPECT_EQ(ids.size(), kActionCount);
}

TEST(Actions, RegisteredByNameAndTypeAndRefuseADuplicateName) {
  ASSERT_TRUE(register_actions().ok());
  EXPECT_TRUE(register_actions().ok()) << "a second call changes nothing";
  auto& registry = kit::ActionRegistry::global();
  for_each_action([&]<class A>() {
    EXPECT_EQ(registry.name_of(A::id()), std::string(A::kName));
    auto built = registry.build(A::kName);
    // The assertion returns from the lambda alone, so the walk goes on to the next action after a
    // failure.
    ASSERT_TRUE(built) << A::kName;
    EXPECT_TRUE(built->partial_eq(A{}));
  });
  // A refused registration must leave nothing behind: Impostor's id stays unnamed, and
  // "velloran::Quit" still builds a Quit.
  EXPECT_FALSE(kit::register_action<Impostor>());
  EXPECT_FALSE(registry.name_of(Impostor::id()));
  EXPECT_TRUE(registry.build("velloran::Quit")->partial_eq(Quit{}));
}

TEST(Actions, BuildFromJsonIgnoresTheValue) {
  ASSERT_TRUE(register_actions().ok());
  for (const nlohmann::json& value :
       {nlohmann::json(nullptr), nlohmann::json(42), nlohmann::json{{"collection", "Inbox"}}}) {
    auto built = build_action("velloran::ImportOrlith", value);
    ASSERT_TRUE(built.ok()) << value.dump();
    EXPECT_TRUE((*built)->partial_eq(ImportOrlith{}));
    EXPECT_EQ((*built)->name(), "velloran::ImportOrlith");
  }
  auto unknown = build_action("velloran::Nothing", nullptr);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), "build action velloran::Nothing: no action has this name");
}

}  // namespace
}  // namespace core
