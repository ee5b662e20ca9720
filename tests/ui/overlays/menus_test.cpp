// The window's menus: their placement, their rows for each state, what every row does when
// clicked in a drawn window, and the key texts they share with the other places that show keys.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "kit/window.h"
#include "library/support/store_access.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/overlays/collection_menu.h"
#include "ui/overlays/item_menu.h"
#include "ui/overlays/menu_frame.h"
#include "ui/overlays/menu_row.h"
#include "ui/overlays/more_menu.h"
#include "ui/overlays/overlay_frame.h"
#include "ui/overlays/plus_menu.h"
#include "ui/overlays/settings/shortcut_rows.h"
#include "ui/overlays/shortcuts_sheet.h"
#include "ui/shell/sidebar_rows.h"

namespace {

using overlays::MenuTarget;
using overlays::Overlay;
using records::ItemKind;
using views::Route;
using Ids = std::vector<std::string>;

// A row as the tests see it: its id, its texts in order and its icon.
struct Row {
  std::string id;
  std::string text;
  std::string icon;
  // Compares all three fields, so one expectation on a Row checks its id, its texts with the key
  // cap, and its icon together.
  bool operator==(const Row&) const = default;
};
// GoogleTest finds this operator by the argument's namespace and prints a failed comparison of
// rows with it, instead of dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.id << " [" << row.text << "] " << row.icon;
}

// Walks the tree depth first, a node before its children, and adds to `row` as it goes. Texts are
// joined with "|" in tree order, so a label and its key cap read "Favourite|F". Only the first
// icon is kept; a later one in the same row, such as a check mark, is dropped.
void gather(const kit::Node& node, Row& row) {
  if (node.kind == kit::NodeKind::Text) row.text += (row.text.empty() ? "" : "|") + node.content;
  if (node.kind == kit::NodeKind::Svg && row.icon.empty()) row.icon = node.content;
  for (const auto& child : node.children) gather(*child, row);
}
// Makes one Row for each top-level element and keeps their order. Separators count as rows, so the
// sizes and indices the tests use are places in the whole menu: in the menu of two items the
// separator is index 4 and the trash row index 5.
std::vector<Row> rows_of(const std::vector<kit::Element>& elements) {
  std::vector<Row> rows;
  for (const kit::Element& e : elements) {
    Row row{e.node()->id, "", ""};
    gather(*e.node(), row);
    if (row.id.empty()) row.id = "-";  // a separator
    rows.push_back(row);
  }
  return rows;
}
// `gather` keeps an icon node's content as it stands, so expectations need the same full path:
// icon("pin") gives "icons/pin.svg".
std::string icon(const char* name) {
  return std::string("icons/") + name + ".svg";
}

// Looks at menus in two ways. `build` calls a menu's row builder and reads the elements it
// returns, without a click. `change` followed by `click` puts the menu in the shell's state, draws
// it and presses a row at its place in the window, so the whole path from pointer to command runs.
class MenusTest : public ShellTest {
 protected:
  // Runs `f` in an update of the shell, then notifies, lets the pending work finish and draws. The
  // draw matters: `click` finds a row by its drawn bounds, and a menu that was only set in the
  // state has none yet.
  template <class F>
  void change(kit::Window& window, F&& f) {
    entity_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      f(s, cx);
      cx.notify();
    });
    app_.run_until_idle();
    window.draw_frame();
  }
  // Runs the builder `f` in an update and copies the texts out of its elements, so the result
  // holds nothing of the tree. It does not notify or draw. Whatever `f` sets in the shell, such as
  // the route, stays set after the call.
  template <class F>
  std::vector<Row> build(F&& f) {
    return entity_.update(app_,
                          [&](shell::Shell& s, shell::Shell::Cx& cx) { return rows_of(f(s, cx)); });
  }
  const shell::Shell& state() { return entity_.read(app_); }
  kit::TestPlatform& platform() { return *app_.test_platform(); }
  // `store_now` is the seeded Store until the model takes it over, and the tests here call this
  // before they open the window, so the collections are part of the library the model starts with.
  // Without a parent the collection is at the top level.
  std::string collection(const std::string& name, std::optional<std::string> parent = {}) {
    auto id = store_now().create_collection(name, parent);
    EXPECT_TRUE(id.ok());
    return id.value();
  }
  // Presses the middle of the element as last drawn, then lets the work finish and draws again, so
  // the caller sees the command's effects and the next click finds current bounds.
  void click(kit::Window& window, const std::string& id) {
    const auto bounds = window.element_bounds(id);
    // A fatal assertion leaves only this helper. The calling test goes on with its own checks, so
    // a row that is not drawn can bring further failures after this one.
    ASSERT_TRUE(bounds) << id << " is not drawn";
    window.simulate_click(bounds->center());
    app_.run_until_idle();
    window.draw_frame();
  }
};

TEST_F(MenusTest, ItemMenuRowsFollowTheItemsAndTheRoute) {
  const std::string link = seed_item(ItemKind::Link, "Site", "https://example.com/a");
  const std::string web_picture = seed_item(ItemKind::Image, "Saved", "https://example.com/p.png");
  const std::string note = seed_item(ItemKind::Text, "Note");
  // `seed()` reaches the Store only until `open` hands it to the model, so the note's text and the
  // favourites are set before the window is opened.
  ASSERT_TRUE(seed().set_note(note, "hello").ok());
  ASSERT_TRUE(seed().set_favourite({link, note}, true).ok());
  const std::string file = seed_picture("red.png", Qt::red);
  open_sized({1280, 800});

  auto ids_of = [](const std::vector<Row>& rows) {
    std::vector<std::string> ids;
    for (const Row& r : rows) ids.push_back(r.id);
    return ids;
  };
  // The route is set in the same update that builds the menu, because the labels of the hide and
  // trash rows depend on it. Each call sets it, All by default, so a call with Hidden or Trash
  // leaves nothing behind for the next one.
  auto menu = [&](Ids ids, Route route = Route::All{}) {
    return build([&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.route = route;
      return overlays::item_menu(s.slot_frame(cx), ids);
    });
  };
  using V = std::vector<std::string>;
  // Several items: only the rows that act on several.
  EXPECT_EQ(ids_of(menu({link, note})),
            (V{"ctx-move", "ctx-fav", "ctx-hide", "ctx-copy", "-", "ctx-trash"}));
  // A link has no Copy the Link row; a picture saved from the web has one; a file shows its
  // folder.
  EXPECT_EQ(ids_of(menu({link})), (V{"ctx-open", "ctx-info", "ctx-rename", "ctx-move", "ctx-fav",
                                     "ctx-hide", "ctx-copy", "-", "ctx-trash"}));
  // `seed_item` gave this picture an address but no file, and its menu has ctx-copy-link where the
  // menus of the link and of the file have ctx-copy.
  EXPECT_EQ(ids_of(menu({web_picture})),
            (V{"ctx-open", "ctx-info", "ctx-rename", "ctx-move", "ctx-fav", "ctx-hide",
               "ctx-copy-link", "-", "ctx-trash"}));
  EXPECT_EQ(ids_of(menu({file})), (V{"ctx-open", "ctx-info", "ctx-rename", "ctx-move", "ctx-fav",
                                     "ctx-hide", "ctx-copy", "ctx-reveal", "-", "ctx-trash"}));
  // An id the library no longer has.
  EXPECT_EQ(ids_of(menu({"gone"})), (V{"ctx-move", "ctx-fav", "ctx-hide", "-", "ctx-trash"}));

  // Labels describe the state found: all favourites, one not; the Hidden and Trash routes.
  const auto both_favourite = menu({link, note});
  // The indices are those of the menu for several items: move 0, favourite 1, hide 2, copy 3. Link
  // and note were both made favourites above, so the row offers to take that back.
  EXPECT_EQ(both_favourite[1], (Row{"ctx-fav", "Remove from Favourites|F", icon("heart-bold")}));
  EXPECT_EQ(both_favourite[3], (Row{"ctx-copy", "Copy 2 Items|Ctrl+C", icon("copy")}));
  // `file` was never made a favourite, and one such item among those chosen is enough for the row
  // to offer adding again.
  EXPECT_EQ(menu({link, file})[1], (Row{"ctx-fav", "Favourite|F", icon("heart")}));
  // The menu of a single item starts with three more rows (open, info, rename), which moves the
  // hide row from index 2 to index 5.
  EXPECT_EQ(menu({note}, Route::Hidden{})[5],
            (Row{"ctx-hide", "Show in All Views|H", icon("layers")}));
  EXPECT_EQ(menu({note}, Route::All{}).back(),
            (Row{"ctx-trash", "Move to Trash|Backspace", icon("trash-bin-minimalistic")}));
  // The note is not in the Trash here; the label follows the route alone.
  EXPECT_EQ(menu({note}, Route::Trash{}).back(),
            (Row{"ctx-trash", "Restore from Trash|Backspace", icon("arrow-up-right")}));
}

// The item menu grows to its widest row, so that a long key cap never cuts a label short:
// "Restore from Trash" beside "Backspace", opened in the window's bottom-right corner, shows
// whole and inside the window.
TEST_F(MenusTest, TheItemMenuKeepsItsWidestRowWholeInsideTheWindow) {
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_sized({1280, 800});
  // Trashed through the model, since the window is already open and `seed()` no longer reaches the
  // Store.
  with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({a}, cx); });
  change(window, [&](shell::Shell& s, auto& cx) {
    s.navigate(Route::Trash{}, cx);
    // The point is 10 px from the right and bottom edges of the 1280 × 800 window, less than the
    // menu's width, so a menu drawn rightwards from it would run out of the window.
    s.overlays.overlay = Overlay::ContextMenu{MenuTarget{MenuTarget::Items{{a}}}, {1270, 790}};
  });
  window.draw_frame();
  const std::optional<kit::Bounds> box = window.element_bounds("item-menu");
  ASSERT_TRUE(box);
  kit::TextStyle label;
  label.font_size = overlays::kMenuRowText;
  // The least width that cuts nothing: the padding at both ends, the icon, a gap on each side of
  // the label, the label measured at the menu's text size, and the key cap of the `Delete` action.
  // The box adds its own padding on both sides, and may be wider when another row needs more.
  const float row = 2 * overlays::kMenuRowPadding + overlays::kMenuRowIcon +
                    2 * overlays::kMenuRowGap +
                    app_.text_system().advance("Restore from Trash", label) +
                    overlays::keycap_width(core::cap_text(core::Delete{}), app_.text_system());
  EXPECT_GE(box->size.width, 2 * overlays::kMenuBoxPadding + row);
  EXPECT_LE(box->origin.x + box->size.width, 1280 - overlays::kMenuEdge);
}

TEST_F(MenusTest, MoreAndCollectionMenusReadTheirState) {
  const std::string top = collection("Top");
  const std::string inner = collection("Inner", top);
  ASSERT_TRUE(seed().set_collection_pinned(top, true).ok());
  open_sized({1280, 800});
  // Sets the route and the view mode in the update that builds the rows, as the hidden row's label
  // follows the first and the check mark the second.
  auto more = [&](Route route, views::ViewMode mode) {
    return build([&](shell::Shell& s, shell::Shell::Cx& cx) {
      s.route = route;
      s.body.view_mode = mode;
      return overlays::more_menu_rows(s.slot_frame(cx));
    });
  };
  const auto all = more(Route::All{}, views::ViewMode::List);
  // The size is asserted before any index is used, because indexing past the end of a vector is
  // undefined. Separators are counted, so adding one shifts the indices below.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0], (Row{"menu-view-Cards", "Cards|Ctrl+Alt+1", icon("gallery")}));
  // The check mark is the second icon of the current mode's row only.
  EXPECT_EQ(all[1].text, "List|Ctrl+Alt+2");
  EXPECT_EQ(all[5], (Row{"menu-hidden", "Show Hidden Items", icon("layers")}));
  EXPECT_EQ(all[7].id, "menu-empty-trash");
  // The row names the theme a click would bring, so under the dark theme it offers the light one.
  EXPECT_EQ(all[9], (Row{"menu-appearance", "Switch to Light Mode|Ctrl+Shift+L", icon("sun")}));
  EXPECT_EQ(more(Route::Hidden{}, views::ViewMode::Cards)[5].text, "Back to All");

  auto col = [&](const std::string& id) {
    return build([&](shell::Shell& s, shell::Shell::Cx& cx) {
      return overlays::collection_menu(s.slot_frame(cx), id);
    });
  };
  const auto pinned_top = col(top);
  // The pin row is index 3 in both menus. The nested collection has ctx-col-top after it at index
  // 4, which makes six rows instead of five.
  ASSERT_EQ(pinned_top.size(), 5u);  // no Move to Top Level
  EXPECT_EQ(pinned_top[3], (Row{"ctx-col-pin", "Unpin Collection", icon("pin")}));
  const auto nested = col(inner);
  ASSERT_EQ(nested.size(), 6u);
  EXPECT_EQ(nested[3].text, "Pin to Top");
  EXPECT_EQ(nested[4], (Row{"ctx-col-top", "Move to Top Level", icon("arrow-up-right")}));
  // An unknown collection gives no rows at all, unlike the item menu, which keeps its general rows
  // for an id the library no longer has.
  EXPECT_TRUE(col("gone").empty());
}

// Runs a table of cases in order over one library and one window. Each case puts its menu in the
// state, clicks one row and checks the result. Changes to the library carry over, so the second
// ctx-fav, ctx-hide, ctx-trash and ctx-col-pin cases take back what the first one did; moving or
// removing one of a pair breaks the other.
TEST_F(MenusTest, EveryMenuRowRunsItsCommand) {
  const std::string link = seed_item(ItemKind::Link, "Site", "https://example.com/a");
  const std::string web_picture = seed_item(ItemKind::Image, "Saved", "https://example.com/p.png");
  const std::string note = seed_item(ItemKind::Text, "Note");
  ASSERT_TRUE(seed().set_note(note, "hello").ok());
  const std::string file = seed_picture("red.png", Qt::red);
  const std::string top = collection("Top");
  const std::string inner = collection("Inner", top);
  // The default Orlith library makes the plus menu's sixth row.
  const fs::path orlith = home_.home() / "Pictures" / "Orlith Library";
  fs::create_directories(orlith);
  write_file(orlith / "library.sqlite", "");
  kit::Window& window = open_sized({1280, 800});

  using Setup = std::function<void(shell::Shell&, shell::Shell::Cx&)>;
  using Check = std::function<void(const shell::Shell&)>;
  // `setup` runs inside an update of the shell, before the frame the click lands on is drawn.
  // `check` reads the shell after the click, once the pending work is done and the window drawn
  // again.
  struct Case {
    std::string row;
    Setup setup;
    Check check;
  };
  // These makers return functions that run later, in the loop at the end, so they capture their
  // arguments by value; a reference would dangle once the maker has returned.
  auto overlay_is = [](Overlay o) {
    return [o](const shell::Shell& s) { EXPECT_EQ(s.overlays.overlay, o); };
  };
  const Setup plus = [](auto& s, auto&) { s.overlays.overlay = Overlay::PlusMenu{}; };
  const Setup more = [](auto& s, auto&) { s.overlays.overlay = Overlay::MoreMenu{}; };
  // The route is changed first, so that nothing `navigate` resets can undo the selection or the
  // menu set after it. The menu's ids are also the selection, which lets the checks tell a row
  // that keeps the selection from one that empties it.
  auto items_menu = [](Ids ids, Route route = Route::All{}) -> Setup {
    return [ids, route](auto& s, auto& cx) {
      s.navigate(route, cx);
      s.selection = ids;
      s.overlays.overlay = Overlay::ContextMenu{MenuTarget{MenuTarget::Items{ids}}, {300, 200}};
    };
  };
  auto collection_menu = [](std::string id, Route route = Route::All{}) -> Setup {
    return [id, route](auto& s, auto& cx) {
      s.navigate(route, cx);
      s.overlays.overlay = Overlay::ContextMenu{MenuTarget{MenuTarget::Collection{id}}, {30, 300}};
    };
  };
  auto view_is = [](views::ViewMode mode) {
    return [mode](const shell::Shell& s) {
      EXPECT_EQ(s.body.view_mode, mode);
      EXPECT_TRUE(s.overlays.overlay.is_none());
    };
  };

  const Case cases[] = {
      {"plus-files", plus,
       [&](auto&) { EXPECT_EQ(platform().path_prompts.back().options.button, "Add to Library"); }},
      {"plus-paste",
       [&](auto& s, auto& cx) {
         // The clipboard is replaced as a whole, so the text entry is the only thing there is to
         // paste.
         plus(s, cx);
         platform().clipboard = {};
         platform().clipboard.entries = {kit::ClipboardEntry::of_text("pasted words")};
       },
       [&](auto&) { EXPECT_EQ(lib().items()[0]->note, "pasted words"); }},
      {"plus-shot", plus,
       [&](auto&) { EXPECT_EQ(runner_->count(model::JobKind::Screenshot), 1u); }},
      {"plus-note", plus,
       [&](auto& s) {
         // Asserted first because the next line reads the item's id through it. The editor names
         // the note the click has just made.
         ASSERT_TRUE(s.info.note_editor);
         EXPECT_EQ(lib().item(s.info.note_editor->item)->kind, ItemKind::Text);
       }},
      {"plus-collection", plus, [](auto& s) { EXPECT_TRUE(s.overlays.rename); }},
      {"plus-orlith", plus,
       [&](auto& s) {
         // The runner holds the copy, so the started job can be counted before it does anything.
         // `release` then runs the job and its completion at once.
         EXPECT_EQ(runner_->count(model::JobKind::OrlithCopy), 1u);
         EXPECT_TRUE(s.overlays.overlay.is_none());
         runner_->release(model::JobKind::OrlithCopy);  // ends the busy notice
       }},
      {"menu-view-Cards",
       [&](auto& s, auto& cx) {
         // Starts from List, as the check would pass without any click if the window were in Cards
         // already. The next three cases need no such step: each finds the mode the case before it
         // left, going from Cards to List, Timeline and Canvas.
         s.body.view_mode = views::ViewMode::List;
         more(s, cx);
       },
       view_is(views::ViewMode::Cards)},
      {"menu-view-List", more, view_is(views::ViewMode::List)},
      {"menu-view-Timeline", more, view_is(views::ViewMode::Timeline)},
      {"menu-view-Canvas", more, view_is(views::ViewMode::Canvas)},
      {"menu-hidden", more, [](auto& s) { EXPECT_EQ(s.route, Route(Route::Hidden{})); }},
      {"menu-hidden",
       [&](auto& s, auto& cx) {
         // The case before has left the route at Hidden, but setting it here keeps this case true
         // by itself.
         s.navigate(Route::Hidden{}, cx);
         more(s, cx);
       },
       [](auto& s) {
         EXPECT_EQ(s.route, Route(Route::All{}));
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"menu-info", more,
       [](auto& s) {
         EXPECT_TRUE(s.info.info_visible);
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"menu-empty-trash",
       [&](auto& s, auto& cx) {
         // Puts one picture in the Trash, so that there is something to empty when the row is
         // clicked.
         s.library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
           m.trash({web_picture}, mcx);
         });
         more(s, cx);
       },
       [&](auto& s) {
         EXPECT_TRUE(s.overlays.overlay.is_none());
         ASSERT_FALSE(platform().prompts.empty());
         EXPECT_EQ(platform().prompts.back().message, "Empty the Trash?");
         // The prompt is never answered, so nothing has been deleted and the picture can be
         // restored. The ctx-copy-link case uses it again.
         s.library_model.update(app_, [&](model::LibraryModel& m, model::ModelContext& mcx) {
           m.restore({web_picture}, mcx);
         });
       }},
      {"menu-appearance", more,
       [&](auto& s) {
         EXPECT_TRUE(s.overlays.overlay.is_none());
         // The theme is read 20 ms of virtual time after `kAppearanceMs` has passed, not straight
         // after the click. The dark theme is then put back for the cases that follow.
         app_.advance_clock(kit::milliseconds(shell::kAppearanceMs + 20));
         EXPECT_TRUE(app_.global<theme::Theme>().is_light);
         app_.set_global(theme::Theme::dark());
       }},
      {"menu-shortcuts", more, overlay_is(Overlay::Shortcuts{})},
      {"menu-settings",
       [&](auto& s, auto& cx) {
         // Leaves the settings on their Library page before the menu replaces them, so the check
         // shows that the row opens General and not the page shown last.
         s.open_settings(overlays::SettingsPage::Library, cx);
         more(s, cx);
       },
       overlay_is(Overlay::Settings{overlays::SettingsPage::General})},
      {"ctx-open", items_menu({note}),
       [&](auto& s) {
         EXPECT_EQ(s.media.preview, note);
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-info", items_menu({note}), [](auto& s) { EXPECT_TRUE(s.info.info_visible); }},
      {"ctx-rename", items_menu({note}),
       [&](auto& s) {
         ASSERT_TRUE(s.overlays.rename);
         EXPECT_EQ(s.overlays.rename->target,
                   overlays::RenameTarget{overlays::RenameTarget::Item{note}});
       }},
      {"ctx-move", items_menu({note, link}),
       [&](auto& s) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Picker{}});
         ASSERT_TRUE(s.overlays.picker);
         // The picker takes the menu's ids in their order, the note before the link.
         EXPECT_EQ(s.overlays.picker->ids, (Ids{note, link}));
       }},
      {"ctx-fav", items_menu({note, link}),
       [&](auto& s) {
         // Neither item starts as a favourite in this test, so this click adds both and the next
         // case finds both set.
         EXPECT_TRUE(lib().item(note)->favourite);
         EXPECT_TRUE(lib().item(link)->favourite);
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-fav", items_menu({note, link}),  // now both are favourites: the row takes it back
       [&](auto&) {
         EXPECT_FALSE(lib().item(note)->favourite);
         EXPECT_FALSE(lib().item(link)->favourite);
       }},
      {"ctx-hide", items_menu({note}), [&](auto&) { EXPECT_TRUE(lib().item(note)->hiddenAt); }},
      {"ctx-hide", items_menu({note}, Route::Hidden{}),
       [&](auto& s) {
         // The case before hid the note. From the Hidden route the same row shows it again.
         EXPECT_FALSE(lib().item(note)->hiddenAt);
         EXPECT_EQ(s.selection, Ids{note});  // only the trash row empties the selection
       }},
      {"ctx-copy", items_menu({note}),
       [&](auto&) {
         ASSERT_FALSE(platform().clipboard_writes.empty());
         EXPECT_EQ(platform().clipboard_writes.back().text, "hello");
         EXPECT_EQ(notice_text(window), "Copied the Note");
       }},
      {"ctx-copy-link", items_menu({web_picture}),
       [&](auto&) {
         // The list still holds the previous case's write, so it is the text of the last entry
         // that shows this click wrote the address.
         ASSERT_FALSE(platform().clipboard_writes.empty());
         EXPECT_EQ(platform().clipboard_writes.back().text, "https://example.com/p.png");
         EXPECT_EQ(notice_text(window), "Copied the Link");
       }},
      {"ctx-reveal", items_menu({file}),
       [&](auto&) {
         EXPECT_EQ(platform().revealed_paths.back(), (*lib().item(file)->path).string());
       }},
      {"ctx-trash", items_menu({note}),
       [&](auto& s) {
         // A trashed item stays in the library and is only no longer live, so it can still be
         // looked up here and the next case can restore it.
         EXPECT_FALSE(lib().item(note)->live());
         EXPECT_TRUE(s.selection.empty());
       }},
      {"ctx-trash", items_menu({note}, Route::Trash{}),
       [&](auto& s) {
         EXPECT_TRUE(lib().item(note)->live());
         EXPECT_TRUE(s.selection.empty());
       }},
      {"ctx-col-open", collection_menu(inner),
       [&](auto& s) {
         EXPECT_EQ(s.route, Route(Route::Collection{inner}));
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-col-rename", collection_menu(inner),
       [&](auto& s) {
         ASSERT_TRUE(s.overlays.rename);
         EXPECT_EQ(s.overlays.rename->target,
                   overlays::RenameTarget{overlays::RenameTarget::Collection{inner}});
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-col-new", collection_menu(inner),
       [&](auto& s) {
         // The click makes a collection inside `inner` and starts renaming it at once. The rename
         // target is therefore the only way here to the new id, through which the parent is
         // checked.
         ASSERT_TRUE(s.overlays.rename);
         const auto& made =
             std::get<overlays::RenameTarget::Collection>(s.overlays.rename->target.value);
         EXPECT_EQ(lib().collection(made.id)->parentId, inner);
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-col-pin", collection_menu(inner),
       [&](auto&) { EXPECT_TRUE(lib().collection(inner)->pinnedAt); }},
      {"ctx-col-pin", collection_menu(inner),
       [&](auto&) { EXPECT_FALSE(lib().collection(inner)->pinnedAt); }},
      {"ctx-col-top", collection_menu(inner),
       [&](auto& s) {
         // `inner` began inside `top`. Without a parent it is a collection of its own at the top
         // level, and it stays so for the next case, where `top` is shown while `inner` is deleted
         // and the route must not move.
         EXPECT_FALSE(lib().collection(inner)->parentId);
         EXPECT_TRUE(s.overlays.overlay.is_none());
       }},
      {"ctx-col-delete", collection_menu(inner, Route::Collection{top}),
       [&](auto& s) {
         EXPECT_FALSE(lib().collection(inner)->live());
         EXPECT_EQ(s.route, Route(Route::Collection{top}));  // another collection: stays
       }},
  };

  for (const Case& c : cases) {
    // Names the row in every failure below, which the shared checks could not do themselves.
    SCOPED_TRACE(c.row);
    change(window, c.setup);
    click(window, c.row);
    // A fatal assertion in a check leaves only that function, so the closing below still runs and
    // the next case does not inherit an open rename or overlay.
    c.check(state());
    // Closes what a case may have left open: the rename, the note editor, the overlay, the preview
    // and the info panel. The route, the view mode and the library's changes stay, and the paired
    // cases rely on the last of these.
    change(window, [&](auto& s, auto& cx) {
      s.overlays.rename.reset();
      s.info.note_editor.reset();
      s.close_overlay(window, cx);
      s.close_preview(false, cx);
      s.info.info_visible = false;
    });
  }
}

TEST_F(MenusTest, DeletingACollectionLeavesForTheInboxWhenTheWindowShowsItOrOneInside) {
  const std::string outer = collection("Outer");
  const std::string middle = collection("Middle", outer);
  const std::string deepest = collection("Deepest", middle);
  const std::string other = collection("Other");
  kit::Window& window = open_sized({1280, 800});
  struct Case {
    std::string shown;
    std::string deleted;
    Route after;
  };
  const Case cases[] = {
      {other, middle, Route::Collection{other}},  // elsewhere: the route stays
      {outer, outer, Route::Inbox{}},
      {deepest, outer, Route::Inbox{}},  // two levels down, gone with it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown + " " + c.deleted);
    // The menu's collection and the one shown are set apart from each other: the first case shows
    // Other while the menu belongs to Middle.
    change(window, [&](shell::Shell& s, auto& cx) {
      s.navigate(Route::Collection{c.shown}, cx);
      s.overlays.overlay =
          Overlay::ContextMenu{MenuTarget{MenuTarget::Collection{c.deleted}}, {30, 300}};
    });
    click(window, "ctx-col-delete");
    EXPECT_EQ(state().route, c.after);
    EXPECT_FALSE(lib().collection(c.deleted)->live());
    EXPECT_TRUE(state().overlays.overlay.is_none());
    // Brings the deleted collection back, so that each case starts from the whole tree. The third
    // needs this, as it deletes `outer` again after the second has done so. The assertion is fatal
    // because the following case would mean nothing without it.
    with([](model::LibraryModel& m, model::ModelContext& cx) { m.undo(cx); });
    ASSERT_TRUE(lib().collection(c.deleted)->live());
  }
}

TEST_F(MenusTest, ADeletionThatFailsLeavesTheWindowOnItsCollection) {
  const std::string shown = collection("Shown");
  kit::Window& window = open_sized({1280, 800});
  // From here on any update of a row in the collection table is aborted with the message
  // "refused". The deletion therefore gets as far as the database and fails there, while the
  // window can still open and navigate as usual.
  ASSERT_TRUE(store::StoreTestAccess::connection(store_now())
                  .execute("CREATE TRIGGER refuse BEFORE UPDATE ON collection BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  change(window, [&](shell::Shell& s, auto& cx) {
    s.navigate(Route::Collection{shown}, cx);
    s.overlays.overlay = Overlay::ContextMenu{MenuTarget{MenuTarget::Collection{shown}}, {30, 300}};
  });
  click(window, "ctx-col-delete");
  EXPECT_TRUE(lib().collection(shown)->live());
  EXPECT_EQ(state().route, Route(Route::Collection{shown}));
  // Looks for the trigger's word inside the notice, so the database's reason must reach the user
  // but the wording around it is free.
  EXPECT_NE(notice_text(window).find("refused"), std::string::npos) << notice_text(window);
}

// Every key text the window shows, in the plus, more and item menus, the shortcuts sheet, the
// settings' Shortcuts page and the sidebar, is the key map's text of the binding of the action
// the place stands for: one modifier order (Ctrl, Alt, Shift, Super) and one name per key.
TEST_F(MenusTest, EveryShownKeyIsTheTextOfItsBindingInTheKeyMap) {
  const std::string picture = seed_picture("red.png", Qt::red);
  open_sized({1280, 800});

  std::map<std::string, std::string> shown;  // "{place} {row}" → the key text drawn
  auto take = [&](const std::string& place, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // The key cap is the text after the last bar: "Cards|Ctrl+Alt+1" gives "Ctrl+Alt+1". A row
      // without a bar, such as "Show Hidden Items", shows no key and is left out.
      const size_t bar = row.text.rfind('|');
      if (bar != std::string::npos) shown[place + " " + row.id] = row.text.substr(bar + 1);
    }
  };
  take("plus", build([&](shell::Shell& s, shell::Shell::Cx& cx) {
         return overlays::plus_menu_rows(s.slot_frame(cx), false);
       }));
  take("more", build([&](shell::Shell& s, shell::Shell::Cx& cx) {
         return overlays::more_menu_rows(s.slot_frame(cx));
       }));
  take("item", build([&](shell::Shell& s, shell::Shell::Cx& cx) {
         return overlays::item_menu(s.slot_frame(cx), {picture});
       }));
  for (const overlays::AppShortcut& entry : overlays::app_shortcuts()) {
    shown["page " + std::string(entry.title)] = entry.keys;
  }
  for (const shell::SidebarRow& row :
       shell::sidebar_contents(lib(), views::count_sidebar(lib()), {}).fixed) {
    // A fixed row without a shortcut is still entered, with an empty text, so it too needs a case
    // below.
    shown["sidebar " + row.title] = row.shortcut.value_or("");
  }

  struct Case {
    std::string place;
    const char* action;     // without "velloran::"
    const char* keystroke;  // as bound
  };
  const Case cases[] = {
      {"plus plus-files", "ImportFiles", "ctrl-o"},
      {"plus plus-paste", "PasteItems", "ctrl-v"},
      {"plus plus-shot", "CaptureScreenshot", "ctrl-shift-s"},
      {"plus plus-note", "NewNote", "ctrl-alt-n"},
      {"plus plus-collection", "NewCollection", "ctrl-shift-n"},
      {"more menu-view-Cards", "ViewCards", "ctrl-alt-1"},
      {"more menu-view-List", "ViewList", "ctrl-alt-2"},
      {"more menu-view-Timeline", "ViewTimeline", "ctrl-alt-3"},
      {"more menu-view-Canvas", "ViewCanvas", "ctrl-alt-4"},
      {"more menu-info", "ToggleInfo", "i"},
      {"more menu-empty-trash", "EmptyTrash", "ctrl-shift-backspace"},
      {"more menu-appearance", "ToggleAppearance", "ctrl-shift-l"},
      {"more menu-shortcuts", "ShowShortcuts", "?"},
      {"more menu-settings", "OpenSettings", "ctrl-,"},
      {"item ctx-open", "TogglePreview", "space"},
      {"item ctx-info", "ToggleInfo", "i"},
      {"item ctx-rename", "RenameItem", "r"},
      {"item ctx-move", "MoveToCollection", "m"},
      {"item ctx-fav", "ToggleFavourite", "f"},
      {"item ctx-hide", "Hide", "h"},
      {"item ctx-copy", "CopyItems", "ctrl-c"},
      {"item ctx-trash", "Delete", "backspace"},
      {"page Search", "Search", "ctrl-k"},
      {"page Paste into the Library", "PasteItems", "ctrl-v"},
      {"page Add Files", "ImportFiles", "ctrl-o"},
      {"page Capture Screenshot", "CaptureScreenshot", "ctrl-shift-s"},
      {"page New Note", "NewNote", "ctrl-alt-n"},
      {"page New Collection", "NewCollection", "ctrl-shift-n"},
      {"page Switch Appearance", "ToggleAppearance", "ctrl-shift-l"},
      {"sidebar All", "GoAll", "ctrl-1"},
      {"sidebar Inbox", "GoInbox", "ctrl-2"},
      {"sidebar Favourites", "GoFavourites", "ctrl-3"},
      {"sidebar Trash", "GoTrash", "ctrl-4"},
  };
  const std::vector<kit::KeyBinding> bindings = core::bind_keys();
  // The cap text of the binding of `action` written `keystroke`; fails when there is none.
  auto bound = [&](const std::string& action, const char* keystroke) -> std::string {
    // A keystroke that cannot be parsed gives an empty optional, which equals no binding's
    // keystroke, so a misspelt case ends in the failure below.
    const std::optional<kit::Keystroke> wanted = kit::Keystroke::parse(keystroke);
    for (const kit::KeyBinding& binding : bindings) {
      // Both the action and the keystroke must match, since an action can have several bindings:
      // `Delete` has backspace, delete and ctrl-backspace, and each has a text of its own.
      if (binding.action->name() == "velloran::" + action && binding.keystroke == wanted) {
        return binding.keystroke.display();
      }
    }
    // Reports without leaving the function, as a fatal assertion cannot be used in one that
    // returns a value. The empty text then fails the comparison too.
    ADD_FAILURE() << action << " is not bound to " << keystroke;
    return {};
  };
  std::set<std::string> checked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    // Checked before the lookup because `shown[...]` would insert an empty entry for a place that
    // is missing.
    ASSERT_TRUE(shown.count(c.place));
    EXPECT_EQ(shown[c.place], bound(c.action, c.keystroke));
    checked.insert(c.place);
  }
  // The other direction: every key shown must have a case, so a new row with a key cap fails here
  // until one is added. This has to run before the sheet's entries join `shown`, as they have no
  // cases in the table.
  for (const auto& [place, keys] : shown) EXPECT_TRUE(checked.count(place)) << place << " " << keys;

  // The shortcuts sheet makes its caps from the key map's keystrokes of its rows: the keys of two
  // ways to one thing joined by " or ", the arrows side by side, and a click with its modifiers.
  for (const auto* table : {&overlays::shortcuts_left(), &overlays::shortcuts_right()}) {
    for (const overlays::ShortcutSection& section : *table) {
      for (const overlays::ShortcutRow& row : section.rows) {
        const overlays::ShortcutEntry entry = overlays::shortcut_entry(row);
        // The keys are part of the map's key because a label alone is not unique: "Delete" stands
        // both for "Backspace or Delete" and for Ctrl+Backspace.
        shown["sheet " + entry.keys + " " + entry.label] = entry.keys;
      }
    }
  }
  const std::pair<std::string, std::string> sheet[] = {
      {"Move Between Items", bound("MoveUp", "up") + bound("MoveDown", "down") +
                                 bound("MoveLeft", "left") + bound("MoveRight", "right")},
      {"Back", bound("Cancel", "escape") + " or " + bound("Back", "ctrl-[")},
      {"Get Info", bound("ToggleInfo", "i") + " or " + bound("ToggleInfo", "]")},
      {"Keyboard Shortcuts",
       bound("ShowShortcuts", "ctrl-/") + " or " + bound("ShowShortcuts", "?")},
      {"Delete", bound("Delete", "backspace") + " or " + bound("Delete", "delete")},
      {"Delete", bound("Delete", "ctrl-backspace")},
      {"Add One to the Selection", "Ctrl+Click"},
      {"Select Everything Between", "Shift+Click"},
  };
  // Keys and label are looked up together, so a row whose keys differ from the key map's text is
  // simply not found.
  for (const auto& [label, keys] : sheet) {
    EXPECT_TRUE(shown.count("sheet " + keys + " " + label)) << label << " " << keys;
  }

  // What the rule gives: the keys by their Linux names, as the menu bar shows them ("Empty the
  // Trash…  Ctrl+Shift+Backspace"), never by another platform's symbols.
  EXPECT_TRUE(shown.count("sheet Ctrl+Shift+S Capture Screenshot"));
  EXPECT_TRUE(shown.count("sheet Ctrl+Alt+N New Note"));
  EXPECT_EQ(shown["more menu-empty-trash"], "Ctrl+Shift+Backspace");
  EXPECT_EQ(shown["item ctx-trash"], "Backspace");
  // Reads as the keys "Backspace or Delete" followed by the label "Delete".
  EXPECT_TRUE(shown.count("sheet Backspace or Delete Delete"));
  EXPECT_TRUE(shown.count("sheet Return Open"));
  EXPECT_TRUE(shown.count("sheet Escape or Ctrl+[ Back"));
  EXPECT_EQ(shown["item ctx-open"], "Space");
  // By now `shown` holds the sheet's entries as well as those of the menus, the settings page and
  // the sidebar, so one sweep covers them all.
  for (const auto& [place, keys] : shown) {
    for (const char* symbol : {"\u232b", "\u2326", "\u21a9", "\u23ce", "\u21e7", "\u2318", "\u2325",
                               "\u2303", "\u238b"}) {
      EXPECT_EQ(keys.find(symbol), std::string::npos) << place << " " << keys;
    }
  }
}

TEST_F(MenusTest, TheTrashRowTurnsRedUnderThePointerAndTheMarkGoesWithTheMenu) {
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_sized({1280, 800});
  change(window, [&](shell::Shell& s, auto&) {
    s.overlays.overlay = Overlay::ContextMenu{MenuTarget{MenuTarget::Items{{a}}}, {300, 200}};
  });
  // Only moves the pointer to the middle of the drawn row, with no press, so the menu stays open.
  window.simulate_mouse_move(window.element_bounds("ctx-trash")->center());
  app_.run_until_idle();
  EXPECT_EQ(state().overlays.menu_hover, "ctx-trash");
  // `menu_hover` holds a single row, so moving to another one replaces the mark.
  window.simulate_mouse_move(window.element_bounds("ctx-move")->center());
  app_.run_until_idle();
  EXPECT_EQ(state().overlays.menu_hover, "ctx-move");

  window.simulate_mouse_move(window.element_bounds("ctx-trash")->center());
  app_.run_until_idle();
  // Fatal, because without a mark to begin with the last check would prove nothing about its being
  // cleared.
  ASSERT_EQ(state().overlays.menu_hover, "ctx-trash");
  // A press outside the menu closes it, and the next frame forgets the row.
  window.simulate_mouse_down({1000, 700});
  // The menu was opened at {300, 200}, so this point lies 700 px to the right and 500 px below.
  window.simulate_mouse_up({1000, 700});
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_TRUE(state().overlays.overlay.is_none());
  EXPECT_FALSE(state().overlays.menu_hover);
}

}  // namespace
