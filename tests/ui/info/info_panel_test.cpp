/*
 * Drives the info panel inside a shell window with simulated clicks, and checks what gets drawn,
 * copied, opened or stored. Each test seeds the library, opens the window with open_panel(), and
 * then changes shell state through act() or click(), which both settle the window so that slides
 * and deferred work are over before anything is measured. Elements are found by string id, and an
 * id without bounds counts as not drawn. The checks of the slides themselves update the root
 * entity and step the clock by hand, since settling would run past the frames they measure.
 */
#include <string>
#include <vector>

#include <QColor>

#include <gtest/gtest.h>

#include "../shell/shell_test_support.h"
#include "kit/text_input.h"
#include "ui/core/actions.h"
#include "ui/core/keymap.h"
#include "ui/core/open_address.h"
#include "ui/widgets/text.h"

namespace {

using records::ItemKind;
using Ids = std::vector<std::string>;

class InfoPanel : public ShellTest {
 protected:
  kit::TestPlatform& platform() { return *app_.test_platform(); }
  // Takes the first text entry and skips other kinds. With no text entry the result is empty, so a
  // copy that never happened fails the comparison.
  std::string clipboard_text() {
    for (const auto& entry : platform().clipboard.entries) {
      if (entry.kind == kit::ClipboardEntry::Kind::Text) return entry.text;
    }
    return {};
  }
  // A tall window, so that every section shows without scrolling.
  kit::Window& open_panel() {
    kit::Window& window = open_sized({1200, 2400});
    // Visibility is set through act(), so the window comes back already settled and a caller can
    // measure it at once.
    act(window, [](shell::Shell& s, auto&) { s.info.info_visible = true; });
    return window;
  }
  // The callback runs inside a single update of the root entity, and frames are drawn only after
  // that update has returned.
  template <class F>
  void act(kit::Window& window, F&& f) {
    window.root<shell::Shell>()->update(app_,
                                        [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
    settle(window);
  }
  // Lets slides, timers and deferred work finish.
  void settle(kit::Window& window) {
    // The first frame is the one a slide starts from, so it must be drawn before the clock moves.
    // The 300 ms outlast both the 180 ms preview slide and the panel's slide out, which is over by
    // 240 ms. The second idle run handles timers that came due, and the last frame shows the end
    // state.
    app_.run_until_idle();
    window.draw_frame();
    app_.advance_clock(kit::milliseconds(300));
    app_.run_until_idle();
    window.draw_frame();
  }
  // Replaces the whole selection, so the panel describes this one id and nothing selected earlier.
  void show(kit::Window& window, const std::string& id) {
    act(window, [&](shell::Shell& s, auto&) { s.selection = {id}; });
  }
  // Answers for the last drawn frame, so a state change needs settle() or draw_frame() before this
  // is asked.
  bool drawn(kit::Window& window, std::string_view id) {
    return window.element_bounds(id).has_value();
  }
  void click(kit::Window& window, std::string_view id) {
    const auto bounds = window.element_bounds(id);
    // A failed ASSERT leaves only this helper, not the calling test: the missing element is
    // reported, no click is sent, and the test goes on.
    ASSERT_TRUE(bounds) << id;
    window.simulate_click(bounds->center());
    settle(window);
  }
  std::string add_item(ItemKind kind, std::optional<std::string> title,
                       std::optional<std::string> source, std::optional<std::string> file,
                       std::optional<uint64_t> size = std::nullopt) {
    records::NewItem item = records::NewItem::new_(kind);
    item.title = std::move(title);
    item.sourceURL = std::move(source);
    item.filePath = std::move(file);
    item.fileSize = size;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // The id exists before the insertion, so it is returned even if that fails.
    EXPECT_TRUE(store_now().insert_item(item, std::nullopt).ok());
    return item.id;
  }
  // A picture with its thumbnail made (palette included) and a reading.
  std::string picture_with_text(const std::string& text) {
    const std::string id = seed_picture("sea.png", QColor(0, 255, 127), 60, 40);
    EXPECT_TRUE(seed().set_reading(id, text, {}).ok());
    return id;
  }
  // Thumbnail jobs wait in the runner until released; the idle run after that lets the app take in
  // their results.
  void make_thumbnails() {
    runner_->release_all();
    app_.run_until_idle();
  }
};

// Which sections each kind of item shows, and that they come in the panel's order.
TEST_F(InfoPanel, SectionsByKindInOrder) {
  const std::string picture = picture_with_text("HARBOUR\nOPENS AT NINE");
  const std::string link = add_item(ItemKind::Link, "A page", "https://example.org/a", {});
  const std::string note = add_item(ItemKind::Text, "A note", {}, {});
  const std::string video = add_item(ItemKind::Video, "Clip", {}, "2024-01/clip.mp4", 4096);
  const std::string file = add_item(ItemKind::File, "Report", {}, "2024-01/report.pdf", 10);
  // Only the file gets an embedding, and it is the only case below that expects info-similar.
  ASSERT_TRUE(seed().set_embedding(file, std::vector<float>(records::kEmbeddingSize, 0.1f)).ok());
  kit::Window& window = open_panel();
  make_thumbnails();
  // The palette and the 240 px height checked for the picture depend on its thumbnail, so the test
  // stops here if there is none.
  ASSERT_TRUE(m().thumb(picture));

  const std::vector<std::string> order = {
      "info-thumb", "info-name",   "info-note", "info-collection", "info-source",
      "info-ocr",   "info-tags",   "info-similar", "info-colours"};
  struct Case {
    std::string id;
    Ids present;
    Ids absent;
  };
  const std::vector<Case> cases = {
      {picture,
       {"info-thumb", "info-badge", "info-ocr", "info-colours", "info-footer", "info-open"},
       {"info-similar", "info-ai", "info-ocr-full"}},
      {link, {"info-badge", "info-source"}, {"info-ocr", "info-colours", "info-similar"}},
      {note, {"info-badge", "info-note"}, {"info-ocr", "info-colours"}},
      {video, {"info-badge", "info-thumb"}, {"info-colours", "info-similar"}},
      {file, {"info-badge", "info-similar"}, {"info-ocr", "info-colours"}},
  };
  for (const Case& c : cases) {
    show(window, c.id);
    for (const auto& id : c.present) EXPECT_TRUE(drawn(window, id)) << c.id << " " << id;
    for (const auto& id : c.absent) EXPECT_FALSE(drawn(window, id)) << c.id << " " << id;
    // Starting at -1 lets a first section at the very top pass. Sections that aren't drawn are
    // skipped, and each drawn one must start strictly lower than the drawn one before it.
    float last = -1;
    for (const auto& id : order) {
      if (auto b = window.element_bounds(id)) {
        EXPECT_GT(b->top(), last) << c.id << " " << id;
        last = b->top();
      }
    }
  }
  // The picture's thumbnail is 240 px; the others have the 160 px placeholder.
  show(window, picture);
  EXPECT_FLOAT_EQ(window.element_bounds("info-thumb")->size.height, 240 + 18);
  show(window, note);
  EXPECT_FLOAT_EQ(window.element_bounds("info-thumb")->size.height, 160 + 18);
}

TEST_F(InfoPanel, EmptyStateCloseAndSlideOut) {
  const std::string a = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_panel();
  EXPECT_TRUE(drawn(window, "info-empty"));
  EXPECT_FALSE(drawn(window, "info-footer"));
  show(window, a);
  EXPECT_FALSE(drawn(window, "info-empty"));
  // A selected id the library no longer holds shows the empty state.
  act(window, [](shell::Shell& s, auto&) { s.selection = {"gone"}; });
  EXPECT_TRUE(drawn(window, "info-empty"));

  // Clicked without click(), whose settling would move the clock 300 ms and finish the slide
  // before it could be seen.
  window.simulate_click(window.element_bounds("info-close")->center());
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(shell(window).info.info_visible);
  // The flag drops at once while the panel stays drawn for the slide: still there after 200 ms,
  // gone after 240.
  app_.advance_clock(kit::milliseconds(200));
  window.draw_frame();
  EXPECT_TRUE(drawn(window, "info-panel"));
  app_.advance_clock(kit::milliseconds(40));
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(drawn(window, "info-panel"));
}

// The thumbnail block and the footer collapse over 180 ms while a preview opens, are then left
// out, and grow back when it closes.
TEST_F(InfoPanel, ThumbnailAndFooterSlideWithThePreview) {
  const std::string a = seed_item(ItemKind::Text, "a");
  const std::string b = seed_item(ItemKind::Text, "b");
  kit::Window& window = open_panel();
  act(window, [&](shell::Shell& s, auto&) { s.selection = {a, b}; });
  const float full = 160 + 18;
  ASSERT_FLOAT_EQ(window.element_bounds("info-thumb-slide")->size.height, full);

  // Updated directly with a notify and one frame, as act() would run the slide to its end.
  window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, auto& cx) {
    s.media.preview = a;
    cx.notify();
  });
  window.draw_frame();
  // The first frame after the change still has the full height; the slide is timed from here.
  EXPECT_FLOAT_EQ(window.element_bounds("info-thumb-slide")->size.height, full);
  app_.advance_clock(kit::milliseconds(90));
  window.draw_frame();
  // Half of the 180 ms gives half of the height: 178 / 2 = 89 for the thumbnail and 60 / 2 = 30
  // for the footer, within a pixel.
  EXPECT_NEAR(window.element_bounds("info-thumb-slide")->size.height, full / 2, 1);
  EXPECT_NEAR(window.element_bounds("info-footer-slide")->size.height, 30, 1);
  // 90 + 120 = 210 ms is past the end. The blocks must then be absent altogether, not just flat,
  // while the name stays.
  app_.advance_clock(kit::milliseconds(120));
  app_.run_until_idle();
  window.draw_frame();
  EXPECT_FALSE(drawn(window, "info-thumb-slide"));
  EXPECT_FALSE(drawn(window, "info-footer-slide"));
  EXPECT_TRUE(drawn(window, "info-name"));

  window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, auto& cx) {
    s.media.preview.reset();
    cx.notify();
  });
  window.draw_frame();
  // The block is back in the layout from the first frame, but grows from nothing.
  EXPECT_NEAR(window.element_bounds("info-thumb-slide")->size.height, 0, 0.5);
  app_.advance_clock(kit::milliseconds(90));
  window.draw_frame();
  EXPECT_NEAR(window.element_bounds("info-footer-slide")->size.height, 30, 1);
  // 90 + 100 = 190 ms, just past the 180, so the footer has its full 60 px again.
  app_.advance_clock(kit::milliseconds(100));
  window.draw_frame();
  EXPECT_FLOAT_EQ(window.element_bounds("info-footer-slide")->size.height, 60);

  // Without animations the change is at once.
  act(window, [&](shell::Shell& s, auto&) {
    s.animate = false;
    s.media.preview = a;
  });
  EXPECT_FALSE(drawn(window, "info-thumb-slide"));
}

TEST_F(InfoPanel, NameNoteAndTagEditorsWithSuggestions) {
  const std::string item = seed_item(ItemKind::Image, "sea");
  // Names chosen for the query "SKY": it matches the start of skyline and the middle of Blue sky
  // whatever the case, but not Skate, which shares only two letters.
  for (const char* name : {"Skate", "skyline", "Blue sky", "harbour"}) {
    ASSERT_TRUE(seed().ensure_tag(name).ok());
  }
  ASSERT_TRUE(seed().add_tag(item, "harbour").ok());
  kit::Window& window = open_panel();
  app_.bind_keys(core::bind_keys());
  show(window, item);
  EXPECT_TRUE(drawn(window, "add-tag"));
  EXPECT_FALSE(drawn(window, "info-suggestions"));

  click(window, "add-tag");
  ASSERT_TRUE(drawn(window, "info-tag-editor"));
  EXPECT_FALSE(drawn(window, "add-tag"));
  // An empty query offers every tag the item lacks, in library order.
  EXPECT_TRUE(drawn(window, "suggest-Skate"));
  // The item already carries harbour, so it isn't offered.
  EXPECT_FALSE(drawn(window, "suggest-harbour"));
  act(window, [&](shell::Shell& s, auto& cx) {
    // The tag editor exists only once add-tag has been clicked, so this must come after that
    // click.
    s.info.tag_editor->input.update(
        cx.app(), [](kit::TextInput& input, auto& icx) { input.set_text("SKY", icx); });
  });
  EXPECT_TRUE(drawn(window, "suggest-skyline"));
  EXPECT_TRUE(drawn(window, "suggest-Blue sky"));
  EXPECT_FALSE(drawn(window, "suggest-Skate"));
  click(window, "suggest-skyline");
  std::vector<std::string> names;
  for (const auto& tag : lib().tags_for(item)) names.push_back(tag.name);
  EXPECT_EQ(names, (Ids{"harbour", "skyline"}));

  // A chip's remove button takes the tag off this item.
  const std::string harbour = lib().tags_for(item).front().id;
  // The check above fixed harbour as the first tag. Chips and their remove buttons are named by
  // tag id, while suggestions are named by tag name.
  click(window, "untag-" + harbour);
  ASSERT_EQ(lib().tags_for(item).size(), 1u);
  EXPECT_FALSE(drawn(window, "tag-" + harbour));

  click(window, "info-note");
  EXPECT_TRUE(drawn(window, "info-note-editor"));
  click(window, "info-name");
  EXPECT_TRUE(drawn(window, "info-rename"));
}

// Pasting while the note or tag field has the keys types into the field; nothing is added.
TEST_F(InfoPanel, PasteGoesIntoTheFocusedField) {
  const std::string item = seed_item(ItemKind::Text, "a");
  kit::Window& window = open_panel();
  app_.bind_keys(core::bind_keys());
  show(window, item);
  for (const char* field : {"add-tag", "info-note"}) {
    click(window, field);
    platform().clipboard = {};
    platform().clipboard.entries = {kit::ClipboardEntry::of_text("pasted words")};
    // Pastes twice, once by keystroke and once by dispatching the action directly, so the field
    // must hold the words two times over.
    window.simulate_keystroke("ctrl-v");
    settle(window);
    window.dispatch_action(core::PasteItems{});
    settle(window);
    const shell::Shell& s = shell(window);
    // The tag editor is looked at first, so it has to be closed before the round that tests the
    // note.
    const auto& input =
        s.info.tag_editor ? s.info.tag_editor->input : s.info.note_editor->input;
    EXPECT_EQ(text::area_value_of(input, app_), "pasted wordspasted words") << field;
    // Still only the seeded item: a paste handled by the library instead of the field would have
    // added another.
    EXPECT_EQ(lib().size(), 1u) << field;
    // Closes the open field, so that the next round reads the note's input and not the tag's.
    act(window, [&](shell::Shell& s, auto& cx) { s.cancel(window, cx); });
  }
}

TEST_F(InfoPanel, PictureTextCopiesAndOpensTheSheetWhenTall) {
  // The loop adds eleven lines to the first, making twelve without a final line break: a text that
  // fits the section without the button for the full sheet.
  std::string twelve = "line";
  for (int i = 1; i < 12; ++i) twelve += "\nline";
  std::string many;
  for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\n";
  const std::string fits = picture_with_text(twelve);
  // This image has no file, so its text section shows on the strength of the reading alone.
  records::NewItem tall_item = records::NewItem::new_(ItemKind::Image);
  ASSERT_TRUE(seed().insert_item(tall_item, std::nullopt).ok());
  ASSERT_TRUE(seed().set_reading(tall_item.id, many, {}).ok());
  kit::Window& window = open_panel();

  show(window, fits);
  EXPECT_TRUE(drawn(window, "info-ocr"));
  EXPECT_FALSE(drawn(window, "info-ocr-full"));
  EXPECT_GT(shell(window).text_probe.get(), 0);
  click(window, "info-ocr");
  EXPECT_EQ(clipboard_text(), twelve);
  EXPECT_EQ(notice_text(window), "Copied the text");

  show(window, tall_item.id);
  // Forty lines are cut off at a height of 240 px, and the button that opens the whole text
  // appears with them.
  EXPECT_FLOAT_EQ(window.element_bounds("info-ocr")->size.height, 240);
  ASSERT_TRUE(drawn(window, "info-ocr-full"));
  click(window, "info-ocr-full");
  const auto* sheet = shell(window).overlays.overlay.get<overlays::Overlay::PictureText>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->item, tall_item.id);
}

TEST_F(InfoPanel, SwatchCopiesItsColourAndSaysSoOnlyWhenCopied) {
  records::NewItem item = records::NewItem::new_(ItemKind::Image);
  // Swatches are numbered after unreadable texts are dropped, so "102030" is swatch 1, not 2. It
  // is stored without "#" but copied with it.
  item.colors = {"#00ff7f", "#fff", "102030"};
  ASSERT_TRUE(seed().insert_item(item, std::nullopt).ok());
  kit::Window& window = open_panel();
  show(window, item.id);
  EXPECT_TRUE(drawn(window, "info-colour-1"));
  EXPECT_FALSE(drawn(window, "info-colour-2"));  // "#fff" is left out
  click(window, "info-colour-1");
  EXPECT_EQ(clipboard_text(), "#102030");
  EXPECT_EQ(notice_text(window), "Copied #102030");

  // When the clipboard refuses the write, the failure notice must replace the "Copied" one still
  // left from the click before.
  platform().refuse_clipboard_writes = true;
  click(window, "info-colour-0");
  EXPECT_EQ(notice_text(window), "Could not copy");
}

TEST_F(InfoPanel, SourceAndToolbarOpenOnlyWebAndMailAddresses) {
  const std::string web = add_item(ItemKind::Link, "web", "https://example.org/a", {});
  const std::string script = add_item(ItemKind::Link, "bad", "javascript:alert(1)", {});
  const std::string local = add_item(ItemKind::Text, "note", {}, {});
  kit::Window& window = open_panel();

  show(window, web);
  click(window, "info-source");
  click(window, "info-open");
  // One opening from the source row and one from the toolbar, both with the same address.
  EXPECT_EQ(platform().opened_urls, (Ids{"https://example.org/a", "https://example.org/a"}));

  show(window, script);
  for (const char* id : {"info-source", "info-open"}) {
    click(window, id);
    EXPECT_EQ(notice_text(window), core::kCannotOpenAddress) << id;
  }
  // The count is still the two openings from before, so the script address never reached the
  // platform.
  EXPECT_EQ(platform().opened_urls.size(), 2u);

  // A desktop without a browser: the notice says so.
  platform().no_url_opener = true;
  show(window, web);
  for (const char* id : {"info-source", "info-open"}) {
    click(window, id);
    EXPECT_EQ(notice_text(window), core::kNoWebLinkProgram) << id;
  }
  platform().no_url_opener = false;
  EXPECT_EQ(platform().opened_urls.size(), 2u);

  // An opener that fails after the fact (xdg-open finding no browser set): the notice then.
  platform().hold_url_answers = true;
  for (const char* id : {"info-source", "info-open"}) {
    // The last round left the same wording on show. Hiding it first makes the empty text below
    // prove that nothing is said until the opener has answered.
    act(window, [](shell::Shell& s, auto&) { s.notices.toast_phase = shell::ToastPhase::Hidden; });
    click(window, id);
    EXPECT_EQ(notice_text(window), "") << id;
    // Answers the newest request with a failure; the settle after it lets the shell react and draw
    // the notice.
    platform().url_answers.back().resolve(false);
    settle(window);
    EXPECT_EQ(notice_text(window), core::kNoWebLinkProgram) << id;
  }
  platform().hold_url_answers = false;

  // Without an address, open previews the item; show in folder has nothing to show.
  show(window, local);
  click(window, "info-reveal");
  EXPECT_TRUE(platform().revealed_paths.empty());
  click(window, "info-open");
  EXPECT_EQ(shell(window).media.preview, local);
}

TEST_F(InfoPanel, ToolbarFavouriteDeleteRestoreAndCopy) {
  const std::string item = seed_item(ItemKind::Text, "a");
  ASSERT_TRUE(seed().set_note(item, "the note").ok());
  kit::Window& window = open_panel();
  show(window, item);

  click(window, "info-fav");
  EXPECT_TRUE(lib().item(item)->favourite);
  click(window, "info-fav");
  EXPECT_FALSE(lib().item(item)->favourite);

  click(window, "info-copy");
  EXPECT_EQ(notice_text(window), "Copied the Note");

  // The delete button takes the danger look while hovered.
  window.simulate_mouse_move(window.element_bounds("info-trash")->center());
  settle(window);
  EXPECT_EQ(shell(window).button_hover, "info-trash");
  // Deleting from a preview closes it; the footer is still there while it collapses.
  window.root<shell::Shell>()->update(app_, [&](shell::Shell& s, auto& cx) {
    s.media.preview = item;
    cx.notify();
  });
  // One frame only: the footer has just begun to collapse, so the button still has bounds to
  // click. Settling here would remove it.
  window.draw_frame();
  click(window, "info-trash");
  EXPECT_FALSE(lib().item(item)->live());
  // Closing the preview also brings the footer back, which the next click on the same button
  // needs.
  EXPECT_FALSE(shell(window).media.preview);
  // The panel still shows the trashed item, whose last button now restores it.
  click(window, "info-trash");
  EXPECT_TRUE(lib().item(item)->live());
}

}  // namespace
