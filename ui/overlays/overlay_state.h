// The overlay layer of a library window: the one overlay slot (menus, sheets, the launcher, the
// collection picker, the picture-text sheet), the rename editor typed into over the window,
// the picker's query and rows, and the provider key's input. The Shell holds one
// `OverlayState` by value. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kit/entity.h"
#include "kit/focus.h"
#include "kit/geometry.h"
#include "kit/scroll.h"
#include "kit/text_input.h"
#include "ui/capture/launcher_view.h"
#include "ui/overlays/settings/settings_page.h"

namespace overlays {

// What a context menu acts on: some items (the item menu) or one collection.
struct MenuTarget {
  struct Items {
    std::vector<std::string> ids;
    bool operator==(const Items&) const = default;
  };
  struct Collection {
    std::string id;
    bool operator==(const Collection&) const = default;
  };
  std::variant<Items, Collection> value;
  bool operator==(const MenuTarget&) const = default;
};

// The window's single overlay slot; exactly one value at a time. The variant's place is the
// overlay's kind (`kind()`, kept in `overlay_seen`).
struct Overlay {
  struct None {
    bool operator==(const None&) const = default;
  };
  struct MoreMenu {
    bool operator==(const MoreMenu&) const = default;
  };
  struct PlusMenu {
    bool operator==(const PlusMenu&) const = default;
  };
  struct Settings {
    SettingsPage page = SettingsPage::General;
    bool operator==(const Settings&) const = default;
  };
  struct Shortcuts {
    bool operator==(const Shortcuts&) const = default;
  };
  // The view is `OverlayState::launcher`.
  struct Launcher {
    bool operator==(const Launcher&) const = default;
  };
  // Its state is `OverlayState::picker`.
  struct Picker {
    bool operator==(const Picker&) const = default;
  };
  struct ContextMenu {
    MenuTarget target;
    kit::Point at;
    bool operator==(const ContextMenu&) const = default;
  };
  // The picture-text sheet of one item, anchored at `at`.
  struct PictureText {
    std::string item;
    kit::Point at;
    bool operator==(const PictureText&) const = default;
  };
  using Value = std::variant<None, MoreMenu, PlusMenu, Settings, Shortcuts, Launcher, Picker,
                             ContextMenu, PictureText>;

  Overlay() = default;
  template <class V>
  requires std::is_constructible_v<Value, V> Overlay(V value) : value(std::move(value)) {}

  size_t kind() const { return value.index(); }
  bool is_none() const { return std::holds_alternative<None>(value); }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value);
  }
  bool operator==(const Overlay&) const = default;

  Value value;
};

// What the rename editor renames.
struct RenameTarget {
  struct Item {
    std::string id;
    bool operator==(const Item&) const = default;
  };
  struct Collection {
    std::string id;
    bool operator==(const Collection&) const = default;
  };
  std::variant<Item, Collection> value;
  bool operator==(const RenameTarget&) const = default;
};

struct RenameEditor {
  RenameTarget target;
  kit::Entity<kit::TextInput> input;
  kit::Subscription subscription;
};
struct PickerState {
  std::vector<std::string> ids;  // the items to file, fixed when the picker opens
  kit::Entity<kit::TextInput> input;
  kit::Subscription subscription;
  size_t cursor = 0;         // the highlighted row
  kit::ScrollHandle scroll;  // the list of rows; every opening starts at the top
};
// One row of the collection picker; an empty id is the row that creates a collection.
struct PickerRow {
  std::string id;
  std::string name;
  size_t depth = 0;
  bool operator==(const PickerRow&) const = default;
};

// What the overlay layer remembers between frames.
struct OverlayState {
  Overlay overlay;
  std::optional<size_t> overlay_seen;
  std::optional<kit::Entity<launcher::LauncherView>> launcher;
  std::optional<kit::Subscription> launcher_subscription;
  // The row a menu shows hovered: the one under the pointer, or the one the arrow keys moved to.
  std::optional<std::string> menu_hover;
  // The overlay layer's focus: it takes the window's keys while the slot holds an overlay.
  kit::FocusHandle focus = kit::FocusHandle::create();
  // Where the window's focus was in the last frame the slot held no overlay (nothing: the
  // window's own): closing the overlay gives the keys back there, to a note being typed, say,
  // rather than to the items.
  std::optional<kit::FocusId> focus_before;

  // Editors.
  std::optional<RenameEditor> rename;
  std::optional<PickerState> picker;
  kit::Entity<kit::TextInput> api_key_input;
};

}  // namespace overlays
