// The keyboard-shortcuts sheet against the key map: every key the window takes has its row, and
// every row shows a key or a click.
#include "ui/overlays/shortcuts_sheet.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/keymap.h"
#include "ui/core/keymap.h"

namespace {

// Every row of both columns.
std::vector<overlays::ShortcutRow> sheet_rows() {
  std::vector<overlays::ShortcutRow> rows;
  for (const auto* table : {&overlays::shortcuts_left(), &overlays::shortcuts_right()}) {
    for (const overlays::ShortcutSection& section : *table) {
      rows.insert(rows.end(), section.rows.begin(), section.rows.end());
    }
  }
  return rows;
}

// Whether `shown` and `bound` are written forms of one typed key: "?", "shift-?" and "shift-/" are
// all what the question-mark key types, so a row showing "?" stands for the three.
bool one_typed_key(const kit::Keystroke& shown, const kit::Keystroke& bound) {
  for (const kit::Keystroke& typed : shown.match_candidates()) {
    const std::vector<kit::Keystroke> forms = typed.match_candidates();
    if (std::find(forms.begin(), forms.end(), bound) != forms.end()) return true;
  }
  return false;
}

// The window's own root, where every window key applies.
const std::vector<kit::KeyContext> kWindowRoot = {{"Shell"}};

TEST(ShortcutsSheet, EveryKeyTheWindowTakesHasItsRow) {
  const std::vector<overlays::ShortcutRow> rows = sheet_rows();
  for (const kit::KeyBinding& binding : core::bind_keys()) {
    if (binding.predicate && !binding.predicate->depth_of(kWindowRoot)) continue;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const overlays::ShortcutRow& r) {
      return std::any_of(r.keys.begin(), r.keys.end(), [&](const kit::Keystroke& shown) {
        return one_typed_key(shown, binding.keystroke);
      });
    });
    EXPECT_NE(row, rows.end()) << binding.keystroke.display() << " (" << binding.action->name()
                               << ") is bound but has no row on the keyboard-shortcuts sheet";
  }
}

// A row whose binding the key map no longer has would show an empty cap.
TEST(ShortcutsSheet, EveryRowShowsAKeyOrAClick) {
  for (const overlays::ShortcutRow& row : sheet_rows()) {
    const overlays::ShortcutEntry entry = overlays::shortcut_entry(row);
    EXPECT_FALSE(entry.keys.empty()) << entry.label;
  }
}

}  // namespace
