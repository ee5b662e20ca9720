#include "ui/core/menus.h"

#include <string>
#include <utility>

#include "ui/core/actions.h"
#include "ui/core/app_name.h"

namespace core {
namespace {

using kit::Menu;
using kit::MenuItem;

// An action's item, labelled as its facts say.
MenuItem item(const kit::Action& action) {
  return MenuItem::item(menu_label(action), action);
}
// An action's item under a label of this menu's own.
MenuItem item(std::string label, const kit::Action& action) {
  return MenuItem::item(std::move(label), action);
}
MenuItem line() {
  return MenuItem::separator();
}

// Quit is File's last item, as in every program of the Linux desktop.
Menu file_menu() {
  return {"File",
          {item(NewWindow{}), item(NewCollection{}), item(NewNote{}), line(), item(ImportFiles{}),
           item(CaptureScreenshot{}), item(ImportOrlith{}), line(), item(EmptyTrash{}),
           item(CloseWindow{}), line(), item(Quit{})}};
}

// Settings is Edit's last item, where the desktop's programs keep their preferences.
Menu edit_menu() {
  return {"Edit",
          {item(Undo{}), line(), item(CopyItems{}), item(PasteItems{}), item(SelectAll{}),
           item(DeselectAll{}), line(), item(CopyColour{}), item(CopyPath{}), line(),
           item(OpenSettings{})}};
}

Menu view_menu() {
  return {
      "View",
      {item(ViewCards{}), item(ViewList{}), item(ViewTimeline{}), item(ViewCanvas{}), line(),
       item(ToggleSidebar{}), item("Show or Hide Info", ToggleInfo{}), item(ToggleAppearance{})}};
}

Menu go_menu() {
  return {
      "Go",
      {item(Search{}), line(), item(Back{}), item(Forward{}), line(), item(GoAll{}),
       item(GoInbox{}), item(GoFavourites{}), item(GoLinks{}), item(GoHidden{}), item(GoTrash{})}};
}

Menu item_menu() {
  return {"Item",
          {item(Open{}), item(TogglePreview{}), item(ToggleInfo{}), item(RenameItem{}),
           item(EditNote{}), item(MoveToCollection{}), line(), item(ToggleFavourite{}),
           item(Hide{}), item(OpenSource{}), item(ShowInFolder{}), line(), item(Delete{})}};
}

Menu help_menu() {
  return {"Help", {item(ShowShortcuts{}), item(std::string("About ") + kDisplayName, ShowAbout{})}};
}

}  // namespace

std::vector<Menu> app_menus() {
  (void)register_actions();  // a failure is logged there
  return {file_menu(), edit_menu(), view_menu(), go_menu(), item_menu(), help_menu()};
}

}  // namespace core
