/*
 * Checks the path from a key text to the action it runs: keystrokes are parsed, printed and
 * displayed, context predicates are matched against a focus path, and the registry builds actions
 * by name. The window tests then put these together. A fixture binds keys, opens a window on a
 * view with nested contexts and simulates keystrokes; listeners in the view append to a log that
 * the tests drain and compare, while a counter in the fixture records the action handled by the
 * application itself. The last test asks a bare keymap which binding a menu should show.
 */
#include "kit/app.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

KIT_ACTION(Quit, "kittest::Quit");
KIT_ACTION(ToggleInfo, "kittest::ToggleInfo");
KIT_ACTION(Favourite, "kittest::Favourite");
KIT_ACTION(GoAll, "kittest::GoAll");
KIT_ACTION(ShowShortcuts, "kittest::ShowShortcuts");
KIT_ACTION(ZoomOut, "kittest::ZoomOut");
KIT_ACTION(InputSelectAll, "kittest::InputSelectAll");
KIT_ACTION(Unhandled, "kittest::Unhandled");
KIT_ACTION(CloseWindow, "kittest::CloseWindow");
// Only these two go into the registry, which the registry test asks for an action by name and for
// a name by id. The other actions are bound and dispatched by type alone.
KIT_REGISTER_ACTION(Quit);
KIT_REGISTER_ACTION(ToggleInfo);

TEST(Keystroke, ParsesTheBindingTexts) {
  struct Case {
    const char* text;
    bool ctrl, alt, shift;
    const char* key;
  };
  // Only the last part is the key, so in "ctrl--" the first dash separates and the second is the
  // key itself.
  for (const Case& c : std::vector<Case>{{"ctrl-shift-l", true, false, true, "l"},
                                         {"ctrl--", true, false, false, "-"},
                                         {"shift-?", false, false, true, "?"},
                                         {"escape", false, false, false, "escape"},
                                         {"ctrl-alt-1", true, true, false, "1"},
                                         {"[", false, false, false, "["},
                                         {"ctrl-backspace", true, false, false, "backspace"}}) {
    auto ks = Keystroke::parse(c.text);
    ASSERT_TRUE(ks) << c.text;
    EXPECT_EQ(ks->modifiers.control, c.ctrl) << c.text;
    EXPECT_EQ(ks->modifiers.alt, c.alt) << c.text;
    EXPECT_EQ(ks->modifiers.shift, c.shift) << c.text;
    EXPECT_EQ(ks->key, c.key) << c.text;
    // Parsing the printed form must give the same keystroke back, so a binding survives being
    // written out and read again.
    EXPECT_EQ(Keystroke::parse(ks->to_string()), ks) << c.text;
  }
  // In turn: no text at all, a modifier without a key, an unknown modifier, an unknown key name,
  // and text left over after the "-" key.
  for (const char* bad : {"", "ctrl-", "hyper-x", "ctrl-shift-nokey", "ctrl--x"}) {
    EXPECT_FALSE(Keystroke::parse(bad)) << bad;
  }
  EXPECT_EQ(Keystroke::parse("ctrl-shift-l")->display(), "Ctrl+Shift+L");
}

// Key texts written before Ctrl was spelled "ctrl" say "cmd": they read as the same keystroke
// and are written back in today's spelling.
TEST(Keystroke, TheOlderCmdSpellingReadsAsCtrl) {
  struct Case {
    const char* old_text;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{"cmd-shift-l", "ctrl-shift-l"},
                                         {"cmd--", "ctrl--"},
                                         {"shift-cmd-s", "ctrl-shift-s"},
                                         {"CMD-K", "ctrl-k"},
                                         {"cmd-alt-super-1", "ctrl-alt-super-1"}}) {
    auto ks = Keystroke::parse(c.old_text);
    // Needed before the comparison below: two failed parses are both empty and would compare
    // equal.
    ASSERT_TRUE(ks) << c.old_text;
    EXPECT_EQ(ks, Keystroke::parse(c.text)) << c.old_text;
    EXPECT_EQ(ks->to_string(), c.text) << c.old_text;
  }
}

// One text for a keystroke wherever a person reads it, menus and key caps alike: the keys by the
// names the Linux desktop gives them, never the symbols of another platform's keyboards.
TEST(Keystroke, ShownWithTheModifiersInOneOrderAndKeysByTheirLinuxNames) {
  struct Case {
    const char* binding;
    const char* shown;
  };
  // The modifiers are deliberately written in other orders than they are shown in, so a display
  // that merely echoed the binding text would fail.
  const Case cases[] = {
      {"shift-ctrl-s", "Ctrl+Shift+S"},
      {"alt-ctrl-n", "Ctrl+Alt+N"},
      {"super-shift-alt-ctrl-x", "Ctrl+Alt+Shift+Super+X"},
      {"ctrl-shift-backspace", "Ctrl+Shift+Backspace"},
      {"backspace", "Backspace"},
      {"enter", "Return"},
      {"ctrl-enter", "Ctrl+Return"},
      {"up", "\u2191"},
      {"left", "\u2190"},
      {"space", "Space"},
      {"escape", "Escape"},
      {"delete", "Delete"},
      {"pageup", "Page Up"},
      {"f10", "F10"},
      {"?", "?"},
      {"ctrl-,", "Ctrl+,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    const std::optional<Keystroke> keystroke = Keystroke::parse(c.binding);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->display(), c.shown);
  }
  // The trailing plus lets a key name follow directly; without modifiers there is no plus either.
  EXPECT_EQ(modifiers_text({.control = true, .shift = true}), "Ctrl+Shift+");
  EXPECT_EQ(modifiers_text({}), "");
}

TEST(ContextPredicate, NamesAndOrNegation) {
  // Paths run from the root inwards and depths count from 0, so Shell sits at 0 and Input at 1.
  std::vector<KeyContext> shell_only{{"Shell"}};
  std::vector<KeyContext> with_input{{"Shell"}, {"Input"}};
  auto p = ContextPredicate::parse("Shell && !Input");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->depth_of(shell_only), 0u);
  // "!Input" looks at the whole focus path.
  EXPECT_FALSE(p->depth_of(with_input));
  // Input matches at depth 1. The bracketed half cannot hold here: Launcher is not on the path and
  // Shell is.
  auto q = ContextPredicate::parse("Input || (Launcher && !Shell)");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->depth_of(with_input), 1u);
  // An operator without its right side and an unclosed bracket yield no predicate, rather than one
  // that matches part of the text.
  EXPECT_FALSE(ContextPredicate::parse("Shell &&"));
  EXPECT_FALSE(ContextPredicate::parse("(Shell"));
}

TEST(Actions, RegistryKnowsNamesAndRefusesDuplicates) {
  auto& reg = ActionRegistry::global();
  auto a = reg.build("kittest::Quit");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "kittest::Quit");
  EXPECT_TRUE(a->partial_eq(Quit{}));
  EXPECT_FALSE(a->partial_eq(ToggleInfo{}));
  // Quit was already registered at the top, so a second registration reports false.
  EXPECT_FALSE(register_action<Quit>());
  EXPECT_EQ(reg.name_of(ToggleInfo::id()), "kittest::ToggleInfo");
  EXPECT_FALSE(reg.build("kittest::Nothing"));
}

// A window with a shell root (context "Shell") holding a text input (context "Input") and a
// launcher (context "Launcher"); each declares listeners that record what reached them.
struct Shell {
  // The handles live in the view and not in render, so every frame tracks the same ones and the
  // focus outlasts a redraw.
  FocusHandle focus = FocusHandle::create();
  FocusHandle input = FocusHandle::create();
  FocusHandle launcher = FocusHandle::create();
  std::vector<std::string> log;

  Element render(Window&, Context<Shell>& cx) {
    // The generic action parameter lets one helper make the listeners for all action types. It
    // keeps only the pointer to the text, which is fine for the string literals passed here.
    auto note = [&](const char* what) {
      return cx.listener(
          [what](Shell& s, const auto&, Window&, Context<Shell>&) { s.log.push_back(what); });
    };
    return div()
        .id("root")
        .size_full()
        .key_context("Shell")
        .track_focus(focus)
        .on_action<ToggleInfo>(note("shell:info"))
        .on_action<Favourite>(note("shell:favourite"))
        .on_action<GoAll>(note("shell:all"))
        .on_action<ShowShortcuts>(note("shell:shortcuts"))
        .on_action<ZoomOut>(note("shell:zoom-out"))
        .on_action<CloseWindow>(note("shell:close"))
        .child(div()
                   .id("input")
                   .size(100, 20)
                   .key_context("Input")
                   .track_focus(input)
                   .on_action<InputSelectAll>(note("input:select-all"))
                   .on_key_down(
                       cx.listener([](Shell& s, const KeyDownEvent& e, Window&, Context<Shell>&) {
                         // Records keys that no action took: "f" in the input arrives here, while
                         // ctrl-a there logs only "input:select-all".
                         s.log.push_back("typed " + e.text);
                       })))
        .child(div().id("launcher").size(100, 20).key_context("Launcher").track_focus(launcher));
  }
};

class KeymapWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>(AppOptions::for_testing());
    auto bind = [](const char* ks, const Action& a, const char* ctx = "") {
      return KeyBinding::must(ks, a, ctx);
    };
    // Three keystrokes are bound twice. For ctrl-a the Input binding comes before the Shell one,
    // so its win comes from depth and not from being added later. Unhandled has no listener
    // anywhere, which is what ctrl-k and ctrl-e rely on.
    app_->bind_keys({
        bind("ctrl-q", Quit{}),
        bind("i", ToggleInfo{}, "Shell && !Input"),
        bind("f", Favourite{}, "Shell && !Input"),
        bind("ctrl-1", GoAll{}, "Shell && !Launcher"),
        bind("?", ShowShortcuts{}, "Shell && !Input"),
        bind("shift-/", ShowShortcuts{}, "Shell && !Input"),
        bind("ctrl--", ZoomOut{}, "Shell"),
        bind("ctrl-a", InputSelectAll{}, "Input"),
        bind("ctrl-a", GoAll{}, "Shell"),
        bind("ctrl-k", Unhandled{}),
        bind("ctrl-w", ToggleInfo{}, "Shell"),
        bind("ctrl-w", CloseWindow{}),
        bind("ctrl-e", ZoomOut{}, "Shell"),
        bind("ctrl-e", Unhandled{}),
    });
    // No element listens for Quit, so this handler is the only one that can count it.
    app_->on_action<Quit>([this](const Quit&, App&) { quits_++; });
    WindowOptions options;
    options.size = {300, 200};
    window_ = &app_->open_window(options, [](Window&, App& app) {
      return app.new_entity<Shell>([](Context<Shell>&) { return Shell{}; });
    });
    window_->draw_frame();
  }

  Shell& shell() { return const_cast<Shell&>(window_->root<Shell>()->read(*app_)); }
  // Empties the log as it returns it, so each check sees just what arrived since the previous one.
  std::vector<std::string> take_log() { return std::exchange(shell().log, {}); }
  // Takes a pointer to member, as in focus(&Shell::input), and draws a frame so that the next
  // keystroke meets a tree drawn with the new focus.
  void focus(FocusHandle Shell::*which) {
    window_->focus(shell().*which);
    window_->draw_frame();
  }

  std::unique_ptr<App> app_;
  // Points at a window opened through app_; the fixture does not own it.
  Window* window_ = nullptr;
  int quits_ = 0;
};

TEST_F(KeymapWindow, ShellBindingsAreSilentWhileAnInputHasFocus) {
  EXPECT_TRUE(window_->simulate_keystroke("i"));
  EXPECT_TRUE(window_->simulate_keystroke("f"));
  EXPECT_EQ(take_log(), (std::vector<std::string>{"shell:info", "shell:favourite"}));

  focus(&Shell::input);
  EXPECT_EQ(window_->context_path(), (std::vector<KeyContext>{{"Shell"}, {"Input"}}));
  // False although the input's key listener ran: the result tells whether an action was handled,
  // not whether the key was seen.
  EXPECT_FALSE(window_->simulate_keystroke("f"));
  EXPECT_EQ(take_log(), std::vector<std::string>{"typed f"});
}

TEST_F(KeymapWindow, TheDeeperBindingWins) {
  focus(&Shell::input);
  window_->simulate_keystroke("ctrl-a");
  EXPECT_EQ(take_log(), std::vector<std::string>{"input:select-all"});
  focus(&Shell::focus);
  window_->simulate_keystroke("ctrl-a");
  EXPECT_EQ(take_log(), std::vector<std::string>{"shell:all"});
}

TEST_F(KeymapWindow, AGlobalBindingWinsOverAContextOneUntilNobodyHandlesIt) {
  // Without a context a binding counts as the deepest level.
  window_->simulate_keystroke("ctrl-w");
  // Its action handled by nobody, the context binding of the same keystroke gets its turn.
  window_->simulate_keystroke("ctrl-e");
  // One entry for each keystroke: once "shell:close" was handled, the Shell binding of ctrl-w did
  // not run too, or "shell:info" would be here.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"shell:close", "shell:zoom-out"}));
}

TEST_F(KeymapWindow, NegatedContextHoldsOnlyWithoutItOnThePath) {
  window_->simulate_keystroke("ctrl-1");
  focus(&Shell::launcher);
  window_->simulate_keystroke("ctrl-1");
  // A single entry, from the first press; with the launcher focused the second press matches no
  // binding.
  EXPECT_EQ(take_log(), std::vector<std::string>{"shell:all"});
}

TEST_F(KeymapWindow, QuestionMarkAndMinusForms) {
  // No binding is spelled "shift-?", yet it must reach the same action as a plain "?".
  window_->simulate_keystroke("shift-?");
  window_->simulate_keystroke("?");
  window_->simulate_keystroke("ctrl--");
  EXPECT_EQ(take_log(),
            (std::vector<std::string>{"shell:shortcuts", "shell:shortcuts", "shell:zoom-out"}));
}

TEST_F(KeymapWindow, UnhandledActionsReachTheApplicationWideHandler) {
  focus(&Shell::input);
  EXPECT_TRUE(window_->simulate_keystroke("ctrl-q"));
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(window_->dispatch_action(Quit{}));
  EXPECT_EQ(quits_, 2);
  // No element and no application handler: nothing handles it.
  EXPECT_FALSE(window_->simulate_keystroke("ctrl-k"));
}

TEST_F(KeymapWindow, FocusFallsBackToTheRootWhenItsElementIsGone) {
  // This handle is tracked by no element, so the next frame finds nothing to focus.
  window_->focus(FocusHandle::create());
  window_->draw_frame();
  EXPECT_FALSE(window_->focused());
  EXPECT_TRUE(window_->simulate_keystroke("i"));
  EXPECT_EQ(take_log(), std::vector<std::string>{"shell:info"});
}

TEST(Keymap, MenuShowsTheFirstBindingWithoutContextElseTheFirst) {
  Keymap km;
  // The order matters. Both ToggleInfo bindings have a context, so the earlier "]" is shown; for
  // Quit the later binding wins because it has none.
  km.add({KeyBinding::must("]", ToggleInfo{}, "Shell && !Input"),
          KeyBinding::must("i", ToggleInfo{}, "Shell && !Input"),
          KeyBinding::must("ctrl-q", Quit{}, "Shell"), KeyBinding::must("ctrl-shift-q", Quit{})});
  EXPECT_EQ(km.menu_binding_for(ToggleInfo::id())->keystroke.to_string(), "]");
  EXPECT_EQ(km.menu_binding_for(Quit::id())->keystroke.to_string(), "ctrl-shift-q");
  EXPECT_FALSE(km.menu_binding_for(Favourite::id()));
}

}  // namespace
}  // namespace kit
