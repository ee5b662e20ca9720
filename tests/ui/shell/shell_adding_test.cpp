/*
 * Tests how items enter the library from its window: by paste, by drop, through the path prompt,
 * from an Orlith library and by screenshot. Each test readies the input first, by filling the test
 * platform's clipboard, building a drag or writing files, and then dispatches an action or sends
 * the drag. Import jobs wait in the shared runner until finish_imports releases them, so a test
 * reads the job count and the busy notice before that call. The library, the listed items and the
 * final notice are read after it.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/platform.h"
#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/native_drag.h"

namespace {

using kit::ClipboardEntry;
using model::JobKind;
using records::ItemKind;

class ShellAdding : public ShellTest {
 protected:
  kit::TestPlatform& platform() { return *app_.test_platform(); }

  // Runs the held imports (and the imports their completions start) and lets the window catch up.
  void finish_imports(kit::Window& window) {
    // The work happens in the condition: each release may let a completion queue another import,
    // so the loop ends only when release finds none to run.
    while (runner_->release(JobKind::Import)) {
    }
    // Idling comes before the frame, so that the frame draws what the completions left in the
    // model.
    app_.run_until_idle();
    window.draw_frame();
  }
  void paste(kit::Window& window, std::vector<ClipboardEntry> entries) {
    // Resetting the whole clipboard, not just its entries, keeps whatever an earlier paste or test
    // step put there out of this one.
    platform().clipboard = {};
    platform().clipboard.entries = std::move(entries);
    window.dispatch_action(core::PasteItems{});
    finish_imports(window);
  }
  // Another application's drag entering the window and dropping there.
  void drag_and_drop(kit::Window& window, const kit::ExternalContent& content) {
    // The drop point is the middle of the drawn "content" element, so the window must have drawn
    // it before this is called.
    const kit::Point at = window.element_bounds("content")->center();
    window.simulate_external_drag({kit::ExternalDragEvent::Kind::Entered, at, content});
    window.simulate_external_drag({kit::ExternalDragEvent::Kind::Dropped, at, content});
    // Stops short of finish_imports, so that the caller can still see the held import and its busy
    // notice.
    app_.run_until_idle();
  }
  // Answers the last path prompt and lets the waiting task go on.
  void answer_prompt(std::optional<std::vector<std::string>> paths) {
    // Guards the back() below, which needs at least one prompt in the list.
    ASSERT_FALSE(platform().path_prompts.empty());
    // Answered prompts stay in the list (two are counted after two cancels below), so the last one
    // is the newest. A nullopt answer means the prompt was cancelled.
    platform().path_prompts.back().answer.resolve(std::move(paths));
    app_.run_until_idle();
  }
  // The name may include a subfolder, as "folder/d.png" does, and the result is the full path as
  // the clipboard or prompt would give it.
  std::string file(const std::string& name, QColor colour) {
    write_file(files() / name, png_bytes(6, 5, colour));
    return (files() / name).string();
  }
  // Index 0 holds the item added last. The library must not be empty, which is why tests assert
  // its size first.
  const records::Item& newest() { return *lib().items()[0]; }
  // The model's busy notice, which the window shows in place of its toast.
  std::optional<std::string> busy_notice(kit::Window& window) {
    window.draw_frame();
    const auto notice = shell(window).shown_notice(app_);
    // Text comes back only for a busy notice that is really drawn; no notice, an ordinary one, or
    // a missing toast element all give nullopt.
    if (!notice || !notice->busy || !window.element_bounds("toast")) return std::nullopt;
    return notice->text;
  }
};

TEST_F(ShellAdding, PasteAddsFilesPicturesAddressesAndNotes) {
  struct Case {
    const char* what;
    std::vector<ClipboardEntry> entries;
    ItemKind kind;
    std::optional<std::string> source;
  };
  const std::string photo = file("photo.png", Qt::red);
  const std::string icon = png_bytes(4, 4, Qt::gray);
  // The mixed entries fix which one wins: a copied file beats its name and icon, a picture beats
  // the address beside it, which becomes its source, and an SVG picture gives way to the text. A
  // bare "example.org" gains both the scheme and the closing slash.
  const Case cases[] = {
      {"an address",
       {ClipboardEntry::of_text("https://example.com/page")},
       ItemKind::Link,
       "https://example.com/page"},
      {"a bare domain",
       {ClipboardEntry::of_text("example.org")},
       ItemKind::Link,
       "https://example.org/"},
      {"a text", {ClipboardEntry::of_text("Buy milk\nand bread")}, ItemKind::Text, std::nullopt},
      {"a copied file with its name and icon",
       {ClipboardEntry::of_text("photo.png"), ClipboardEntry::of_picture(icon, "png"),
        ClipboardEntry::of_paths({photo})},
       ItemKind::Image,
       std::nullopt},
      {"a picture from a web page",
       {ClipboardEntry::of_picture(png_bytes(8, 8, Qt::blue), "png"),
        ClipboardEntry::of_text("https://example.com/gallery")},
       ItemKind::Image,
       "https://example.com/gallery"},
      {"an SVG picture with a text",
       {ClipboardEntry::of_picture("<svg/>", "svg"), ClipboardEntry::of_text("Kept as a note")},
       ItemKind::Text,
       std::nullopt},
  };
  kit::Window& window = open_window();
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paste(window, c.entries);
    // The cases share one library, so each must add exactly one item. The assertion evaluates the
    // increment once, and the check of the listed items below uses the raised count.
    ASSERT_EQ(lib().size(), ++count);
    EXPECT_EQ(newest().kind, c.kind);
    EXPECT_EQ(newest().sourceURL, c.source);
    EXPECT_EQ(shell(window).items_listed(), count);
  }
  // Newest first, six cases put the SVG case at 0, the web picture at 1 and the copied file at 2.
  // The title taken from "photo.png" tells the file from its icon, which would also have been an
  // image.
  EXPECT_EQ(lib().items()[2]->display_title, "photo");
}

TEST_F(ShellAdding, PastingNothingUsableSaysSo) {
  const std::vector<ClipboardEntry> cases[] = {
      {},
      {ClipboardEntry::of_text(" \n\t ")},
      {ClipboardEntry::of_picture("<svg/>", "svg")},
  };
  kit::Window& window = open_window();
  for (const auto& entries : cases) {
    // An earlier notice is put up before each case, so that "Nothing to paste" has to be said anew
    // and cannot be left over from the case before.
    with([](model::LibraryModel&, model::ModelContext& cx) {
      cx.emit(model::ModelEvent{model::ModelEvent::Toast{"Earlier"}});
    });
    paste(window, entries);
    EXPECT_EQ(notice_text(window), "Nothing to paste");
    EXPECT_EQ(runner_->count(JobKind::Import), 0u);
  }
  EXPECT_EQ(lib().size(), 0u);
}

TEST_F(ShellAdding, AnAddressCopiedOnlyAsAUriListPastesAsALink) {
  kit::Window& window = open_window();
  QMimeData mime;
  // No plain text is set beside the list, and its line ends in a carriage return and line feed,
  // which must not end up in the source address checked below.
  mime.setData("text/uri-list", "https://example.com/listed\r\n");
  platform().clipboard = kit::content_from_mime(mime);
  window.dispatch_action(core::PasteItems{});
  finish_imports(window);
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(newest().kind, ItemKind::Link);
  EXPECT_EQ(newest().sourceURL, "https://example.com/listed");
}

TEST_F(ShellAdding, CtrlVPastes) {
  kit::Window& window = open_window();
  // The other tests here dispatch actions directly; a keystroke reaches PasteItems only through
  // these bindings.
  app_.bind_keys(core::bind_keys());
  window.draw_frame();
  platform().clipboard.entries = {ClipboardEntry::of_text("A pasted note")};
  EXPECT_TRUE(window.simulate_keystroke("ctrl-v"));
  // A pasted text is in the library without any import being released, so finish_imports is not
  // needed.
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(newest().kind, ItemKind::Text);
}

TEST_F(ShellAdding, FilesDroppedOnTheWindowAreAddedOnceWhileTheHeaderSaysSo) {
  kit::Window& window = open_window();
  kit::ExternalContent content;
  content.entries = {ClipboardEntry::of_paths({file("a.png", Qt::red), file("b.png", Qt::green)})};
  content.formats = {"text/uri-list"};
  drag_and_drop(window, content);

  // Two files in one drop make one job, not two, and that job later yields both items.
  EXPECT_EQ(runner_->count(JobKind::Import), 1u);
  EXPECT_EQ(busy_notice(window), "Adding to your library\u2026");
  finish_imports(window);
  // A notice is still up here, but "Added 2 items" is not a busy one, so busy_notice gives
  // nothing.
  EXPECT_EQ(busy_notice(window), std::nullopt);
  EXPECT_EQ(shell(window).items_listed(), 2u);
  EXPECT_EQ(notice_text(window), "Added 2 items");
}

TEST_F(ShellAdding, OtherDropsGoToTheModel) {
  kit::Window& window = open_window();
  QMimeData mime;
  mime.setData("text/uri-list", "https://example.com/dropped\r\n");
  mime.setText("https://example.com/dropped");

  // A drag that only passes over the window adds nothing.
  const QPointF at = window.element_bounds("content")->center().to_qt();
  test_support::drag_enter(window, mime, at);
  test_support::drag_leave(window);
  app_.run_until_idle();
  EXPECT_EQ(lib().size(), 0u);

  // The drag is entered again because the leave above ended the first one. Both formats carry the
  // same address, yet one link must come of them.
  test_support::drag_enter(window, mime, at);
  EXPECT_TRUE(test_support::drag_drop(window, mime, at).accepted);
  app_.run_until_idle();
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(newest().kind, ItemKind::Link);
  EXPECT_EQ(newest().sourceURL, "https://example.com/dropped");
}

TEST_F(ShellAdding, ImportFilesAddsWhatThePromptGives) {
  kit::Window& window = open_window();
  const std::string single = file("c.png", Qt::red);
  file("folder/d.png", Qt::green);
  file("folder/e.png", Qt::blue);

  window.dispatch_action(core::ImportFiles{});
  ASSERT_EQ(platform().path_prompts.size(), 1u);
  const kit::PathPromptOptions& asked = platform().path_prompts[0].options;
  EXPECT_TRUE(asked.files);
  EXPECT_TRUE(asked.directories);
  EXPECT_TRUE(asked.multiple);
  EXPECT_EQ(asked.button, "Add to Library");
  // Nothing is queued while the prompt waits; the import starts with its answer.
  EXPECT_EQ(runner_->count(JobKind::Import), 0u);

  answer_prompt(std::vector<std::string>{single, (files() / "folder").string()});
  ASSERT_EQ(runner_->count(JobKind::Import), 1u);
  finish_imports(window);
  // One picture chosen directly and two found inside the chosen folder make three, all from a
  // single job.
  EXPECT_EQ(shell(window).items_listed(), 3u);
}

TEST_F(ShellAdding, ACancelledPromptDoesNothing) {
  kit::Window& window = open_window();
  window.dispatch_action(core::ImportFiles{});
  answer_prompt(std::nullopt);
  window.dispatch_action(core::ImportOrlith{});
  answer_prompt(std::nullopt);
  // Shows that both actions did raise a prompt, so the zero counts below come from the cancelling.
  EXPECT_EQ(platform().path_prompts.size(), 2u);
  EXPECT_EQ(runner_->count(JobKind::Import), 0u);
  EXPECT_EQ(runner_->count(JobKind::OrlithCopy), 0u);
  EXPECT_EQ(notice_text(window), "");
  EXPECT_EQ(lib().size(), 0u);
}

TEST_F(ShellAdding, ImportOrlithAsksForAFolderThatIsALibrary) {
  kit::Window& window = open_window();
  window.dispatch_action(core::OpenSettings{});
  window.dispatch_action(core::ImportOrlith{});
  // Settings was opened just before, so this shows that the action closes it before asking.
  EXPECT_TRUE(shell(window).overlays.overlay.is_none());
  ASSERT_EQ(platform().path_prompts.size(), 1u);
  const kit::PathPromptOptions& asked = platform().path_prompts[0].options;
  EXPECT_FALSE(asked.files);
  EXPECT_TRUE(asked.directories);
  EXPECT_FALSE(asked.multiple);
  EXPECT_EQ(asked.button, "Import This Orlith Library");

  fs::create_directories(files() / "not-orlith");
  answer_prompt(std::vector<std::string>{(files() / "not-orlith").string()});
  EXPECT_EQ(notice_text(window), "That folder is not a Orlith library");
  EXPECT_EQ(runner_->count(JobKind::OrlithCopy), 0u);

  // An empty library.sqlite is enough for the folder to be accepted and the copy queued. The job
  // is then left held, which keeps the busy notice up.
  write_file(files() / "Other" / "library.sqlite", "");
  window.dispatch_action(core::ImportOrlith{});
  answer_prompt(std::vector<std::string>{(files() / "Other").string()});
  EXPECT_EQ(runner_->count(JobKind::OrlithCopy), 1u);
  EXPECT_EQ(busy_notice(window), "Importing from Orlith\u2026");
}

TEST_F(ShellAdding, ImportOrlithTakesTheDefaultLibraryWithoutAsking) {
  // With a library at this place under the test's home, the action queues the copy at once;
  // without it, as in the test before, it asks for a folder.
  write_file(home_.home() / "Pictures" / "Orlith Library" / "library.sqlite", "");
  kit::Window& window = open_window();
  window.dispatch_action(core::ImportOrlith{});
  EXPECT_TRUE(platform().path_prompts.empty());
  EXPECT_EQ(runner_->count(JobKind::OrlithCopy), 1u);
}

TEST_F(ShellAdding, CaptureScreenshotRunsTheCapture) {
  kit::Window& window = open_window();
  window.dispatch_action(core::CaptureScreenshot{});
  EXPECT_EQ(runner_->count(JobKind::Screenshot), 1u);
  // The capture is held like an import, so its outcome reaches the notice only after this release
  // and the idle run.
  ASSERT_TRUE(runner_->release(JobKind::Screenshot));
  app_.run_until_idle();
  // No capture tool in the test's search path: the notice says what to install.
  EXPECT_EQ(notice_text(window),
            "No screenshot tool found: install gnome-screenshot, spectacle or maim");
}

}  // namespace
