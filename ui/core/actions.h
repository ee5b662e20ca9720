// The application's commands: the list of its data-less actions with each one's facts (who
// handles it, its title, whether it asks for more), their names and their registration. Every
// place that lists actions (the key map, the menus, the window's listeners, the sheets) reads
// them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json_fwd.hpp>

#include "kit/action.h"
#include "library/util/error.h"

namespace core {

// Who handles an action: the application, without a window (App), or a library window's root
// view (Window).
enum class ActionScope : uint8_t { App, Window };
// Whether choosing an action acts at once (Acts) or first asks for more, a file, a name or an
// answer (Asks): its menu item then ends in "…".
enum class ActionAsks : uint8_t { Acts, Asks };

// What the rest of the application knows of an action besides its type.
struct ActionFacts {
  std::string_view title;  // as menus, sheets and settings show it, unless they say otherwise
  ActionScope scope = ActionScope::Window;
  ActionAsks asks = ActionAsks::Acts;
};

// The commands, in their order of declaration: each one's type (named "velloran::Type"), scope,
// title and whether it asks for more.
#define VELLORAN_ACTIONS(X)                                  \
  X(Quit, App, "Quit", Acts)                                 \
  X(CloseWindow, Window, "Close", Acts)                      \
  X(NewWindow, App, "New Window", Acts)                      \
  X(Search, Window, "Search", Asks)                          \
  X(Back, Window, "Back", Acts)                              \
  X(Forward, Window, "Forward", Acts)                        \
  X(ViewCards, Window, "Cards", Acts)                        \
  X(ViewList, Window, "List", Acts)                          \
  X(ViewTimeline, Window, "Timeline", Acts)                  \
  X(ViewCanvas, Window, "Canvas", Acts)                      \
  X(ToggleSidebar, Window, "Show or Hide the Sidebar", Acts) \
  X(ToggleInfo, Window, "Get Info, Tags and Notes", Acts)    \
  X(TogglePreview, Window, "Peek", Acts)                     \
  X(Open, Window, "Open", Acts)                              \
  X(Cancel, Window, "Cancel", Acts)                          \
  X(MoveLeft, Window, "Move Left", Acts)                     \
  X(MoveRight, Window, "Move Right", Acts)                   \
  X(MoveUp, Window, "Move Up", Acts)                         \
  X(MoveDown, Window, "Move Down", Acts)                     \
  X(ToggleFavourite, Window, "Favourite", Acts)              \
  X(Hide, Window, "Hide from All", Acts)                     \
  X(Delete, Window, "Delete", Acts)                          \
  X(SelectAll, Window, "Select All", Acts)                   \
  X(DeselectAll, Window, "Deselect All", Acts)               \
  X(OpenSettings, Window, "Settings", Asks)                  \
  X(ShowShortcuts, Window, "Keyboard Shortcuts", Acts)       \
  X(ShowAbout, Window, "About", Acts)                        \
  X(ToggleAppearance, Window, "Switch Appearance", Acts)     \
  X(GoAll, Window, "All", Acts)                              \
  X(GoInbox, Window, "Inbox", Acts)                          \
  X(GoFavourites, Window, "Favourites", Acts)                \
  X(GoLinks, Window, "Links", Acts)                          \
  X(GoTrash, Window, "Trash", Acts)                          \
  X(GoHidden, Window, "Hidden", Acts)                        \
  X(ZoomIn, Window, "Zoom In", Acts)                         \
  X(ZoomOut, Window, "Zoom Out", Acts)                       \
  X(ZoomFit, Window, "Fit to the Window", Acts)              \
  X(CopyColour, Window, "Copy the Colour", Acts)             \
  X(CopyPath, Window, "Copy the File Path", Acts)            \
  X(CopyItems, Window, "Copy", Acts)                         \
  X(OpenSource, Window, "Open Source Link", Acts)            \
  X(ShowInFolder, Window, "Show in Folder", Acts)            \
  X(MoveToCollection, Window, "Move to Collection", Asks)    \
  X(RenameItem, Window, "Rename", Asks)                      \
  X(EditNote, Window, "Edit the Note", Acts)                 \
  X(NewCollection, Window, "New Collection", Acts)           \
  X(NewNote, Window, "New Note", Acts)                       \
  X(PasteItems, Window, "Paste", Acts)                       \
  X(ImportFiles, Window, "Add Files", Asks)                  \
  X(ImportOrlith, Window, "Import from Orlith", Asks)        \
  X(CaptureScreenshot, Window, "Capture Screenshot", Acts)   \
  X(EmptyTrash, Window, "Empty the Trash", Asks)             \
  X(Undo, Window, "Undo", Acts)

#define VELLORAN_DECLARE_ACTION(Type, scope, title, asks) KIT_ACTION(Type, "velloran::" #Type);
VELLORAN_ACTIONS(VELLORAN_DECLARE_ACTION)
#undef VELLORAN_DECLARE_ACTION

// Every action type, in the order of declaration.
#define VELLORAN_ACTION_TUPLE(Type, scope, title, asks) std::tuple<Type>{},
using Actions = decltype(std::tuple_cat(VELLORAN_ACTIONS(VELLORAN_ACTION_TUPLE) std::tuple<>{}));
#undef VELLORAN_ACTION_TUPLE

inline constexpr size_t kActionCount = std::tuple_size_v<Actions>;

// The facts of action type A.
template <class A>
inline constexpr ActionFacts kActionFacts{};
#define VELLORAN_ACTION_FACTS(Type, scope, title, asks) \
  template <>                                           \
  inline constexpr ActionFacts kActionFacts<Type>{title, ActionScope::scope, ActionAsks::asks};
VELLORAN_ACTIONS(VELLORAN_ACTION_FACTS)
#undef VELLORAN_ACTION_FACTS

// The application's own actions act without a window; every other action is a window action.
template <class A>
inline constexpr bool kIsApplicationAction = kActionFacts<A>.scope == ActionScope::App;

// Calls f.template operator()<A>() for each action type A, in the order of declaration.
template <class F>
void for_each_action(F&& f) {
  [&]<class... A>(std::tuple<A...>*) {
    (f.template operator()<A>(), ...);
  }(static_cast<Actions*>(nullptr));
}

// The facts of the action type `action` is of (empty ones for an action not of this list).
const ActionFacts& action_facts(const kit::Action& action);

// The text of an action's menu item: its title, ending in "…" when it asks for more.
std::string menu_label(const ActionFacts& facts);
inline std::string menu_label(const kit::Action& action) {
  return menu_label(action_facts(action));
}

// Adds every action to the process-wide action registry, by name and by type. Later calls
// change nothing and give the first call's result. Fails (and logs it) when a name is already
// taken by another action of the process.
util::Status register_actions();

// The registered action of that name, made from its JSON description. No action has
// parameters, so the value is not looked at.
util::Result<std::unique_ptr<kit::Action>> build_action(std::string_view name,
                                                        const nlohmann::json& value);

}  // namespace core
