// Copying from the library window: the copy entries and labels, what the clipboard receives,
// file paths, colours, and a clipboard that refuses the write.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "kit/platform.h"
#include "shell_test_support.h"
#include "ui/core/actions.h"
#include "ui/desktop/copy.h"

namespace {

using records::ItemKind;
using Ids = std::vector<std::string>;

// Keeps the order in which the formats were written, so comparing the result checks their order as
// well as their names.
std::vector<std::string> types_of(const kit::ClipboardWrite& w) {
  std::vector<std::string> out;
  for (const auto& [type, bytes] : w.formats) out.push_back(type);
  return out;
}

TEST(CopyTypes, PictureTypesFollowTheExtension) {
  // Case is ignored and only the last extension counts, so "old.png.psd" has no picture type. A
  // leading dot, a closing dot or a dot in a folder's name gives no extension, and heif shares
  // heic's type.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/a/photo.JPG", "image/jpeg"},   {"/a/b.jpeg", "image/jpeg"},
      {"/a/c.png", "image/png"},        {"/a/d.GIF", "image/gif"},
      {"/a/e.tif", "image/tiff"},       {"/a/f.tiff", "image/tiff"},
      {"/a/g.heif", "image/heic"},      {"/a/h.heic", "image/heic"},
      {"/a/i.webp", "image/webp"},      {"/a/j.bmp", "image/bmp"},
      {"/a/old.png.psd", std::nullopt}, {"/a/.png", std::nullopt},
      {"/a/noext", std::nullopt},       {"/a.png/noext", std::nullopt},
      {"/a/trailing.", std::nullopt},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(copy::image_uti(path), type) << path;
}

TEST(CopyTypes, LabelsCountEntriesAndPictures) {
  const copy::CopyEntry picture = desktop::CopyPicture{"/p.png", "image/png"};
  const copy::CopyEntry file = desktop::CopyFile{"/f.psd"};
  const copy::CopyEntry link = desktop::CopyLink{"https://example.com/", "Example"};
  const copy::CopyEntry note = desktop::CopyNote{"words"};
  // A single entry is named by its kind. Several are counted, as "Pictures" when every one is a
  // picture and as "Items" once another kind is among them.
  const std::pair<std::vector<copy::CopyEntry>, const char*> cases[] = {
      {{picture}, "Copied the Picture"},
      {{file}, "Copied the File"},
      {{link}, "Copied the Link"},
      {{note}, "Copied the Note"},
      {{picture, picture, link}, "Copied 3 Items"},
      {{picture, picture, picture}, "Copied 3 Pictures"},
  };
  for (const auto& [entries, label] : cases) EXPECT_EQ(copy::copied_label(entries), label);
}

class ShellCopy : public ShellTest {
 protected:
  kit::TestPlatform& platform() { return *app_.test_platform(); }
  // An item of the seeded library whose file, `name` under the library's items, holds `bytes`.
  std::string seed_file_item(ItemKind kind, const std::string& name, const std::string& bytes) {
    write_file(root() / "items" / "2026-01" / name, bytes);
    records::NewItem item = records::NewItem::new_(kind);
    // The record holds the path relative to the library's items folder, so "photo.JPG" is stored
    // as "2026-01/photo.JPG" while the bytes went to the full path above.
    item.filePath = "2026-01/" + name;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(store_now().insert_item(item, std::nullopt).ok());
    return item.id;
  }
  // Gives the recorded path whether or not the file still exists, which the tests rely on after
  // removing it. The library must be open and the item must have a path.
  fs::path item_file(const std::string& id) { return *lib().item(id)->path; }
  void select(kit::Window& window, Ids ids) {
    window.root<shell::Shell>()->update(
        app_, [&](shell::Shell& s, shell::Shell::Cx&) { s.selection = std::move(ids); });
  }
  // Selects the items, runs the action and gives the notice it left ("" for none).
  template <class Action>
  std::string run(kit::Window& window, Ids ids, Action action) {
    // Clears the notice first, so that one left by an earlier run cannot pass for this command's
    // and "" means that the command said nothing.
    emit(model::ModelEvent{model::ModelEvent::Toast{""}});
    select(window, std::move(ids));
    window.dispatch_action(action);
    return notice_text(window);
  }
};

TEST_F(ShellCopy, EntriesByKindAndTitles) {
  const std::string jpg = seed_file_item(ItemKind::Image, "photo.JPG", "jpeg bytes");
  const std::string psd = seed_file_item(ItemKind::Image, "layers.psd", "psd bytes");
  const std::string gone = seed_file_item(ItemKind::Image, "gone.png", "png bytes");
  const std::string video = seed_file_item(ItemKind::Video, "clip.mp4", "video bytes");
  const std::string link = seed_item(ItemKind::Link, "Example Page", "https://example.com/page");
  const std::string bare_link = seed_item(ItemKind::Link, "No address");
  const std::string note = seed_item(ItemKind::Text);
  const std::string blank = seed_item(ItemKind::Text);
  ASSERT_TRUE(seed().set_note(note, "Buy milk").ok());
  ASSERT_TRUE(seed().set_note(blank, " \n\t").ok());
  open();
  // Removed after the library was opened, so the model still lists the item with its path while
  // the file is missing.
  fs::remove(item_file(gone));

  struct Case {
    std::string id;
    std::optional<copy::CopyEntry> entry;
  };
  // No entry comes from a missing file, a link without an address, a note of nothing but white
  // space or an unknown id. A psd is an image item but copies as a file, since its extension has
  // no picture type.
  const Case cases[] = {
      {jpg, desktop::CopyPicture{item_file(jpg).string(), "image/jpeg"}},
      {psd, desktop::CopyFile{item_file(psd).string()}},
      {gone, std::nullopt},
      {video, desktop::CopyFile{item_file(video).string()}},
      {link, desktop::CopyLink{"https://example.com/page", "Example Page"}},
      {bare_link, std::nullopt},
      {note, desktop::CopyNote{"Buy milk"}},
      {blank, std::nullopt},
      {"no-such-item", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = copy::entries_for({c.id}, lib());
    // Fatal on a mismatch, because got[0] is read below.
    ASSERT_EQ(got.size(), c.entry ? 1u : 0u) << c.id;
    if (!c.entry) continue;
    // Compares which kind of entry it is first; the branches below then look at the fields of
    // pictures and links.
    EXPECT_EQ(got[0].index(), c.entry->index());
    if (auto* p = std::get_if<desktop::CopyPicture>(&got[0])) {
      EXPECT_EQ(p->path, std::get<desktop::CopyPicture>(*c.entry).path);
      EXPECT_EQ(p->type, std::get<desktop::CopyPicture>(*c.entry).type);
    } else if (auto* l = std::get_if<desktop::CopyLink>(&got[0])) {
      EXPECT_EQ(l->title, "Example Page");
    }
  }

  // Titles count what can be copied, not what is selected: of jpg, gone and jpg again, the missing
  // file drops out and the repeated id counts twice, which gives "Copy 2 Pictures". A lone file
  // gets the plain "Copy".
  const std::pair<Ids, const char*> titles[] = {
      {{jpg}, "Copy the Picture"},
      {{psd}, "Copy"},
      {{jpg, gone, jpg}, "Copy 2 Pictures"},
      {{jpg, link, note}, "Copy 3 Items"},
  };
  for (const auto& [ids, title] : titles) EXPECT_EQ(copy::copy_title(ids, lib()), title);
}

TEST_F(ShellCopy, CopyingItemsWritesOneRichClipboard) {
  const std::string first = seed_picture("first.png", Qt::red);
  const std::string second = seed_picture("second.png", Qt::blue);
  const std::string link = seed_item(ItemKind::Link, "Example", "https://example.com/page");
  kit::Window& window = open_window();

  EXPECT_EQ(run(window, {first, second, link}, core::CopyItems{}), "Copied 3 Items");
  ASSERT_EQ(platform().clipboard_writes.size(), 1u);
  const kit::ClipboardWrite& w = platform().clipboard_writes[0];
  // One write carries several formats in a fixed order: picture bytes, then the link, then the
  // copied files.
  EXPECT_EQ(types_of(w), (std::vector<std::string>{"image/png", "text/x-moz-url",
                                                   "x-special/gnome-copied-files"}));
  // Two pictures are selected, but the picture format has room for one, and it is the first.
  EXPECT_EQ(w.formats[0].second, read_file(item_file(first)));
  const std::u16string moz = u"https://example.com/page\nExample";
  // This format is UTF-16 text with the address, a line break and the title. The 32 characters
  // here make 64 bytes, hence the doubled size.
  EXPECT_EQ(w.formats[1].second,
            std::string(reinterpret_cast<const char*>(moz.data()), moz.size() * 2));
  // Both pictures' files are listed in the order of the selection, and the link adds no path.
  EXPECT_EQ(w.file_paths, (Ids{item_file(first).string(), item_file(second).string()}));
  // The plain text comes from the link alone; the pictures add nothing to it.
  EXPECT_EQ(w.text, "https://example.com/page");
  // What another application pastes from it: the files first.
  EXPECT_EQ(platform().clipboard.paths(), w.file_paths);
}

TEST_F(ShellCopy, CopyCommandsAndTheirNotices) {
  const std::string picture = seed_picture("photo.png", Qt::red);
  const std::string psd = seed_file_item(ItemKind::Image, "layers.psd", "psd bytes");
  const std::string gone = seed_file_item(ItemKind::File, "gone.pdf", "pdf bytes");
  const std::string link = seed_item(ItemKind::Link, "Example", "https://example.com/page");
  const std::string bare_link = seed_item(ItemKind::Link, "No address");
  const std::string blank = seed_item(ItemKind::Text);
  // Two colours are stored, so that the copy of "#112233" below shows the first being taken.
  ASSERT_TRUE(seed().set_colors({{picture, {"#112233", "#445566"}}}).ok());
  kit::Window& window = open_window();
  fs::remove(item_file(gone));

  EXPECT_EQ(run(window, {psd}, core::CopyItems{}), "Copied the File");
  // Three different reasons for having no entry: no address, a blank note and a missing file.
  EXPECT_EQ(run(window, {bare_link, blank, gone}, core::CopyItems{}), "Nothing to Copy");
  EXPECT_EQ(run(window, {link, bare_link}, core::CopyPath{}), "No Files to Copy");
  // A recorded path counts even when its file has gone.
  EXPECT_EQ(run(window, {picture, link, gone}, core::CopyPath{}), "Copied the File Path");
  // The paths are joined by a line break in the order of the selection, and the link between them
  // leaves no empty line.
  EXPECT_EQ(platform().clipboard_writes.back().text,
            item_file(picture).string() + "\n" + item_file(gone).string());
  EXPECT_EQ(run(window, {picture}, core::CopyColour{}), "Copied #112233");
  EXPECT_EQ(platform().clipboard_writes.back().text, "#112233");

  // Without stored colours, the thumbnail's first palette colour; without either, nothing.
  const size_t writes = platform().clipboard_writes.size();
  EXPECT_EQ(run(window, {psd}, core::CopyColour{}), "");
  // Earlier commands have already written to the clipboard, so the count is compared with the one
  // taken just before instead of with zero.
  EXPECT_EQ(platform().clipboard_writes.size(), writes);
  with([&](model::LibraryModel& m, model::ModelContext& cx) {
    thumbs::Thumb thumb;
    thumb.palette = {{255, 0, 16}, {1, 2, 3}};
    m.thumb_ready(psd, thumb, cx);
  });
  // The first palette colour 255, 0, 16 becomes FF, 00 and 10: two upper-case hex digits for each
  // channel.
  EXPECT_EQ(run(window, {psd}, core::CopyColour{}), "Copied #FF0010");
  EXPECT_EQ(platform().clipboard_writes.back().text, "#FF0010");
}

TEST_F(ShellCopy, ARefusedWriteIsNotReportedAsCopied) {
  const std::string picture = seed_picture("photo.png", Qt::red);
  // Without a stored colour CopyColour would say nothing at all, as the test before shows, and
  // would never reach the refused write.
  ASSERT_TRUE(seed().set_colors({{picture, {"#112233"}}}).ok());
  kit::Window& window = open_window();
  platform().clipboard.entries = {kit::ClipboardEntry::of_text("held before")};
  platform().refuse_clipboard_writes = true;
  EXPECT_EQ(run(window, {picture}, core::CopyItems{}), "Could not copy");
  EXPECT_EQ(run(window, {picture}, core::CopyPath{}), "Could not copy");
  EXPECT_EQ(run(window, {picture}, core::CopyColour{}), "Could not copy");
  EXPECT_TRUE(platform().clipboard_writes.empty());
  // The refused writes must leave in place what the clipboard held before.
  EXPECT_EQ(platform().clipboard.entries.at(0).text, "held before");

  // A picture file that cannot be read fails the copy before the clipboard is touched.
  platform().refuse_clipboard_writes = false;
  // A file merely removed would end in "Nothing to Copy". Putting a directory at its path gets the
  // item past the check for existence, so that the failure comes from reading it.
  fs::remove(item_file(picture));
  fs::create_directory(item_file(picture));  // exists, but reads as no file
  EXPECT_EQ(run(window, {picture}, core::CopyItems{}), "Could not copy");
  EXPECT_TRUE(platform().clipboard_writes.empty());
}

}  // namespace
