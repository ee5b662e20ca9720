#include "ui/capture/launcher_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../model/library_model_test_support.h"
#include "kit/platform.h"
#include "kit/window.h"
#include "ui/core/theme.h"
#include "ui/desktop/stay_awake.h"

namespace {

using launcher::LauncherEvent;
using launcher::LauncherView;
using records::ItemKind;

// The card's 1 px border, top and bottom, lies outside the parts its height sums.
constexpr float kBorders = 2;

// "open i", "collection i", "dismiss".
std::string event_text(const LauncherEvent& e) {
  if (const auto* open = std::get_if<LauncherEvent::Open>(&e.value)) return "open " + open->id;
  if (const auto* c = std::get_if<LauncherEvent::OpenCollection>(&e.value)) {
    return "collection " + c->id;
  }
  return "dismiss";
}

// A launcher view as a window's root over a seeded library: three notes, two bookmarks, one
// collection and two downloads.
class LauncherViewTest : public ModelTest {
 protected:
  void seed_library() {
    notes_ = {seed_item(ItemKind::Text, "alpha note"), seed_item(ItemKind::Text, "beta note"),
              seed_item(ItemKind::Text, "gamma note")};
    links_ = {seed_item(ItemKind::Link, "first site", "https://one.example/a"),
              seed_item(ItemKind::Link, "second site", "https://two.example/b")};
    auto made = store_now().create_collection("Trips", std::nullopt);
    ASSERT_TRUE(made.ok());
    collection_ = *made;
    const fs::path dl = home_.home() / "Downloads";
    write_file(dl / "plan #1.pdf", "pdf");
    write_file(dl / "older.txt", "txt");
    fs::last_write_time(dl / "older.txt", fs::last_write_time(dl / "plan #1.pdf") - std::chrono::hours(1));
  }

  kit::Window& open_view(bool in_panel = false) {
    open();
    app_.set_global(theme::Theme::dark());
    kit::WindowOptions options;
    options.size = {696, 700};
    kit::Window& window = app_.open_window(options, [&](kit::Window& w, kit::App& app) {
      view_ = launcher::new_launcher_view(app, model_, in_panel, w);
      return view_;
    });
    events_sub_ = app_.subscribe<LauncherEvent, LauncherView>(
        view_, [this](const kit::Entity<LauncherView>&, const LauncherEvent& e, kit::App&) {
          got_.push_back(event_text(e));
        });
    window.draw_frame();
    return window;
  }
  const LauncherView& view() { return view_.read(app_); }
  void query(const std::string& text) {
    view_.update(app_, [&](LauncherView& v, launcher::LauncherContext& cx) { v.set_query(text, cx); });
  }
  std::vector<std::string> take() { return std::exchange(got_, {}); }
  // Presses `key` and draws the next frame.
  void press(kit::Window& window, const char* key) {
    window.simulate_keystroke(key);
    app_.run_until_idle();
    window.draw_frame();
  }
  int64_t opens(const std::string& id) { return lib().item(id)->openCount; }

  std::vector<std::string> notes_, links_;
  std::string collection_;
  kit::Entity<LauncherView> view_;
  std::optional<kit::Subscription> events_sub_;
  std::vector<std::string> got_;
};

// In the panel the card takes its own height inside the margin.
// The texts of an element tree, in order.
void gather_texts(const kit::Node& node, std::vector<std::string>& out) {
  if (node.kind == kit::NodeKind::Text) out.push_back(node.content);
  for (const auto& child : node.children) gather_texts(*child, out);
}

TEST_F(LauncherViewTest, TheFooterNamesTheProgramAsAPersonReadsIt) {
  kit::Window& window = open_view();
  std::vector<std::string> texts;
  view_.update(app_, [&](LauncherView& v, launcher::LauncherContext& cx) {
    gather_texts(*v.render(window, cx).node(), texts);
  });
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Open in Velloran"), texts.end());
}

TEST_F(LauncherViewTest, HeightFollowsTheResultsAndTheStatusLine) {
  kit::Window& window = open_view(true);
  struct Case {
    const char* query;
    float height;
    const char* empty_text;
  };
  // Three letters or more bring the status line of the search by meaning.
  for (const Case& c : {Case{"", 198, "Nothing here yet"}, Case{"zzz", 226, "No matches"},
                        Case{"zz", 198, "No matches"}}) {
    SCOPED_TRACE(c.query);
    query(c.query);
    window.draw_frame();
    EXPECT_FLOAT_EQ(view().height(app_), c.height);
    const auto card = window.element_bounds("launcher-panel");
    ASSERT_TRUE(card);
    EXPECT_FLOAT_EQ(card->size.height, c.height + kBorders);
    EXPECT_TRUE(window.element_bounds("launch-empty"));
  }
}

TEST_F(LauncherViewTest, HeightWithTilesAndSections) {
  seed_library();
  kit::Window& window = open_view(true);
  // Strip; bookmarks 2 rows, collections 1, downloads 2; bottom space.
  const float expected = 114 + 112 + (2 * 42 + 30) + (42 + 30) + (2 * 42 + 30) + 8;
  EXPECT_FLOAT_EQ(view().height(app_), expected);
  EXPECT_FLOAT_EQ(window.element_bounds("launcher-panel")->size.height, expected + kBorders);
  EXPECT_TRUE(window.element_bounds("launch-bm-" + links_[0]));
  EXPECT_TRUE(window.element_bounds("launch-col-" + collection_));
  EXPECT_TRUE(window.element_bounds("launch-dl-plan #1.pdf"));
  EXPECT_TRUE(window.element_bounds("launch-tile-" + notes_[0]));
}

TEST_F(LauncherViewTest, SelectionMovesWithinTheRowsAndTypingResetsIt) {
  seed_library();
  kit::Window& window = open_view();
  const size_t rows = launcher::rows(view().results(app_)).size();
  ASSERT_EQ(rows, 3u + 2u + 1u + 2u);
  press(window, "up");
  EXPECT_EQ(view().selection(), 0u);
  for (size_t i = 0; i < rows + 2; ++i) press(window, "down");
  EXPECT_EQ(view().selection(), rows - 1);
  press(window, "n");  // typed into the field
  EXPECT_EQ(view().query(app_), "n");
  EXPECT_EQ(view().selection(), 0u);
  query("nothing like it");
  press(window, "down");
  EXPECT_EQ(view().selection(), 0u);
}

TEST_F(LauncherViewTest, ActivatingEachKindOfRow) {
  seed_library();
  kit::Window& window = open_view();
  const launcher::LauncherResults r = view().results(app_);
  kit::TestPlatform& platform = *app_.test_platform();
  const std::string second_link = r.links[1]->id;
  const std::string address = *r.links[1]->sourceURL;
  struct Case {
    const char* keys;
    size_t select;  // row index selected first
    std::vector<std::string> events;
  };
  const std::string note = r.items[0]->id;
  const std::vector<Case> cases = {
      {"enter", 0, {"open " + note}},  // a note: shown in the library window
      // The second list row: the bookmark's page opens. Opened once, it leads the bookmarks.
      {"ctrl-2", 0, {"dismiss"}},
      {"ctrl-enter", 3, {"open " + second_link}},  // a bookmark in the library window
      {"ctrl-3", 0, {"collection " + collection_}},
      {"ctrl-9", 0, {}},               // past the list rows: nothing
      {"enter", 6, {"dismiss"}},       // a download opens
      {"ctrl-enter", 7, {"dismiss"}},  // a download shows in its folder
      {"escape", 0, {"dismiss"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    view_.update(app_, [&](LauncherView& v, launcher::LauncherContext& cx) {
      v.move_selection(-100, cx);
      v.move_selection(static_cast<int>(c.select), cx);
    });
    press(window, c.keys);
    EXPECT_EQ(take(), c.events);
  }
  EXPECT_EQ(opens(note), 1);
  EXPECT_EQ(opens(second_link), 2);  // Ctrl+Return and Ctrl+2
  ASSERT_EQ(platform.opened_urls.size(), 2u);
  EXPECT_EQ(platform.opened_urls[0], address);
  const std::string plan = (home_.home() / "Downloads" / "plan #1.pdf").string();
  EXPECT_EQ(platform.opened_urls[1], launcher::file_url(plan));
  EXPECT_NE(platform.opened_urls[1].find("plan%20%231.pdf"), std::string::npos);
  EXPECT_EQ(platform.revealed_paths,
            std::vector<std::string>{(home_.home() / "Downloads" / "older.txt").string()});
  EXPECT_EQ(view().query(app_), "");  // Escape leaves the text alone

  // Escape closes while the query holds text; the text stays.
  query("alpha");
  press(window, "escape");
  EXPECT_EQ(take(), std::vector<std::string>{"dismiss"});
  EXPECT_EQ(view().query(app_), "alpha");
}

TEST_F(LauncherViewTest, CopyTakesThePathOrAddressOfTheSelectedRow) {
  seed_library();
  kit::Window& window = open_view();
  kit::TestPlatform& platform = *app_.test_platform();
  auto copied = [&] {
    const kit::ExternalContent content = platform.read_clipboard();
    return content.entries.empty() ? std::string() : content.entries.front().text;
  };
  // A bookmark: its address, and the launcher closes.
  view_.update(app_, [&](LauncherView& v, launcher::LauncherContext& cx) { v.move_selection(3, cx); });
  press(window, "ctrl-shift-c");
  EXPECT_TRUE(platform.clipboard_writes.empty());
  press(window, "ctrl-c");
  EXPECT_EQ(take(), std::vector<std::string>{"dismiss"});
  EXPECT_EQ(copied(), *view().results(app_).links[0]->sourceURL);
  // A note has neither file nor address: nothing, and the launcher stays.
  const size_t writes = platform.clipboard_writes.size();
  view_.update(app_, [&](LauncherView& v, launcher::LauncherContext& cx) { v.move_selection(-9, cx); });
  press(window, "ctrl-c");
  EXPECT_EQ(platform.clipboard_writes.size(), writes);
  EXPECT_TRUE(take().empty());
  // Selected query text: the field copies it and the launcher stays.
  query("alpha");
  press(window, "ctrl-a");
  press(window, "ctrl-c");
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(copied(), "alpha");
}

TEST_F(LauncherViewTest, InThePanelAClickInTheMarginDismissesAndOneOnTheCardDoesNot) {
  kit::Window& window = open_view(true);
  const auto card = window.element_bounds("launcher-panel");
  ASSERT_TRUE(card);
  window.simulate_click({card->right() - 4, card->bottom() - 4});
  app_.run_until_idle();
  EXPECT_TRUE(take().empty());
  window.simulate_click({card->left() - 10, card->top() + 10});
  app_.run_until_idle();
  EXPECT_EQ(take(), std::vector<std::string>{"dismiss"});
}

}  // namespace
