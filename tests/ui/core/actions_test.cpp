#include "ui/core/actions.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace core {
namespace {

// Every action name, in the order of declaration.
const std::vector<std::string> kNames = {
    "velloran::Quit",
    "velloran::CloseWindow",
    "velloran::NewWindow",
    "velloran::Search",
    "velloran::Back",
    "velloran::Forward",
    "velloran::ViewCards",
    "velloran::ViewList",
    "velloran::ViewTimeline",
    "velloran::ViewCanvas",
    "velloran::ToggleSidebar",
    "velloran::ToggleInfo",
    "velloran::TogglePreview",
    "velloran::Open",
    "velloran::Cancel",
    "velloran::MoveLeft",
    "velloran::MoveRight",
    "velloran::MoveUp",
    "velloran::MoveDown",
    "velloran::ToggleFavourite",
    "velloran::Hide",
    "velloran::Delete",
    "velloran::SelectAll",
    "velloran::DeselectAll",
    "velloran::OpenSettings",
    "velloran::ShowShortcuts",
    "velloran::ShowAbout",
    "velloran::ToggleAppearance",
    "velloran::GoAll",
    "velloran::GoInbox",
    "velloran::GoFavourites",
    "velloran::GoLinks",
    "velloran::GoTrash",
    "velloran::GoHidden",
    "velloran::ZoomIn",
    "velloran::ZoomOut",
    "velloran::ZoomFit",
    "velloran::CopyColour",
    "velloran::CopyPath",
    "velloran::CopyItems",
    "velloran::OpenSource",
    "velloran::ShowInFolder",
    "velloran::MoveToCollection",
    "velloran::RenameItem",
    "velloran::EditNote",
    "velloran::NewCollection",
    "velloran::NewNote",
    "velloran::PasteItems",
    "velloran::ImportFiles",
    "velloran::ImportOrlith",
    "velloran::CaptureScreenshot",
    "velloran::EmptyTrash",
    "velloran::Undo",
};

// Claims a name that the application already uses.
KIT_ACTION(Impostor, "velloran::Quit");

TEST(Actions, FiftyThreeDistinctNamesInOrderAskedOfTypeOrValue) {
  std::vector<std::string> of_types, of_values;
  for_each_action([&]<class A>() {
    of_types.emplace_back(A::kName);
    of_values.emplace_back(A{}.name());
  });
  EXPECT_EQ(of_types, kNames);
  EXPECT_EQ(of_values, kNames);
  EXPECT_EQ(std::set<std::string>(kNames.begin(), kNames.end()).size(), kActionCount);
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
    ASSERT_TRUE(built) << A::kName;
    EXPECT_TRUE(built->partial_eq(A{}));
  });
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
