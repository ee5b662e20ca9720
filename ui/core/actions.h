// The application's commands: the 52 data-less actions, their names and their registration.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "kit/action.h"
#include "library/util/error.h"

// Declares the action type `Type`, named "velloran::Type".
#define VELLORAN_ACTION(Type) KIT_ACTION(Type, "velloran::" #Type)

namespace lib {

// The commands, in their order of declaration. Quit and NewWindow are application actions,
// handled application-wide; the others are window actions, handled by a library window's root
// view.
VELLORAN_ACTION(Quit);
VELLORAN_ACTION(CloseWindow);
VELLORAN_ACTION(NewWindow);
VELLORAN_ACTION(Search);
VELLORAN_ACTION(Back);
VELLORAN_ACTION(Forward);
VELLORAN_ACTION(ViewCards);
VELLORAN_ACTION(ViewList);
VELLORAN_ACTION(ViewTimeline);
VELLORAN_ACTION(ViewCanvas);
VELLORAN_ACTION(ToggleSidebar);
VELLORAN_ACTION(ToggleInfo);
VELLORAN_ACTION(TogglePreview);
VELLORAN_ACTION(Open);
VELLORAN_ACTION(Cancel);
VELLORAN_ACTION(MoveLeft);
VELLORAN_ACTION(MoveRight);
VELLORAN_ACTION(MoveUp);
VELLORAN_ACTION(MoveDown);
VELLORAN_ACTION(ToggleFavourite);
VELLORAN_ACTION(Hide);
VELLORAN_ACTION(Delete);
VELLORAN_ACTION(SelectAll);
VELLORAN_ACTION(DeselectAll);
VELLORAN_ACTION(OpenSettings);
VELLORAN_ACTION(ShowShortcuts);
VELLORAN_ACTION(ToggleAppearance);
VELLORAN_ACTION(GoAll);
VELLORAN_ACTION(GoInbox);
VELLORAN_ACTION(GoFavourites);
VELLORAN_ACTION(GoLinks);
VELLORAN_ACTION(GoTrash);
VELLORAN_ACTION(GoHidden);
VELLORAN_ACTION(ZoomIn);
VELLORAN_ACTION(ZoomOut);
VELLORAN_ACTION(ZoomFit);
VELLORAN_ACTION(CopyColour);
VELLORAN_ACTION(CopyPath);
VELLORAN_ACTION(CopyItems);
VELLORAN_ACTION(OpenSource);
VELLORAN_ACTION(RevealInFinder);
VELLORAN_ACTION(MoveToCollection);
VELLORAN_ACTION(RenameItem);
VELLORAN_ACTION(EditNote);
VELLORAN_ACTION(NewCollection);
VELLORAN_ACTION(NewNote);
VELLORAN_ACTION(PasteItems);
VELLORAN_ACTION(ImportFiles);
VELLORAN_ACTION(ImportOrlith);
VELLORAN_ACTION(CaptureScreenshot);
VELLORAN_ACTION(EmptyTrash);
VELLORAN_ACTION(Undo);

// Every action type, in the order of declaration.
using Actions =
    std::tuple<Quit, CloseWindow, NewWindow, Search, Back, Forward, ViewCards, ViewList,
               ViewTimeline, ViewCanvas, ToggleSidebar, ToggleInfo, TogglePreview, Open, Cancel,
               MoveLeft, MoveRight, MoveUp, MoveDown, ToggleFavourite, Hide, Delete, SelectAll,
               DeselectAll, OpenSettings, ShowShortcuts, ToggleAppearance, GoAll, GoInbox,
               GoFavourites, GoLinks, GoTrash, GoHidden, ZoomIn, ZoomOut, ZoomFit, CopyColour,
               CopyPath, CopyItems, OpenSource, RevealInFinder, MoveToCollection, RenameItem,
               EditNote, NewCollection, NewNote, PasteItems, ImportFiles, ImportOrlith,
               CaptureScreenshot, EmptyTrash, Undo>;

inline constexpr size_t kActionCount = std::tuple_size_v<Actions>;

// Quit and NewWindow act without a window; every other action is a window action.
template <class A>
inline constexpr bool kIsApplicationAction =
    std::is_same_v<A, Quit> || std::is_same_v<A, NewWindow>;

// Calls f.template operator()<A>() for each action type A, in the order of declaration.
template <class F>
void for_each_action(F&& f) {
  [&]<class... A>(std::tuple<A...>*) {
    (f.template operator()<A>(), ...);
  }(static_cast<Actions*>(nullptr));
}

// Adds every action to the process-wide action registry, by name and by type. Later calls
// change nothing and give the first call's result. Fails (and logs it) when a name is already
// taken by another action of the process.
util::Status register_actions();

// The registered action of that name, made from its JSON description. No action has
// parameters, so the value is not looked at.
util::Result<std::unique_ptr<kit::Action>> build_action(std::string_view name,
                                                        const nlohmann::json& value);

}  // namespace lib
