/*
 * Checks how a library window moves between routes and what that does to its history, selection,
 * preview, overlays and title. Changes go in through act(), which updates the shell at the root of
 * the window, through dispatched actions, or through reveal calls, and the results are read back
 * from the shell's own fields. The table-driven tests run their rows against one window, so a row
 * starts from the state the row before it left, and reordering rows changes the expected values.
 * Items and collections are seeded before the window opens.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "ui/core/actions.h"

namespace {

using records::ItemKind;
using views::Route;

class ShellRoutes : public ShellTest {
 protected:
  // Runs f inside an update of the window's root entity, because methods such as navigate() and
  // back() take the context that update() passes in. The inner lambda holds f by reference, so f
  // must be run before act() returns.
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
};

TEST_F(ShellRoutes, BackAndForwardFollowTheHistory) {
  const std::string a = seed_item(ItemKind::Image, "A");
  kit::Window& window = open_window();
  // A reference and not a copy, so the checks below read the state as it stands after each update.
  const shell::Shell& s = shell(window);
  EXPECT_EQ(s.history, std::vector<Route>{Route::All{}});
  EXPECT_TRUE(s.back_dimmed());

  struct Step {
    const char* what;
    // Typed with std::function so that the generic lambdas in the table, each with its own closure
    // type, fit one array.
    std::function<void(shell::Shell&, shell::Shell::Cx&)> run;
    Route route;
    std::vector<Route> history;
    size_t pos;
  };
  const Route all = Route::All{}, fav = Route::Favourites{}, trash = Route::Trash{},
              links = Route::Links{};
  // Back and forward move only the position, while navigating cuts the entries after it and then
  // appends. Two navigations give {all, fav, trash} at 2, two backs reach 0 with the entries
  // untouched, and forward gives 1. Going to Links from there drops trash and appends, so the
  // history is {all, fav, links} at 2.
  const Step steps[] = {
      {"navigate",
       [](auto& s, auto& cx) { s.navigate(Route::Favourites{}, cx); },
       fav,
       {all, fav},
       1},
      {"navigate again",
       [](auto& s, auto& cx) { s.navigate(Route::Trash{}, cx); },
       trash,
       {all, fav, trash},
       2},
      {"the same route keeps the history",
       [](auto& s, auto& cx) { s.navigate(Route::Trash{}, cx); },
       trash,
       {all, fav, trash},
       2},
      {"back", [](auto& s, auto& cx) { s.back(cx); }, fav, {all, fav, trash}, 1},
      {"back", [](auto& s, auto& cx) { s.back(cx); }, all, {all, fav, trash}, 0},
      {"back at the start stays", [](auto& s, auto& cx) { s.back(cx); }, all, {all, fav, trash}, 0},
      {"forward", [](auto& s, auto& cx) { s.forward(cx); }, fav, {all, fav, trash}, 1},
      {"navigating drops the forward entries",
       [](auto& s, auto& cx) { s.navigate(Route::Links{}, cx); },
       links,
       {all, fav, links},
       2},
      {"forward at the end stays",
       [](auto& s, auto& cx) { s.forward(cx); },
       links,
       {all, fav, links},
       2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    act(window, step.run);
    EXPECT_EQ(s.route, step.route);
    EXPECT_EQ(s.history, step.history);
    EXPECT_EQ(s.history_pos, step.pos);
    // In this loop no preview is open, so the button is dimmed exactly when the position is 0.
    EXPECT_EQ(s.back_dimmed(), step.pos == 0);
  }

  // Back with the preview open only closes the preview; at the first place the button is
  // bright while a preview is open.
  act(window, [&](auto& s, auto& cx) {
    // The table ended at position 2 of {all, fav, links}. This appends a fourth entry at position
    // 3, so three backs are needed to reach 0, and they must come before the preview opens, since
    // back would then close the preview instead of moving.
    s.navigate(Route::All{}, cx);
    s.back(cx);
    s.back(cx);
    s.back(cx);
    s.selection = {a};
    s.open_selected(cx);
  });
  // The checks below mean something only at position 0 with the preview open, so the test stops
  // here if either is not so.
  ASSERT_EQ(s.history_pos, 0u);
  ASSERT_EQ(s.media.preview, a);
  EXPECT_FALSE(s.back_dimmed());
  // Goes through the action and not through s.back(), which also covers the wiring from the window
  // to the shell.
  window.dispatch_action(core::Back{});
  EXPECT_FALSE(s.media.preview);
  EXPECT_EQ(s.history_pos, 0u);
  EXPECT_TRUE(s.back_dimmed());
}

TEST_F(ShellRoutes, NavigatingClearsTheWindowsViewOfTheOldRoute) {
  const std::string a = seed_item(ItemKind::Image, "A");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  act(window, [&](auto& s, auto& cx) {
    // Sets the fields directly to give the window something to lose. The window opened on All, so
    // the navigation at the end of this block goes to the route already shown.
    s.selection = {a};
    s.media.preview = a;
    s.overlays.overlay = overlays::Overlay::MoreMenu{};
    s.body.canvas.zoom = 2;
    s.navigate(Route::All{}, cx);
  });
  // The same route: only the overlay and the preview close.
  EXPECT_EQ(s.selection, std::vector<std::string>{a});
  EXPECT_FALSE(s.media.preview);
  EXPECT_TRUE(s.overlays.overlay.is_none());
  EXPECT_EQ(s.body.canvas.zoom, 2);

  act(window, [&](auto& s, auto& cx) {
    s.media.preview = a;
    // An entry in live stands for a drag in progress. The selection is still {a} from the first
    // block, so the check that it is emptied has something to find.
    s.body.canvas.live[a] = records::CanvasPos{};
    s.navigate(Route::Hidden{}, cx);
  });
  EXPECT_TRUE(s.selection.empty());
  EXPECT_FALSE(s.media.preview);
  // The board drops its running drag but keeps its zoom.
  EXPECT_TRUE(s.body.canvas.live.empty());
  EXPECT_EQ(s.body.canvas.zoom, 2);
}

TEST_F(ShellRoutes, RevealMovesToARouteThatShowsTheItem) {
  const std::string shown = seed_item(ItemKind::Image, "shown");
  const std::string hidden = seed_item(ItemKind::Image, "hidden");
  const std::string trashed = seed_item(ItemKind::Link, "trashed");
  // The id is taken straight out of the result, so this relies on the collection having been
  // created.
  const std::string trips = *store_now().create_collection("Trips", std::nullopt);
  const std::string gone = *store_now().create_collection("Gone", std::nullopt);
  // Deleted before the window opens, which leaves an id that is well formed but no longer names a
  // collection.
  ASSERT_TRUE(store_now().delete_collection(gone).ok());
  ASSERT_TRUE(store_now().set_hidden({hidden}, true).ok());
  ASSERT_TRUE(store_now().set_trashed({trashed}, true).ok());
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  auto reveal_item = [&](const std::string& id) {
    shell::reveal_in_library_window(window, {core::RevealTarget::Item{id}}, app_);
  };

  struct Case {
    std::string id;
    Route route;
  };
  // Each reveal must switch route, select the item and open its preview, even when the preview of
  // the item before is still open.
  const Case cases[] = {
      {hidden, Route::Hidden{}},
      {trashed, Route::Trash{}},
      {shown, Route::All{}},
      {shown, Route::All{}},  // already shown: the route stays
  };
  for (const Case& c : cases) {
    reveal_item(c.id);
    EXPECT_EQ(s.route, c.route);
    EXPECT_EQ(s.selection, std::vector<std::string>{c.id});
    EXPECT_EQ(s.media.preview, c.id);
  }
  // The opening All plus Hidden, Trash and All make four entries. The last case finds its item on
  // the current route and adds none.
  EXPECT_EQ(s.history.size(), 4u);
  EXPECT_TRUE(window.is_focused(s.focus.id()));

  // Unknown items and deleted collections change nothing.
  reveal_item("nothing");
  // The state left by the last case, route All with the preview of the shown item, must survive
  // both failed reveals.
  shell::reveal_in_library_window(window, {core::RevealTarget::Collection{gone}}, app_);
  EXPECT_EQ(s.route, Route::All{});
  EXPECT_EQ(s.media.preview, shown);
  shell::reveal_in_library_window(window, {core::RevealTarget::Collection{trips}}, app_);
  EXPECT_EQ(s.route, Route::Collection{trips});
}

TEST_F(ShellRoutes, TwoWindowsKeepTheirOwnTitlesAndFallIdle) {
  const std::string a = seed_item(ItemKind::Image, "Harbour at dusk");
  kit::Window& first = open_window();
  kit::Window& second = another_window();
  act(second, [](auto& s, auto& cx) { s.navigate(Route::Trash{}, cx); });
  act(first, [&](auto& s, auto& cx) { s.open_preview(a, false, cx); });
  // Both windows draw whatever they ask for until well past every roll and transition.
  auto settle = [&] {
    // 120 steps of 16 ms advance the clock by 1920 ms. A window is drawn only when it asks for a
    // frame, so the frame counter shows whether something keeps asking.
    for (int i = 0; i < 120; ++i) {
      app_.advance_clock(kit::milliseconds(16));
      for (kit::Window* w : {&first, &second}) {
        if (w->needs_frame()) w->draw_frame();
      }
    }
  };
  first.refresh();
  second.refresh();
  settle();
  // The first settle() lets the transitions finish. The counts taken here are compared after a
  // second one of the same length, so a single extra frame in either window fails the test.
  const uint64_t drawn_first = first.frames_drawn(), drawn_second = second.frames_drawn();
  settle();
  EXPECT_EQ(first.frames_drawn() - drawn_first, 0u) << "an idle window draws nothing";
  EXPECT_EQ(second.frames_drawn() - drawn_second, 0u) << "an idle window draws nothing";

  const records::Library& lib = *shell(first).library(app_);
  EXPECT_EQ(shell(first).title_rolls.current("title-route"), Route(Route::All{}).title(lib));
  EXPECT_EQ(shell(first).title_rolls.current("title-item"), "Harbour at dusk");
  EXPECT_EQ(shell(second).title_rolls.current("title-route"), Route(Route::Trash{}).title(lib));
  // Only the first window opened a preview, so an item title here would mean that the two windows
  // share their title state.
  EXPECT_FALSE(shell(second).title_rolls.holds("title-item"));
}

// What the user picks in the launcher inside the window is revealed there, and the launcher
// closes; dismissing it only closes it.
TEST_F(ShellRoutes, TheInWindowLaunchersChoicesAreRevealedHere) {
  const std::string hidden = seed_item(ItemKind::Image, "hidden");
  ASSERT_TRUE(seed().set_hidden({hidden}, true).ok());
  const std::string trips = *seed().create_collection("Trips", std::nullopt);
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  using Event = launcher::LauncherEvent;
  struct Case {
    const char* what;
    Event event;
    Route route;
    std::optional<std::string> preview;
  };
  // The second case starts with the first one's preview open and must close it. The third expects
  // the collection's route because dismissing leaves what the second case set.
  const Case cases[] = {
      {"an item opens on a route that shows it", {Event::Open{hidden}}, Route::Hidden{}, hidden},
      {"a collection opens its route",
       {Event::OpenCollection{trips}},
       Route::Collection{trips},
       std::nullopt},
      {"dismissing changes nothing", {Event::Dismiss{}}, Route::Collection{trips}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.dispatch_action(core::Search{});
    ASSERT_EQ(s.overlays.overlay, overlays::Overlay(overlays::Overlay::Launcher{}));
    ASSERT_TRUE(s.overlays.launcher);
    // Copies the entity handle, so the update below does not go through the optional in the shell,
    // whose overlay the event closes.
    kit::Entity<launcher::LauncherView> view = *s.overlays.launcher;
    view.update(app_, [&](launcher::LauncherView&, kit::Context<launcher::LauncherView>& cx) {
      // Emits the event from the launcher view itself, so the shell receives it by the same
      // subscription as a real choice.
      cx.emit(c.event);
    });
    app_.run_until_idle();
    EXPECT_TRUE(s.overlays.overlay.is_none());
    EXPECT_EQ(s.route, c.route);
    EXPECT_EQ(s.media.preview, c.preview);
  }
}

// The window's title names what it shows, following the route and a renamed collection, so a
// task bar or a window switcher tells library windows apart.
TEST_F(ShellRoutes, TheWindowsTitleFollowsItsRoute) {
  const std::string trips = *seed().create_collection("Trips", std::nullopt);
  kit::Window& window = open_window();
  EXPECT_EQ(window.title(), "All \u2014 Velloran");
  auto go = [&](Route route) {
    // The route is captured by value because the parameter is gone once go() returns, while the
    // step runs later. The window outlives the steps and is held by reference.
    return
        [&window, this, route] { act(window, [&](auto& s, auto& cx) { s.navigate(route, cx); }); };
  };
  struct Step {
    const char* what;
    std::function<void()> run;
    std::string title;
  };
  const Step steps[] = {
      {"the Inbox", go(Route::Inbox{}), "Inbox \u2014 Velloran"},
      {"the Trash", go(Route::Trash{}), "Trash \u2014 Velloran"},
      {"a collection", go(Route::Collection{trips}), "Trips \u2014 Velloran"},
      {"the collection renamed",
       [&] {
         // Renames through the model without touching the shell, so the title has to follow the
         // data and not just a navigation.
         with([&](model::LibraryModel& m, model::ModelContext& mcx) {
           m.rename_collection(trips, "Harbour", mcx);
         });
       },
       "Harbour \u2014 Velloran"},
      {"back", [&] { act(window, [](auto& s, auto& cx) { s.back(cx); }); },
       "Trash \u2014 Velloran"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    // The title is compared after a frame is drawn, so a title that is refreshed during drawing is
    // up to date.
    window.draw_frame();
    EXPECT_EQ(window.title(), step.title);
  }
}

}  // namespace
