// The README's first steps name the menu items, the keys and the panels as the program shows
// them: each key it names is the one the menus show beside that command.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/keymap.h"
#include "library/ingest.h"
#include "library/util/unicode.h"
#include "ui/core/actions.h"
#include "ui/core/count_text.h"
#include "ui/core/keymap.h"
#include "ui/core/menus.h"
#include "ui/desktop/hotkeys.h"

namespace core {
namespace {

// A file of the checkout with every run of white space made one space, as it reads.
std::string words_of(const std::string& file) {
  std::ifstream in(std::string(VELLORAN_SOURCE_DIR) + "/" + file);
  std::ostringstream out;
  std::string word;
  while (in >> word) out << word << ' ';
  return out.str();
}
std::string readme_text() {
  return words_of("README.md");
}

// The keystroke the menus show beside an action's items.
std::string menu_key(kit::ActionTypeId type) {
  kit::Keymap keymap;
  keymap.add(bind_keys());
  const kit::KeyBinding* binding = keymap.menu_binding_for(type);
  return binding ? binding->keystroke.display() : "(no key)";
}

// Whether the menu titled `menu` has an item `label` of the action.
bool menu_has(const std::string& menu, const std::string& label, kit::ActionTypeId type) {
  for (const kit::Menu& m : app_menus()) {
    if (m.title != menu) continue;
    for (const kit::MenuItem& item : m.items) {
      if (item.kind == kit::MenuItem::Kind::Action && item.label == label &&
          item.action->type_id() == type) {
        return true;
      }
    }
  }
  return false;
}

// Fills "{key}" and "{item}" in a README phrase.
std::string filled(std::string phrase, const std::string& key, const std::string& item) {
  for (auto [mark, value] : {std::pair<std::string, std::string>{"{key}", key}, {"{item}", item}}) {
    if (size_t at = phrase.find(mark); at != std::string::npos)
      phrase.replace(at, mark.size(), value);
  }
  return phrase;
}

TEST(Readme, EveryKeyItNamesIsTheOneTheMenusShow) {
  struct Case {
    const char* menu;  // nullptr: the phrase names no menu item
    const char* item;
    kit::ActionTypeId action;
    const char* phrase;  // "{item}" is "Menu ▸ Item", "{key}" the key the menus show
  };
  const Case cases[] = {
      {"Edit", "Paste", PasteItems::id(), "Paste ({key}) copied files"},
      {"File", "Add Files…", ImportFiles::id(), "{item} ({key}) takes files"},
      {"File", "Capture Screenshot", CaptureScreenshot::id(), "{item} ({key}) asks"},
      {"File", "New Note", NewNote::id(), "{item} ({key}) starts a note"},
      {"Go", "Search…", Search::id(), "{key} searches the library"},
      {"Item", "Peek", TogglePreview::id(), "{key} previews the selected item"},
      {"File", "New Collection", NewCollection::id(), "{item} ({key}) makes a collection"},
      {"Item", "Move to Collection…", MoveToCollection::id(), "or {item} ({key})."},
      {"View", "Show or Hide Info", ToggleInfo::id(), "The info panel ({key}) shows"},
      {"File", "Quit", Quit::id(), "{item} ({key}) is File's last item"},
      {"Edit", "Settings…", OpenSettings::id(), "{item} ({key}) Edit's"},
      {"Help", "Keyboard Shortcuts", ShowShortcuts::id(), "Keyboard Shortcuts ({key}) and About"},
  };
  const std::string readme = readme_text();
  ASSERT_FALSE(readme.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    const std::string item = std::string(c.menu) + " \u25b8 " + c.item;
    EXPECT_TRUE(menu_has(c.menu, c.item, c.action)) << item;
    const std::string phrase = filled(c.phrase, menu_key(c.action), item);
    EXPECT_NE(readme.find(phrase), std::string::npos) << phrase;
  }
}

TEST(Readme, TheDesktopWideKeysAndPanelsAreTheProgramsOwn) {
  const std::string readme = readme_text();
  const std::vector<std::string> phrases = {
      desktop::keys_text(desktop::kLauncherKeys) + " opens the launcher",
      desktop::keys_text(desktop::kShelfKeys) + " shows the shelf",
      desktop::keys_text(desktop::kPinShelfKeys) + " keeps it pinned",
      // The panel that catches drags is called what Settings calls it.
      "opens the Drop Rail beside the pointer",
  };
  for (const std::string& phrase : phrases) {
    EXPECT_NE(readme.find(phrase), std::string::npos) << phrase;
  }
  // So do the package's description, the software centres' metainfo and the release notes.
  for (const char* file :
       {"README.md", "CMakeLists.txt", "app/velloran.metainfo.xml.in", "app/releases.cmake"}) {
    SCOPED_TRACE(file);
    const std::string text = words_of(file);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("Drop Rail"), std::string::npos);
    EXPECT_EQ(util::unicode::ascii_lower(text).find("drop ring"), std::string::npos);
  }
}

// The most files an add takes from folders, as the README and the manual page say it.
TEST(Readme, TheBoundOfAFolderAddIsTheWalksOwn) {
  const std::string phrase = "at most " + core::count_text(ingest::kMaxWalkFiles) + " files";
  for (const char* file : {"README.md", "app/velloran.1.in"}) {
    EXPECT_NE(words_of(file).find(phrase), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace core
