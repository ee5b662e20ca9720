/*
 * Sends window actions to real shell windows and checks what they do to the shell, the library and
 * the test platform. A table runs each window action by name in a window of its own, while the
 * library and the app carry over from case to case. The other tests follow one behaviour through
 * several actions: the prompt before emptying the Trash, the theme animation, the zoom limits, the
 * keys a text field holds back and the order in which Escape closes things. Work left for the
 * event loop needs run_until_idle before its result is checked.
 */
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell_test_support.h"
#include "ui/core/actions.h"

namespace {

using model::JobKind;
using overlays::Overlay;
using records::ItemKind;
using views::Route;
using Ids = std::vector<std::string>;

class ShellActions : public ShellTest {
 protected:
  // Runs f inside an update of the window's Shell, which gives it the mutable shell and the
  // context that calls such as navigate need. The window's root must be a Shell, as the result of
  // root is used unchecked.
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  // Belongs to the app and not to a window, so what it records is shared by the cases of a test.
  // Checks therefore look at the newest entry.
  kit::TestPlatform& platform() { return *app_.test_platform(); }
};

TEST_F(ShellActions, EveryWindowActionReachesItsOperation) {
  // The table builds its actions from their names, which needs them registered first.
  ASSERT_TRUE(core::register_actions().ok());
  const std::string link = seed_item(ItemKind::Link, "link", "https://example.com/page");
  const std::string picture = seed_item(ItemKind::Image, "picture");
  const std::string note = seed_item(ItemKind::Text, "note");
  // Two colours, so that the CopyColour case can tell that the first one is copied.
  ASSERT_TRUE(seed().set_colors({{picture, {"#112233", "#445566"}}}).ok());
  open();
  // All, newest first: note, picture, link.

  using Setup = std::function<void(shell::Shell&, shell::Shell::Cx&)>;
  using Check = std::function<void(const shell::Shell&, kit::Window&)>;
  // setup brings a new window into the state the action needs, and check looks at the shell once
  // the loop is idle again. An empty check means that the action must make the window go away.
  struct Case {
    std::string_view action;
    Setup setup;
    Check check;
  };
  const Setup none = [](auto&, auto&) {};
  const Setup select_note = [&](auto& s, auto&) { s.selection = {note}; };
  const Setup select_picture = [&](auto& s, auto&) { s.selection = {picture}; };
  const Setup select_link = [&](auto& s, auto&) { s.selection = {link}; };
  // The three cards share one row; in the list the rows stack in route order.
  const Setup select_picture_in_list = [&](auto& s, auto&) {
    s.selection = {picture};
    s.body.view_mode = views::ViewMode::List;
  };
  // This helper and the ones below build checks. The lambdas they return copy their argument,
  // because they run long after the helper has returned.
  auto route_is = [](Route route) {
    return [route](const shell::Shell& s, kit::Window&) { EXPECT_EQ(s.route, route); };
  };
  auto overlay_is = [](Overlay overlay) {
    return
        [overlay](const shell::Shell& s, kit::Window&) { EXPECT_EQ(s.overlays.overlay, overlay); };
  };
  auto view_is = [](views::ViewMode mode) {
    return [mode](const shell::Shell& s, kit::Window&) {
      // The cases for the views start with the More menu open, so this check and the next also
      // show that choosing a view closes it.
      EXPECT_EQ(s.body.view_mode, mode);
      EXPECT_TRUE(s.overlays.overlay.is_none());
    };
  };
  auto selects = [](std::string id) {
    return [id](const shell::Shell& s, kit::Window&) { EXPECT_EQ(s.selection, Ids{id}); };
  };
  auto toasts = [this](std::string text) {
    return [this, text](const shell::Shell&, kit::Window& w) { EXPECT_EQ(notice_text(w), text); };
  };
  const Setup menu_open = [](auto& s, auto&) { s.overlays.overlay = Overlay::MoreMenu{}; };
  const Setup in_trash = [](auto& s, auto& cx) { s.navigate(Route::Trash{}, cx); };

  // The order matters, because the cases share one library. SelectAll expects all three items and
  // the moves expect the note beside the picture, so they come before Hide and Delete take the
  // note out of All. EmptyTrash comes after Delete, which leaves it something to ask about.
  // CopyPath and ShowInFolder use the link, which has no file, to get their notices.
  const Case cases[] = {
      {"velloran::Back", [](auto& s, auto& cx) { s.navigate(Route::Favourites{}, cx); },
       route_is(Route::All{})},
      {"velloran::Forward",
       [](auto& s, auto& cx) {
         // Forward has somewhere to go only after a step back, so the setup goes to Favourites and
         // returns.
         s.navigate(Route::Favourites{}, cx);
         s.back(cx);
       },
       route_is(Route::Favourites{})},
      {"velloran::GoAll", in_trash, route_is(Route::All{})},
      {"velloran::GoInbox", none, route_is(Route::Inbox{})},
      {"velloran::GoFavourites", none, route_is(Route::Favourites{})},
      {"velloran::GoTrash", none, route_is(Route::Trash{})},
      {"velloran::GoHidden", none, route_is(Route::Hidden{})},
      {"velloran::GoLinks", none, route_is(Route::Links{})},
      {"velloran::ViewCards",
       [](auto& s, auto&) {
         // Starts in the list, so that the action has a view to change.
         s.body.view_mode = views::ViewMode::List;
         s.overlays.overlay = Overlay::MoreMenu{};
       },
       view_is(views::ViewMode::Cards)},
      {"velloran::ViewList", menu_open, view_is(views::ViewMode::List)},
      {"velloran::ViewTimeline", menu_open, view_is(views::ViewMode::Timeline)},
      {"velloran::ViewCanvas", menu_open, view_is(views::ViewMode::Canvas)},
      {"velloran::ToggleSidebar", none,
       [](auto& s, kit::Window&) { EXPECT_FALSE(s.sidebar.sidebar_visible); }},
      {"velloran::ToggleInfo", none,
       [](auto& s, kit::Window&) { EXPECT_TRUE(s.info.info_visible); }},
      {"velloran::ToggleAppearance", none,
       [this](auto&, kit::Window&) {
         // Goes a little past the full length of the animation, so that the theme is exactly the
         // light one and no longer a mix.
         app_.advance_clock(kit::milliseconds(shell::kAppearanceMs + 20));
         EXPECT_EQ(app_.global<theme::Theme>(), theme::Theme::light());
       }},
      {"velloran::TogglePreview", select_note,
       [&](auto& s, kit::Window&) { EXPECT_EQ(s.media.preview, note); }},
      {"velloran::Open", select_note,
       [&](auto& s, kit::Window&) { EXPECT_EQ(s.media.preview, note); }},
      {"velloran::Cancel", select_note,
       [](auto& s, kit::Window&) { EXPECT_TRUE(s.selection.empty()); }},
      {"velloran::MoveLeft", select_picture, selects(note)},
      {"velloran::MoveRight", select_picture, selects(link)},
      {"velloran::MoveUp", select_picture_in_list, selects(note)},
      {"velloran::MoveDown", select_picture_in_list, selects(link)},
      {"velloran::SelectAll", none,
       [&](auto& s, kit::Window&) {
         EXPECT_EQ(s.selection, (Ids{note, picture, link}));
       }},
      {"velloran::DeselectAll", select_note,
       [](auto& s, kit::Window&) { EXPECT_TRUE(s.selection.empty()); }},
      {"velloran::ToggleFavourite", select_note,
       [&](auto&, kit::Window&) { EXPECT_TRUE(lib().item(note)->favourite); }},
      {"velloran::Hide", select_note,
       [&](auto& s, kit::Window&) {
         EXPECT_TRUE(lib().item(note)->hiddenAt);
         // The note leaves the route on show when it is hidden, and the selection must not keep
         // it.
         EXPECT_TRUE(s.selection.empty());
       }},
      {"velloran::Delete", select_note,
       [&](auto&, kit::Window&) { EXPECT_FALSE(lib().item(note)->live()); }},
      {"velloran::EmptyTrash", [&](auto& s, auto& cx) { s.navigate(Route::Trash{}, cx); },
       [this](auto&, kit::Window&) {
         // Asserted, as back() on an empty list is undefined.
         ASSERT_FALSE(platform().prompts.empty());
         EXPECT_EQ(platform().prompts.back().message, "Empty the Trash?");
       }},
      {"velloran::RenameItem", select_note,
       [&](auto& s, kit::Window&) {
         ASSERT_TRUE(s.overlays.rename);
         EXPECT_EQ(s.overlays.rename->target,
                   overlays::RenameTarget{overlays::RenameTarget::Item{note}});
       }},
      {"velloran::EditNote", select_note,
       [&](auto& s, kit::Window&) {
         ASSERT_TRUE(s.info.note_editor);
         EXPECT_EQ(s.info.note_editor->item, note);
       }},
      {"velloran::MoveToCollection", select_note,
       [&](auto& s, kit::Window&) {
         EXPECT_EQ(s.overlays.overlay, Overlay{Overlay::Picker{}});
         ASSERT_TRUE(s.overlays.picker);
         EXPECT_EQ(s.overlays.picker->ids, Ids{note});
       }},
      {"velloran::NewCollection", none,
       [&](auto& s, kit::Window&) {
         // The collection is created before it has its name: the rename already points at one in
         // the library, which carries a placeholder name until the user types another.
         ASSERT_TRUE(s.overlays.rename);
         const auto& target =
             std::get<overlays::RenameTarget::Collection>(s.overlays.rename->target.value);
         EXPECT_EQ(lib().collection(target.id)->name, "Untitled Collection");
       }},
      {"velloran::NewNote", none,
       [&](auto& s, kit::Window&) {
         ASSERT_TRUE(s.info.note_editor);
         // The new note is likewise in the library at once, with the editor open on it and nothing
         // else selected.
         EXPECT_EQ(lib().item(s.info.note_editor->item)->kind, ItemKind::Text);
         EXPECT_EQ(s.selection, Ids{s.info.note_editor->item});
       }},
      {"velloran::PasteItems",
       [this](auto&, auto&) {
         // Clears the whole clipboard first, so that the text is all there is to paste.
         platform().clipboard = {};
         platform().clipboard.entries = {kit::ClipboardEntry::of_text("pasted words")};
       },
       [&](auto&, kit::Window&) { EXPECT_EQ(lib().items()[0]->note, "pasted words"); }},
      {"velloran::ImportFiles", none,
       [this](auto&, kit::Window&) {
         ASSERT_FALSE(platform().path_prompts.empty());
         EXPECT_EQ(platform().path_prompts.back().options.button, "Add to Library");
       }},
      {"velloran::ImportOrlith", none,
       [this](auto&, kit::Window&) {
         ASSERT_FALSE(platform().path_prompts.empty());
         EXPECT_EQ(platform().path_prompts.back().options.button, "Import This Orlith Library");
       }},
      {"velloran::CaptureScreenshot", none,
       [this](auto&, kit::Window&) { EXPECT_EQ(runner_->count(JobKind::Screenshot), 1u); }},
      {"velloran::CopyItems", select_link, toasts("Copied the Link")},
      {"velloran::CopyPath", select_link, toasts("No Files to Copy")},
      {"velloran::CopyColour", select_picture,
       [this](auto&, kit::Window& w) {
         EXPECT_EQ(platform().clipboard_writes.back().text, "#112233");
         EXPECT_EQ(notice_text(w), "Copied #112233");
       }},
      {"velloran::OpenSource", select_link,
       [this](auto&, kit::Window&) {
         EXPECT_EQ(platform().opened_urls.back(), "https://example.com/page");
       }},
      {"velloran::ShowInFolder", select_link, toasts("No Files to Reveal")},
      {"velloran::Undo",
       [&](auto& s, auto& cx) {
         // Earlier cases changed the library too. Trashing the link here makes that the latest
         // change, the one Undo has to take back.
         s.library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
           m.trash({link}, mcx);
         });
       },
       [&](auto&, kit::Window&) { EXPECT_TRUE(lib().item(link)->live()); }},
      {"velloran::Search", none, overlay_is(Overlay::Launcher{})},
      {"velloran::OpenSettings", none,
       overlay_is(Overlay::Settings{overlays::SettingsPage::General})},
      {"velloran::ShowShortcuts", none, overlay_is(Overlay::Shortcuts{})},
      {"velloran::ShowAbout", none, overlay_is(Overlay::Settings{overlays::SettingsPage::About})},
      {"velloran::ZoomIn", none,
       [](auto& s, kit::Window&) { EXPECT_FLOAT_EQ(s.body.canvas.zoom, 1.2f); }},
      {"velloran::ZoomOut", none,
       [](auto& s, kit::Window&) { EXPECT_FLOAT_EQ(s.body.canvas.zoom, 0.8333333f); }},
      {"velloran::ZoomFit", [](auto& s, auto&) { s.body.canvas.zoom = 2; },
       [](auto& s, kit::Window&) { EXPECT_LE(s.body.canvas.zoom, 1.5f); }},
      // No check: the application drops a closed window, which the loop sees.
      {"velloran::CloseWindow", none, {}},
  };

  // One case for each window action.
  std::map<std::string_view, int> seen;
  // Counts the cases by action name, so that a repeated one shows up as 2.
  for (const Case& c : cases) ++seen[c.action];
  core::for_each_action([&]<class A>() {
    if (!core::kIsApplicationAction<A>) {
      // Looking up a name the table lacks adds it with a count of 0, so a forgotten action fails
      // here by name.
      EXPECT_EQ(seen[A::kName], 1) << A::kName;
    }
  });
  // The 2 are the application actions that the loop above passes over. With each window action
  // counted once, a case under a name that belongs to none of them would make the table too long.
  EXPECT_EQ(std::size(cases), core::kActionCount - 2);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // A new window for each case gives it a fresh route, selection and overlay; changes to the
    // library and the theme stay.
    kit::Window& window = another_window();
    // Taken before the action, because after CloseWindow the reference no longer has a window
    // behind it and only the id can be looked up.
    const kit::WindowId id = window.id();
    act(window, c.setup);
    app_.run_until_idle();
    // Moving the selection depends on how the cards or rows lie, so a frame is drawn after the
    // setup has chosen the view.
    window.draw_frame();
    auto action = core::build_action(c.action, {});
    ASSERT_TRUE(action.ok());
    window.dispatch_action(**action);
    app_.run_until_idle();
    if (!c.check) {
      EXPECT_EQ(app_.window(id), nullptr);
      continue;
    }
    // The same window must still be there before the check may use the reference.
    ASSERT_EQ(app_.window(id), &window);
    c.check(shell(window), window);
    // Closes the window and lets the loop drop it, so that the next case does not run beside it.
    if (window.is_visible()) window.close();
    app_.run_until_idle();
  }
}

TEST_F(ShellActions, MoveToCollectionWithNothingSelectedOnlySaysSo) {
  kit::Window& window = open_window();
  window.dispatch_action(core::MoveToCollection{});
  // With a selection the action sets both the overlay and the picker's state, so both are checked
  // to be unset.
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  EXPECT_FALSE(shell(window).overlays.picker);
  EXPECT_EQ(notice_text(window), "Nothing selected");
}

TEST_F(ShellActions, EmptyTrashAsksFirst) {
  const std::string a = seed_picture("a.png", Qt::red);
  const std::string b = seed_picture("b.png", Qt::green);
  const std::string c = seed_picture("c.png", Qt::blue);
  kit::Window& window = open_window();
  window.dispatch_action(core::EmptyTrash{});
  // With nothing in the Trash the user gets a notice and no question.
  EXPECT_EQ(notice_text(window), "The Trash is already empty");
  EXPECT_TRUE(platform().prompts.empty());

  // answer is the index of the button pressed, 0 for "Empty Trash" and 1 for "Cancel"; left is the
  // number of items in the library afterwards, trashed ones included.
  struct Case {
    std::vector<std::string> trashed;
    const char* detail;
    int answer;
    size_t left;
  };
  // The cases build on each other. The first is cancelled, so a stays in the Trash and all 3 items
  // remain. The second trashes b and c as well, so the prompt speaks of 3 items, and confirming
  // leaves 0.
  const Case cases[] = {
      {{a}, "1 item and its file will be removed for good. This cannot be undone.", 1, 3},
      {{b, c}, "3 items and their files will be removed for good. This cannot be undone.", 0, 0},
  };
  for (const Case& c : cases) {
    with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash(c.trashed, cx); });
    window.dispatch_action(core::EmptyTrash{});
    ASSERT_FALSE(platform().prompts.empty());
    auto& prompt = platform().prompts.back();
    EXPECT_EQ(prompt.level, kit::PromptLevel::Warning);
    EXPECT_EQ(prompt.detail, c.detail);
    EXPECT_EQ(prompt.buttons, (std::vector<std::string>{"Empty Trash", "Cancel"}));
    prompt.answer.resolve(c.answer);
    // What follows the answer runs in the loop, so the size is read only after it has gone idle.
    app_.run_until_idle();
    EXPECT_EQ(lib().size(), c.left);
  }
}

TEST_F(ShellActions, ASecondAppearanceSwitchTakesOverFromTheMixedTheme) {
  kit::Window& window = open_window();
  window.dispatch_action(core::ToggleAppearance{});
  // Three quarters of the way the mixed theme already counts as light.
  app_.advance_clock(kit::milliseconds(shell::kAppearanceMs * 0.75));
  // A copy, since the app's theme goes on changing as the clock advances.
  const theme::Theme mixed = app_.global<theme::Theme>();
  EXPECT_NE(mixed, theme::Theme::dark());
  EXPECT_NE(mixed, theme::Theme::light());
  EXPECT_TRUE(mixed.is_light);
  window.dispatch_action(core::ToggleAppearance{});  // back towards dark, from the mixed theme
  app_.advance_clock(kit::milliseconds(shell::kAppearanceStepMs));
  EXPECT_NE(app_.global<theme::Theme>(), theme::Theme::light());
  // Together with the step above this is longer than a whole switch, so the second one has ended.
  // Ending in dark also shows that the first did not go on to light.
  app_.advance_clock(kit::milliseconds(shell::kAppearanceMs));
  EXPECT_EQ(app_.global<theme::Theme>(), theme::Theme::dark());
  // Goes up by one for each switch, and there have been two.
  EXPECT_EQ(shell(window).appearance_gen, 2u);

  // Without animations the switch is immediate.
  app_.set_reduce_motion(true);
  window.draw_frame();
  window.dispatch_action(core::ToggleAppearance{});
  // The clock has not moved since the action, so the theme must have changed within it.
  EXPECT_EQ(app_.global<theme::Theme>(), theme::Theme::light());
}

TEST_F(ShellActions, ZoomStaysBetweenItsLimits) {
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  // Each step multiplies by 1.2, so from 1 five steps give 2.48832 and six give 2.985984. A
  // seventh would give about 3.58, and the zoom stops at the maximum instead.
  for (int i = 0; i < 5; ++i) window.dispatch_action(core::ZoomIn{});
  EXPECT_NEAR(s.body.canvas.zoom, 2.48832f, 1e-5f);
  window.dispatch_action(core::ZoomIn{});
  EXPECT_NEAR(s.body.canvas.zoom, 2.985984f, 1e-5f);
  window.dispatch_action(core::ZoomIn{});
  EXPECT_EQ(s.body.canvas.zoom, canvas::kMaxZoom);
  // Twenty steps out divide by about 38 in all, more than enough to reach the lower limit. The
  // zoom is set to the limit itself there, so exact equality holds.
  for (int i = 0; i < 20; ++i) window.dispatch_action(core::ZoomOut{});
  EXPECT_EQ(s.body.canvas.zoom, canvas::kMinZoom);
}

TEST_F(ShellActions, AFocusedTextInputKeepsUndoSelectAllAndPasteFromTheLibrary) {
  const std::string note = seed_item(ItemKind::Text, "note");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  // Gives the library a change to undo, so that an Undo that got past the text field would bring
  // the note back.
  with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({note}, cx); });
  act(window, [&](auto& s, auto& cx) {
    s.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{note}}, window, cx);
  });
  // Without a focused field the three actions would go to the library, and the test would say
  // nothing about editing.
  ASSERT_TRUE(s.editing(window));
  app_.test_platform()->clipboard = {};
  app_.test_platform()->clipboard.entries = {kit::ClipboardEntry::of_text("typed")};
  // The three go to the focused field, not to the library.
  window.dispatch_action(core::SelectAll{});
  window.dispatch_action(core::PasteItems{});
  window.dispatch_action(core::Undo{});
  EXPECT_TRUE(s.selection.empty());
  // A paste into the library would have added a second item.
  EXPECT_EQ(lib().size(), 1u);
  EXPECT_FALSE(lib().item(note)->live());

  // Escape discards the rename, and the window takes its keys back.
  window.dispatch_action(core::Cancel{});
  EXPECT_FALSE(s.overlays.rename);
  EXPECT_FALSE(s.editing(window));
  // The same action now reaches the library, where the trashing was still waiting to be undone.
  window.dispatch_action(core::Undo{});
  EXPECT_TRUE(lib().item(note)->live());
}

TEST_F(ShellActions, EscapeClosesOneThingAtATime) {
  const std::string note = seed_item(ItemKind::Text, "note");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  // Opens seven things at once. Escape closes them in the reverse of this order, except for the
  // settings: they go first, although the three editors are opened after them.
  act(window, [&](auto& s, auto& cx) {
    s.selection = {note};
    s.info.info_visible = true;
    s.open_selected(cx);
    s.open_settings(overlays::SettingsPage::General, cx);
    s.begin_tags(note, window, cx);
    s.begin_note(note, window, cx);
    s.begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{note}}, window, cx);
  });
  window.draw_frame();
  // The editors hear that the overlay took the keys.
  app_.run_until_idle();
  // The overlay first: it has the keys, and the editors behind it stay.
  const std::function<bool()> steps[] = {
      [&] { return s.overlays.overlay.is_none() && s.overlays.rename; },
      [&] { return !s.overlays.rename && s.info.note_editor; },
      [&] { return !s.info.note_editor && s.info.tag_editor; },
      [&] { return !s.info.tag_editor && s.media.preview; },
      [&] { return !s.media.preview && s.info.info_visible; },
      [&] { return !s.info.info_visible && !s.selection.empty(); },
      [&] { return s.selection.empty(); },
      [&] { return s.selection.empty(); },  // nothing left: nothing changes
  };
  // After escape i + 1 the entry at i must hold. All but the last two name both what has just
  // closed and what must still be there, so an Escape that closed two things would fail: after the
  // second, the rename is gone and the note editor is still open.
  for (size_t i = 0; i < std::size(steps); ++i) {
    window.dispatch_action(core::Cancel{});
    window.draw_frame();
    EXPECT_TRUE(steps[i]()) << "escape " << i + 1;
  }
}

}  // namespace
