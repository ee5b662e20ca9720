// The settings sheet in a library window: its frame, the navigation, the switches (flipped,
// saved and animated), the appearance segments, the scroll reset and the Library page's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "../../shell/shell_test_support.h"
#include "kit/window.h"
#include "support/files.h"
#include "ui/core/app_prefs.h"
#include "ui/core/primary_run.h"
#include "ui/core/settings.h"
#include "ui/overlays/settings/library_page_text.h"
#include "ui/overlays/settings/settings_capabilities.h"
#include "ui/overlays/settings/settings_pages.h"
#include "ui/overlays/settings/settings_sheet.h"
#include "ui/overlays/settings/settings_switches.h"
#include "ui/overlays/settings/switch_animation.h"

namespace {

using overlays::Overlay;
using overlays::SettingsPage;

constexpr desktop::Capabilities kEverything{true, true, true, true, true};

class SettingsSheetTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    core::set_primary_run(true);
    overlays::set_capabilities_for_testing(kEverything);
  }
  void TearDown() override {
    overlays::set_capabilities_for_testing(std::nullopt);
    core::set_primary_run(false);
    ShellTest::TearDown();
  }

  // A library window with the sheet open on `page`, drawn once.
  kit::Window& open_sheet(SettingsPage page) {
    kit::Window& window = open_window();
    change(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(page, cx); });
    window.draw_frame();
    return window;
  }
  template <class F>
  void change(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      f(s, cx);
      cx.notify();
    });
  }
  void click(kit::Window& window, const std::string& id) {
    const auto bounds = window.element_bounds(id);
    ASSERT_TRUE(bounds) << id;
    window.simulate_click(bounds->center());
    window.draw_frame();
  }
  std::optional<SettingsPage> page(kit::Window& window) {
    const auto* sheet = shell(window).overlays.overlay.get<Overlay::Settings>();
    if (!sheet) return std::nullopt;
    return sheet->page;
  }
  prefs::Prefs current_prefs() { return prefs::Prefs::get(core::AppPrefs(app_)); }
  // The texts of a page body as `render` makes it now.
  std::vector<std::string> page_texts(kit::Window& window,
                                      kit::Element (*render)(const overlays::PageInput&)) {
    std::vector<std::string> texts;
    change(window, [&](shell::Shell& s, shell::Shell::Cx& cx) {
      const prefs::Prefs current = current_prefs();
      const theme::Theme t = theme::Theme::dark();
      std::function<void(const kit::Node&)> gather = [&](const kit::Node& node) {
        if (node.kind == kit::NodeKind::Text) texts.push_back(node.content);
        for (const auto& child : node.children) gather(*child);
      };
      const auto* shown = s.overlays.overlay.get<Overlay::Settings>();
      const overlays::SettingsFrame frame = s.settings_frame(cx);
      gather(*render({frame, current, t, cx.app(), shown ? shown->page : SettingsPage::General})
                  .node());
    });
    return texts;
  }
  // The knob's left edge inside its track.
  float knob_x(kit::Window& window, const std::string& id) {
    return window.element_bounds(id + "-knob").value().origin.x -
           window.element_bounds(id).value().origin.x;
  }
};

// The pages name the program "Velloran", as a person reads it.
TEST_F(SettingsSheetTest, PagesNameTheProgramAsAPersonReadsIt) {
  // Every row says what this desktop is missing.
  overlays::set_capabilities_for_testing(desktop::Capabilities{});
  struct Case {
    SettingsPage page;
    kit::Element (*render)(const overlays::PageInput&);
    std::string text;  // the start of one of the page's texts
  };
  const Case cases[] = {
      {SettingsPage::General, overlays::general_page, "Opens Velloran when you log in"},
      {SettingsPage::CollectFind, overlays::collect_find_page,
       std::string(overlays::kNoPointerWatch)},
      {SettingsPage::About, overlays::about_page, "Velloran 0.1.0"},
  };
  kit::Window& window = open_sheet(SettingsPage::General);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    change(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(c.page, cx); });
    window.draw_frame();
    const std::vector<std::string> texts = page_texts(window, c.render);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.starts_with(c.text); }));
    for (const std::string& t : texts) EXPECT_EQ(t.find("velloran"), std::string::npos) << t;
  }
  EXPECT_EQ(overlays::kNoPointerWatch,
            "This desktop does not let Velloran follow drags in other apps.");
}

// The pages name this desktop's things (the tray, the file manager, Ctrl, Alt and Super), never
// another system's, whatever this desktop can do.
TEST_F(SettingsSheetTest, PagesUseThisDesktopsWords) {
  const std::regex other_system(
      R"(\b(Menu Bar|menu bar|Finder|Dock|Command|Option|Keychain|Spotlight|Mac|macOS|Safari|Apple)\b|⌘|⌥|⌃)");
  kit::Element (*const pages[])(const overlays::PageInput&) = {
      overlays::general_page,   overlays::browser_page,      overlays::collect_find_page,
      overlays::shortcuts_page, overlays::intelligence_page, overlays::library_page,
      overlays::support_page,   overlays::about_page,
  };
  kit::Window& window = open_sheet(SettingsPage::General);
  for (const desktop::Capabilities& capabilities : {kEverything, desktop::Capabilities{}}) {
    overlays::set_capabilities_for_testing(capabilities);
    for (auto* render : pages) {
      for (const std::string& text : page_texts(window, render)) {
        EXPECT_FALSE(std::regex_search(text, other_system)) << text;
      }
    }
  }
}

TEST_F(SettingsSheetTest, FrameSizeFollowsTheWindowHeight) {
  // The box's height is clamped into 420 to 620.
  for (const auto& [window_height, sheet_height] :
       std::vector<std::pair<float, float>>{{600, 510}, {400, 420}, {900, 620}}) {
    EXPECT_FLOAT_EQ(overlays::settings_height(window_height), sheet_height) << window_height;
  }
  kit::Window& window = open_sheet(SettingsPage::General);
  const kit::Bounds box = window.element_bounds("settings-sheet").value();
  EXPECT_FLOAT_EQ(box.size.width, overlays::kSettingsWidth);
  EXPECT_FLOAT_EQ(box.size.height, overlays::settings_height(window.viewport_size().height));
  for (const char* id : {"scrim", "settings-close", "settings-page", "settings-nav"}) {
    EXPECT_TRUE(window.element_bounds(id)) << id;
  }
}

TEST_F(SettingsSheetTest, NavigationSelectsEachPage) {
  // Each entry, and an element only its page draws.
  const std::vector<std::pair<std::string, std::string>> pages{
      {"General", "appearance-Dark"},       {"Browser", "settings-title"},
      {"Collect + Find", "pref-shelf-pin"}, {"Shortcuts", "hotkey-1"},
      {"Intelligence", "pref-meaning"},     {"Library", "reveal-library"},
      {"Support", "support-shortcuts"},     {"About", "about-version"}};
  kit::Window& window = open_sheet(SettingsPage::General);
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto expected = static_cast<SettingsPage>(i);
    EXPECT_EQ(overlays::settings_page_name(expected), pages[i].first);
    click(window, "settings-nav-" + pages[i].first);
    EXPECT_EQ(page(window), expected) << pages[i].first;
    EXPECT_TRUE(window.element_bounds(pages[i].second)) << pages[i].first;
  }
  EXPECT_FALSE(window.element_bounds("pref-login"));  // General's rows are gone

  click(window, "settings-close");
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  window.draw_frame();
  EXPECT_FALSE(window.element_bounds("settings-sheet"));
}

TEST_F(SettingsSheetTest, ScrimClosesAndSupportRowOpensTheShortcutsSheet) {
  kit::Window& window = open_sheet(SettingsPage::Support);
  click(window, "support-shortcuts");
  EXPECT_TRUE(shell(window).overlays.overlay.is<Overlay::Shortcuts>());

  change(window,
         [](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(SettingsPage::General, cx); });
  window.draw_frame();
  // Right-pressing beside the box, as a left press does, closes the sheet.
  const kit::Point beside{4, window.viewport_size().height - 4};
  window.simulate_mouse_down(beside, kit::MouseButton::Right);
  window.simulate_mouse_up(beside, kit::MouseButton::Right);
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
}

// Every switch of every page, read back from the settings file.
TEST_F(SettingsSheetTest, EverySwitchFlipsItsPreferenceAndSavesIt) {
  kit::Window& window = open_sheet(SettingsPage::General);
  for (const overlays::SwitchPref& entry : overlays::kSwitchPrefs) {
    const std::string id(entry.id);
    change(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(entry.page, cx); });
    window.draw_frame();
    // The Shelf section lies below the sheet's fold.
    kit::ScrollHandle handle = shell(window).scroll_handles.settings;
    handle.set_offset({0, id.starts_with("pref-shelf") ? -handle.max_offset().y : 0});
    window.draw_frame();
    const bool before = current_prefs().*(entry.field);
    click(window, id);
    EXPECT_EQ(current_prefs().*(entry.field), !before) << id;
    EXPECT_EQ(settings::Settings::load().prefs.*(entry.field), !before) << id;
    EXPECT_EQ(shell(window).last_switch->first, id);
    // Only the flipped preference changed.
    prefs::Prefs expected = current_prefs();
    expected.*(entry.field) = before;
    click(window, id);
    EXPECT_EQ(settings::Settings::load().prefs, expected) << id;
  }
  EXPECT_EQ(shell(window).last_switch->second,
            2 * overlays::kSwitchPrefs.size());  // two flips each
}

TEST_F(SettingsSheetTest, RowsSayWhatThisDesktopCannotDo) {
  overlays::set_capabilities_for_testing(desktop::Capabilities{});
  kit::Window& window = open_sheet(SettingsPage::General);
  // Switches that would do nothing are not drawn; the others stay.
  const std::pair<SettingsPage, std::vector<std::string>> gone[] = {
      {SettingsPage::General, {"pref-menubar"}},
      {SettingsPage::CollectFind,
       {"pref-ring", "pref-ring-mod", "pref-ring-web", "pref-shelf-edge"}},
  };
  for (const auto& [page, ids] : gone) {
    change(window, [&](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(page, cx); });
    window.draw_frame();
    for (const std::string& id : ids) EXPECT_FALSE(window.element_bounds(id)) << id;
  }
  EXPECT_TRUE(window.element_bounds("pref-shelf"));
  change(window,
         [](shell::Shell& s, shell::Shell::Cx& cx) { s.open_settings(SettingsPage::General, cx); });
  window.draw_frame();
  EXPECT_TRUE(window.element_bounds("pref-login"));
}

TEST_F(SettingsSheetTest, FlippedSwitchSlidesOver120MsAndOthersRest) {
  ASSERT_EQ(overlays::kSwitchFlipMs, 120);
  kit::Window& window = open_sheet(SettingsPage::CollectFind);
  ASSERT_TRUE(current_prefs().railEnabled);
  EXPECT_FLOAT_EQ(knob_x(window, "pref-ring"), overlays::kKnobOnX);
  EXPECT_FLOAT_EQ(knob_x(window, "pref-shelf-pin"), overlays::kKnobOffX);

  click(window, "pref-ring");  // on → off: from 18 towards 2
  EXPECT_FLOAT_EQ(knob_x(window, "pref-ring"), overlays::kKnobOnX);
  app_.advance_clock(kit::milliseconds(overlays::kSwitchFlipMs / 2));
  window.draw_frame();
  EXPECT_NEAR(knob_x(window, "pref-ring"), (overlays::kKnobOnX + overlays::kKnobOffX) / 2, 0.5f);
  app_.advance_clock(kit::milliseconds(overlays::kSwitchFlipMs));
  window.draw_frame();
  EXPECT_FLOAT_EQ(knob_x(window, "pref-ring"), overlays::kKnobOffX);

  // Another switch flipped: it slides, the first one rests.
  click(window, "pref-shelf-pin");
  EXPECT_FLOAT_EQ(knob_x(window, "pref-shelf-pin"), overlays::kKnobOffX);
  EXPECT_FLOAT_EQ(knob_x(window, "pref-ring"), overlays::kKnobOffX);

  // With animations off a flip lands at once.
  change(window, [](shell::Shell& s, shell::Shell::Cx&) { s.animate = false; });
  click(window, "pref-ring");
  EXPECT_FLOAT_EQ(knob_x(window, "pref-ring"), overlays::kKnobOnX);
}

TEST_F(SettingsSheetTest, KnobAnimationBlendsPlaceAndTrack) {
  const theme::Theme t = theme::Theme::dark();
  const auto start = overlays::toggle_knob_animation(true, 0, t);
  const auto mid = overlays::toggle_knob_animation(true, 0.5f, t);
  const auto end = overlays::toggle_knob_animation(true, 1, t);
  EXPECT_FLOAT_EQ(start.x, overlays::kKnobOffX);
  EXPECT_FLOAT_EQ(mid.x, 10);
  EXPECT_FLOAT_EQ(end.x, overlays::kKnobOnX);
  EXPECT_EQ(start.track, t.color(palette::kSwitchTrack));
  EXPECT_EQ(end.track, t.color(palette::kAccentFill));
  EXPECT_EQ(mid.track,
            theme::lerp(t.color(palette::kSwitchTrack), t.color(palette::kAccentFill), 0.5f));
  EXPECT_FLOAT_EQ(overlays::toggle_knob_animation(false, 0.25f, t).x, 14);
}

TEST_F(SettingsSheetTest, AppearanceSegmentsSwitchOnlyToTheOtherTheme) {
  kit::Window& window = open_sheet(SettingsPage::General);
  const uint64_t gen = shell(window).appearance_gen;
  click(window, "appearance-Dark");
  EXPECT_EQ(shell(window).appearance_gen, gen);
  click(window, "appearance-Light");
  EXPECT_EQ(shell(window).appearance_gen, gen + 1);
  app_.advance_clock(kit::milliseconds(shell::kAppearanceMs + 50));
  app_.run_until_idle();
  EXPECT_TRUE(widgets::current_theme(app_).is_light);
}

// The theme row says what its switch does on this desktop: it recolours the windows for this run
// and keeps nothing in the settings file; nothing is blurred behind a window here.
TEST_F(SettingsSheetTest, TheThemeRowSaysWhatItsSwitchDoes) {
  kit::Window& window = open_sheet(SettingsPage::General);
  const std::vector<std::string> texts = page_texts(window, overlays::general_page);
  const auto theme = std::find(texts.begin(), texts.end(), "Theme");
  ASSERT_NE(theme, texts.end());
  ASSERT_NE(theme + 1, texts.end());
  EXPECT_EQ(*(theme + 1),
            "Every window and panel turns dark or light until Velloran quits; it starts dark.");
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("blur"), std::string::npos) << text;
    EXPECT_EQ(text.find("background"), std::string::npos) << text;
  }

  const std::string before = test_support::read_file(settings::path());
  click(window, "appearance-Light");
  app_.advance_clock(kit::milliseconds(shell::kAppearanceMs + 50));
  app_.run_until_idle();
  EXPECT_TRUE(widgets::current_theme(app_).is_light);
  EXPECT_EQ(test_support::read_file(settings::path()), before);
}

TEST_F(SettingsSheetTest, OpeningStartsAtTheTopAndRedrawsKeepThePlace) {
  kit::Window& window = open_sheet(SettingsPage::CollectFind);
  kit::ScrollHandle handle = shell(window).scroll_handles.settings;  // shares the offset
  ASSERT_GT(handle.max_offset().y, 40) << "the page must scroll";
  handle.set_offset({0, -40});
  window.draw_frame();
  window.draw_frame();
  EXPECT_FLOAT_EQ(handle.offset().y, -40);
  click(window, "settings-nav-Shortcuts");  // another page keeps the place
  EXPECT_FLOAT_EQ(handle.offset().y, std::max(-40.0f, -handle.max_offset().y));

  click(window, "settings-close");
  window.draw_frame();
  change(window, [](shell::Shell& s, shell::Shell::Cx& cx) {
    s.open_settings(SettingsPage::CollectFind, cx);
  });
  window.draw_frame();
  EXPECT_FLOAT_EQ(handle.offset().y, 0);
}

TEST_F(SettingsSheetTest, LibraryCountsLeaveOutTheTrashAndTheInbox) {
  // 3 live items, 1 in the Trash, 1 hidden; 2 live collections and 1 deleted; 4 tags.
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(seed_item(records::ItemKind::Text, "n"));
  ASSERT_TRUE(seed().set_trashed({ids[0]}, true).ok());
  ASSERT_TRUE(seed().set_hidden({ids[1]}, true).ok());
  std::vector<std::string> collections;
  for (const char* name : {"a", "b", "c"}) {
    auto id = seed().create_collection(name, std::nullopt);
    ASSERT_TRUE(id.ok());
    collections.push_back(id.value());
  }
  ASSERT_TRUE(seed().delete_collection(collections.back()).ok());
  for (const char* tag : {"w", "x", "y", "z"}) ASSERT_TRUE(seed().add_tag(ids[2], tag).ok());
  open();
  EXPECT_EQ(overlays::library_counts(m().library()), (overlays::LibraryCounts{4, 2, 4}));
  EXPECT_EQ(overlays::counts_text({4, 2, 4}), "4 items · 2 collections · 4 tags");
}

TEST(LibraryCountsText, OneIsSingularAndEveryOtherCountPlural) {
  struct Case {
    overlays::LibraryCounts counts;
    const char* text;
  };
  const Case cases[] = {
      {{1, 1, 1}, "1 item · 1 collection · 1 tag"},
      {{0, 0, 0}, "0 items · 0 collections · 0 tags"},
      {{2, 1, 0}, "2 items · 1 collection · 0 tags"},
      {{1, 11, 21}, "1 item · 11 collections · 21 tags"},
  };
  for (const Case& c : cases) EXPECT_EQ(overlays::counts_text(c.counts), c.text);
}

TEST_F(SettingsSheetTest, LibraryFolderShowsWithTildeAndRevealsTheRealPath) {
  const fs::path home = home_.home();
  EXPECT_EQ(overlays::shown_path(home / "Pictures" / "Lib"), "~/Pictures/Lib");
  EXPECT_EQ(overlays::shown_path(home), "~");
  EXPECT_EQ(overlays::shown_path(home.string() + "-other/x"), home.string() + "-other/x");
  EXPECT_EQ(overlays::shown_path("/srv/lib"), "/srv/lib");

  kit::Window& window = open_sheet(SettingsPage::Library);
  click(window, "reveal-library");
  ASSERT_EQ(app_.test_platform()->revealed_paths.size(), 1u);
  EXPECT_EQ(app_.test_platform()->revealed_paths[0], root().string());
}

TEST_F(SettingsSheetTest, ImportTextFollowsTheOrlithLibraryAndTheLastImport) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const fs::path orlith = home_.home() / "Pictures" / "Orlith Library";
  EXPECT_EQ(overlays::import_text(std::nullopt, 1.7e9),
            "Choose a Orlith library folder to import.");
  EXPECT_EQ(overlays::import_text(orlith, std::nullopt), "Found at ~/Pictures/Orlith Library");
  EXPECT_EQ(overlays::import_text(orlith, 1700000000.9),
            "Imported Nov 14 at 22:13. Run again to bring over anything new.");
  EXPECT_EQ(overlays::format_import_time(1e30), "");
  EXPECT_EQ(overlays::format_import_time(std::nan("")), "");
}

// A time locale with German month names, made with localedef in the test's folder; false when
// this system cannot make or take one.
bool use_german_month_names(const fs::path& folder) {
  static constexpr const char* kDefinition =
      "LC_TIME\n"
      "abday \"So\";\"Mo\";\"Di\";\"Mi\";\"Do\";\"Fr\";\"Sa\"\n"
      "day \"Sonntag\";\"Montag\";\"Dienstag\";\"Mittwoch\";\"Donnerstag\";\"Freitag\";"
      "\"Samstag\"\n"
      "abmon \"Jan\";\"Feb\";\"Mrz\";\"Apr\";\"Mai\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Okt\";"
      "\"Nov\";\"Dez\"\n"
      "mon \"Januar\";\"Februar\";\"Maerz\";\"April\";\"Mai\";\"Juni\";\"Juli\";\"August\";"
      "\"September\";\"Oktober\";\"November\";\"Dezember\"\n"
      "d_t_fmt \"%a %d %b %Y %T\"\nd_fmt \"%d.%m.%Y\"\nt_fmt \"%T\"\nam_pm \"\";\"\"\n"
      "t_fmt_ampm \"\"\nEND LC_TIME\n";
  fs::create_directories(folder);
  test_support::write_file(folder / "de.def", kDefinition);
  const std::string command = "localedef -c -i '" + (folder / "de.def").string() +
                              "' -f ISO-8859-1 '" + (folder / "de_XX").string() +
                              "' >/dev/null 2>&1";
  (void)std::system(command.c_str());  // warns (and says so) about the categories left out
  ::setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_TIME, "de_XX") != nullptr;
}

TEST_F(SettingsSheetTest, ImportTimeNamesTheMonthInEnglishWhateverTheLocale) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::string before = std::setlocale(LC_TIME, nullptr);
  if (!use_german_month_names(home_.root() / "locales")) {
    GTEST_SKIP() << "no locale can be made here";
  }
  constexpr double kOctober = 1697400000;  // 2023-10-15 20:00 UTC
  const std::string imported = overlays::format_import_time(kOctober);
  std::setlocale(LC_TIME, before.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_EQ(imported, "Oct 15 at 20:00");
}

}  // namespace
