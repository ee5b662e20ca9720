/*
 * Drives the shell's toast, undo and busy notices, and its select events, through model events,
 * and checks both the notice state and the elements drawn for it. Time comes from the app's own
 * clock, moved on by hand, so each phase change is checked to the millisecond without real
 * waiting. A toast goes from Shown to Leaving to Hidden. A frame must be drawn before an element's
 * bounds are read, since bounds come from the drawn window.
 */
#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "ui/core/actions.h"

namespace {

using records::ItemKind;
using shell::ToastPhase;

class ShellNotices : public ShellTest {
 protected:
  void wait(double ms) { app_.advance_clock(kit::milliseconds(ms)); }
};

TEST_F(ShellNotices, ToastsStayTheirTimeThenLeave) {
  struct Case {
    model::ModelEvent event;
    double hold_ms;
    bool undo;
  };
  // An undo toast is the only one of the two kinds with a "toast-undo" element, and it has its own
  // holding time.
  const Case cases[] = {
      {{model::ModelEvent::Toast{"Saved the link"}}, shell::kToastMs, false},
      {{model::ModelEvent::UndoToast{"Moved 1 item to the Trash"}}, shell::kUndoToastMs, true},
  };
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  for (const Case& c : cases) {
    emit(c.event);
    window.draw_frame();
    EXPECT_EQ(s.notices.toast_phase, ToastPhase::Shown);
    EXPECT_EQ(s.notices.toast_undo, c.undo);
    EXPECT_EQ(window.element_bounds("toast-undo").has_value(), c.undo);
    // Stops 1 ms short, then takes the last one, so a timer that fires early fails here and one
    // that fires late fails after the next wait. The leaving time is bracketed the same way.
    wait(c.hold_ms - 1);
    EXPECT_EQ(s.notices.toast_phase, ToastPhase::Shown);
    wait(1);
    EXPECT_EQ(s.notices.toast_phase, ToastPhase::Leaving);
    wait(shell::kToastLeaveMs - 1);
    EXPECT_EQ(s.notices.toast_phase, ToastPhase::Leaving);
    wait(1);
    EXPECT_EQ(s.notices.toast_phase, ToastPhase::Hidden);
    EXPECT_EQ(s.notices.toast_text, "");
  }
}

TEST_F(ShellNotices, ANewerToastRestartsTheTimeAndTheOldTimerDoesNothing) {
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  emit({model::ModelEvent::UndoToast{"First"}});
  wait(1000);
  emit({model::ModelEvent::Toast{"Second"}});
  EXPECT_EQ(notice_text(window), "Second");
  EXPECT_FALSE(s.notices.toast_undo);
  // The first toast's 5000 ms pass without touching the second, which leaves at 2600 ms.
  wait(shell::kToastMs - 1);
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Shown);
  wait(1);
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Leaving);
  // With the times in the comment above, this runs from 3600 ms to 7600 ms, past the first toast's
  // end at 5000 ms. The generation stays at 2, one for each toast shown, so hiding does not raise
  // it.
  wait(4000);
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Hidden);
  EXPECT_EQ(s.notices.toast_gen, 2u);
}

TEST_F(ShellNotices, WithoutAnimationsAToastGoesWithoutLeaving) {
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  app_.set_reduce_motion(true);
  window.draw_frame();  // the window copies the flag at the start of its frame
  emit({model::ModelEvent::Toast{"Quick"}});
  // The same wait would end in Leaving if motion were not reduced.
  wait(shell::kToastMs);
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Hidden);
}

TEST_F(ShellNotices, UndoHidesAtOnceAndTheModelAnswers) {
  const std::string id = seed_item(ItemKind::Text, "Keep me");
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  with([&](model::LibraryModel& m, model::ModelContext& cx) { m.trash({id}, cx); });
  app_.run_until_idle();
  // Lays out the undo button, whose bounds are used below without a check.
  window.draw_frame();
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Shown);
  EXPECT_TRUE(s.notices.toast_undo);

  window.simulate_click(window.element_bounds("toast-undo")->center());
  EXPECT_TRUE(lib().item(id)->live());
  EXPECT_EQ(notice_text(window), "Undid Move to Trash");
  EXPECT_FALSE(s.notices.toast_undo);
  // The undone toast's timer finds a newer one and leaves it alone.
  wait(shell::kToastMs - 1);
  EXPECT_EQ(s.notices.toast_phase, ToastPhase::Shown);
}

TEST_F(ShellNotices, TheBusyNoticeWinsOverAToast) {
  kit::Window& window = open_window();
  const shell::Shell& s = shell(window);
  emit({model::ModelEvent::UndoToast{"Moved 1 item to the Trash"}});
  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    m.add_paths({(files() / "missing.png").string()}, std::nullopt, cx);
  });
  ASSERT_TRUE(m().status());
  const auto shown = s.shown_notice(app_);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, *m().status());
  EXPECT_TRUE(shown->busy);
  EXPECT_FALSE(shown->undo);
  window.draw_frame();
  // The undo toast is still the one emitted last, but its button must not be drawn under the busy
  // text.
  EXPECT_FALSE(window.element_bounds("toast-undo"));
}

TEST_F(ShellNotices, SelectEventsReachEveryWindowAndCloseItsPreview) {
  const std::string a = seed_item(ItemKind::Image, "A");
  const std::string b = seed_item(ItemKind::Image, "B");
  kit::Window& first = open_window();
  kit::Window& second = shell::open_main_window(app_, model_);
  // Only the first window opens a preview; the second starts with no selection, so the event has
  // to set it there.
  first.root<shell::Shell>()->update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) {
    s.selection = {a};
    s.open_selected(cx);
  });
  ASSERT_EQ(shell(first).media.preview, a);
  // The order matters: the selection must come out as b, then a, as sent.
  emit({model::ModelEvent::Select{{b, a}}});
  for (kit::Window* w : {&first, &second}) {
    EXPECT_EQ(shell(*w).selection, (std::vector<std::string>{b, a}));
    EXPECT_FALSE(shell(*w).media.preview);
  }
}

TEST_F(ShellNotices, AToastWhoseWindowClosedDoesNothing) {
  kit::Window& window = open_window();
  emit({model::ModelEvent::Toast{"Late"}});
  window.close();
  app_.run_until_idle();
  // Covers both the holding and the leaving time, so any timer left from the closed window comes
  // due. Getting to the end without a crash is the check.
  wait(shell::kToastMs + shell::kToastLeaveMs);
  SUCCEED();
}

}  // namespace
