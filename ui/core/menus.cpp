#include "ui/core/menus.h"

#include "ui/core/actions.h"
#include "ui/core/app_name.h"

namespace lib {
namespace {

using kit::Menu;
using kit::MenuItem;

Menu application_menu() {
  return {kDisplayName,
          {MenuItem::item("Settings…", OpenSettings{}), MenuItem::separator(),
           MenuItem::item(std::string("Quit ") + kDisplayName, Quit{})}};
}

Menu file_menu() {
  return {
      "File",
      {MenuItem::item("New Window", NewWindow{}), MenuItem::item("New Collection", NewCollection{}),
       MenuItem::item("New Note", NewNote{}), MenuItem::separator(),
       MenuItem::item("Add Files…", ImportFiles{}),
       MenuItem::item("Capture Screenshot", CaptureScreenshot{}),
       MenuItem::item("Import from Orlith…", ImportOrlith{}), MenuItem::separator(),
       MenuItem::item("Empty the Trash…", EmptyTrash{}), MenuItem::item("Close", CloseWindow{})}};
}

Menu edit_menu() {
  return {"Edit",
          {MenuItem::item("Undo", Undo{}), MenuItem::separator(),
           MenuItem::item("Copy", CopyItems{}), MenuItem::item("Paste", PasteItems{}),
           MenuItem::item("Select All", SelectAll{}), MenuItem::item("Deselect All", DeselectAll{}),
           MenuItem::separator(), MenuItem::item("Copy the Colour", CopyColour{}),
           MenuItem::item("Copy the File Path", CopyPath{})}};
}

Menu view_menu() {
  return {"View",
          {MenuItem::item("Cards", ViewCards{}), MenuItem::item("List", ViewList{}),
           MenuItem::item("Timeline", ViewTimeline{}), MenuItem::item("Canvas", ViewCanvas{}),
           MenuItem::separator(), MenuItem::item("Show or Hide the Sidebar", ToggleSidebar{}),
           MenuItem::item("Show or Hide Info", ToggleInfo{}),
           MenuItem::item("Switch Appearance", ToggleAppearance{})}};
}

Menu go_menu() {
  return {
      "Go",
      {MenuItem::item("Search…", Search{}), MenuItem::separator(), MenuItem::item("Back", Back{}),
       MenuItem::item("Forward", Forward{}), MenuItem::separator(), MenuItem::item("All", GoAll{}),
       MenuItem::item("Inbox", GoInbox{}), MenuItem::item("Favourites", GoFavourites{}),
       MenuItem::item("Links", GoLinks{}), MenuItem::item("Hidden", GoHidden{}),
       MenuItem::item("Trash", GoTrash{})}};
}

Menu item_menu() {
  return {"Item",
          {MenuItem::item("Open", Open{}), MenuItem::item("Peek", TogglePreview{}),
           MenuItem::item("Get Info, Tags and Notes", ToggleInfo{}),
           MenuItem::item("Rename…", RenameItem{}), MenuItem::item("Edit the Note", EditNote{}),
           MenuItem::item("Move to Collection…", MoveToCollection{}), MenuItem::separator(),
           MenuItem::item("Favourite", ToggleFavourite{}), MenuItem::item("Hide from All", Hide{}),
           MenuItem::item("Open Source Link", OpenSource{}),
           MenuItem::item("Show in Folder", RevealInFinder{}), MenuItem::separator(),
           MenuItem::item("Delete", Delete{})}};
}

Menu help_menu() {
  return {"Help", {MenuItem::item("Keyboard Shortcuts", ShowShortcuts{})}};
}

}  // namespace

std::vector<Menu> app_menus() {
  (void)register_actions();  // a failure is logged there
  return {application_menu(), file_menu(), edit_menu(), view_menu(),
          go_menu(),          item_menu(), help_menu()};
}

}  // namespace lib
