// The library window's ways of adding things: paste, drops from other applications, the file
// and Orlith imports and the screenshot. The window only chooses what to hand to the library
// model, which copies and inserts in the background and tells how it went.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/text_input.h"
#include "kit/window.h"
#include "library/ingest.h"
#include "library/orlith.h"
#include "library/url.h"
#include "library/util/unicode.h"
#include "ui/shell/notice_texts.h"
#include "ui/shell/shell.h"

namespace shell {

namespace {

using kit::Element;

// What a paste adds, chosen from the clipboard's entries.
struct PastePaths {
  std::vector<std::string> paths;
};
struct PastePicture {
  // Owned bytes, which paste moves into the model, so a PastePicture is spent once it has been
  // handed over.
  std::vector<uint8_t> bytes;
  std::optional<std::string> source;  // the web address copied with the picture
};
struct PasteAddress {
  url::Url address;
};
struct PasteNote {
  std::string text;
};
using PasteChoice = std::variant<std::monostate, PastePaths, PastePicture, PasteAddress, PasteNote>;

// The first list of paths wins outright; otherwise the first picture (but an SVG), with the first
// text as its source when that is a web address; otherwise the first text, as an address when it
// is one, else as a note. Nothing when the text is missing or blank.
PasteChoice choose_paste(const kit::ExternalContent& content) {
  // Both pointers point into `content`, so they hold only while it lives. Every result below
  // copies what it needs, since paste passes a temporary that is gone once the call's statement
  // ends.
  const kit::ClipboardEntry* picture = nullptr;
  const std::string* text = nullptr;
  for (const kit::ClipboardEntry& entry : content.entries) {
    switch (entry.kind) {
      case kit::ClipboardEntry::Kind::Paths:
        // Returning from inside the loop lets paths win over entries seen earlier: text, then a
        // picture, then the paths {"a.png"} gives PastePaths. An empty list does not count, and
        // the search goes on.
        if (!entry.paths.empty()) return PastePaths{entry.paths};
        break;
      case kit::ClipboardEntry::Kind::Picture:
        // The first picture is kept whatever its format; the format is only tested after the loop.
        // An SVG therefore still takes this place, and the choice then falls to the text.
        if (!picture) picture = &entry;
        break;
      case kit::ClipboardEntry::Kind::Text:
        if (!text) text = &entry.text;
        break;
    }
  }
  if (picture && picture->format != "svg") {
    PastePicture chosen{{picture->bytes.begin(), picture->bytes.end()}, std::nullopt};
    // Text beside a picture matters only as a web address. Other text is left out of the paste and
    // the source stays empty.
    if (text) {
      if (auto address = ingest::parse_web_url(*text)) chosen.source = address->href();
    }
    return chosen;
  }
  // Trimming serves only this test. A text of spaces and newlines gives nothing, while "  hi "
  // passes and becomes a note with its spaces kept.
  if (!text || util::unicode::trim(*text).empty()) return std::monostate{};
  if (auto address = ingest::parse_web_url(*text)) return PasteAddress{std::move(*address)};
  return PasteNote{*text};
}

// Runs f(LibraryModel&, ModelContext&) in an update of the model.
template <class F>
void update_model(const kit::Entity<model::LibraryModel>& entity, kit::App& app, F&& f) {
  // `f` is captured by reference, as are the locals in the callers' own lambdas, so this relies on
  // the update running the callback before it returns.
  entity.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) { f(m, mcx); });
}

// The folder chosen for an Orlith import: imported when it holds an Orlith library.
void import_orlith_folder(Shell& shell, const std::optional<std::vector<std::string>>& answer,
                          kit::Context<Shell>& cx) {
  // No answer or an empty one means no folder was chosen, so it ends quietly, without a toast.
  if (!answer || answer->empty()) return;
  const std::string& folder = answer->front();
  if (!orlith::is_library(folder)) {
    shell.toast(std::string(kNotAnOrlithLibrary), false, cx);
    return;
  }
  update_model(
      shell.library_model, cx.app(),
      [&](model::LibraryModel& m, model::ModelContext& mcx) { m.import_orlith(folder, mcx); });
}

}  // namespace

void Shell::paste(kit::Window& window, kit::Context<Shell>& cx) {
  // While text is being edited the paste goes to the text field, and the clipboard is not read
  // here.
  if (editing(window)) {
    window.dispatch_action(kit::input::Paste{});
    return;
  }
  PasteChoice choice = choose_paste(cx.app().platform().read_clipboard());
  // The empty choice is dealt with before the model is touched. The visit below still has to
  // compile for std::monostate, but none of its branches match it, so it would do nothing there.
  if (std::holds_alternative<std::monostate>(choice)) {
    toast(std::string(kNothingToPaste), false, cx);
    return;
  }
  const model::LibraryModel::Target into = target();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    std::visit(
        [&](auto& chosen) {
          using C = std::decay_t<decltype(chosen)>;
          if constexpr (std::is_same_v<C, PastePaths>) {
            m.add_paths(chosen.paths, into, mcx);
          } else if constexpr (std::is_same_v<C, PastePicture>) {
            m.add_image_bytes(std::move(chosen.bytes), "Pasted Image", chosen.source, into, mcx);
          } else if constexpr (std::is_same_v<C, PasteAddress>) {
            m.add_url(chosen.address, std::nullopt, into, mcx);
          } else if constexpr (std::is_same_v<C, PasteNote>) {
            m.add_text(chosen.text, std::nullopt, into, mcx);
          }
        },
        choice);
  });
}

void Shell::prompt_import_files(kit::Window& window, kit::Context<Shell>& cx) {
  // The target is fixed before the dialog opens, so moving elsewhere in the window while it is up
  // does not change where the files go.
  const model::LibraryModel::Target into = target();
  auto answer = cx.app().platform().prompt_for_paths(
      {.files = true, .directories = true, .multiple = true, .button = "Add to Library",
       .title = "Add Files"},
      &window);
  // This function returns before the dialog is answered, so the answer and target are captured by
  // value, and the Shell is reached through a weak handle that does not keep it alive meanwhile.
  // Detaching lets the task run on without anyone holding it.
  cx.spawn([answer, into](kit::WeakEntity<Shell> weak, kit::App& app) mutable -> kit::Task {
      const std::optional<std::vector<std::string>> paths = co_await answer;
      if (!paths || paths->empty()) co_return;
      weak.update(app, [&](Shell& self, kit::Context<Shell>& cx) {
        update_model(self.library_model, cx.app(),
                     [&](model::LibraryModel& m, model::ModelContext& mcx) {
                       m.add_paths(*paths, into, mcx);
                     });
      });
    }).detach();
}

void Shell::prompt_import_orlith(kit::Window& window, kit::Context<Shell>& cx) {
  // Done first, so the overlay closes on both paths: the direct import and the folder prompt.
  overlays.overlay = overlays::Overlay::None{};
  cx.notify();
  // When a default root is found it is imported at once, with no prompt. Only otherwise is the
  // user asked for a single folder, which import_orlith_folder then checks.
  if (auto root = orlith::default_root()) {
    update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.import_orlith(*root, mcx);
    });
    return;
  }
  auto answer = cx.app().platform().prompt_for_paths({.files = false,
                                                      .directories = true,
                                                      .multiple = false,
                                                      .button = "Import This Orlith Library"},
                                                     &window);
  cx.spawn([answer](kit::WeakEntity<Shell> weak, kit::App& app) mutable -> kit::Task {
      const std::optional<std::vector<std::string>> folders = co_await answer;
      // Unlike the file import, a cancelled dialog is not filtered out here; import_orlith_folder
      // handles the missing answer.
      weak.update(app, [&](Shell& self, kit::Context<Shell>& cx) {
        import_orlith_folder(self, folders, cx);
      });
    }).detach();
}

void Shell::capture_screenshot(kit::Context<Shell>& cx) {
  const model::LibraryModel::Target into = target();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    m.capture_screenshot(into, mcx);
  });
}

void Shell::add_drop(desktop::drop::DropPayload payload, kit::Context<Shell>& cx) {
  const model::LibraryModel::Target into = target();
  update_model(library_model, cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
    // The payload is moved out of the captured parameter, so this callback is good for one run
    // only.
    m.add_drop(std::move(payload), into, mcx);
  });
}

void Shell::drop_paths(std::vector<std::string> paths, kit::Context<Shell>& cx) {
  if (paths.empty()) return;
  // Plain paths are wrapped in the payload that native drops carry, so both kinds reach the model
  // through add_drop.
  desktop::drop::DropPayload payload;
  payload.paths = std::move(paths);
  payload.types = {"text/uri-list"};
  add_drop(std::move(payload), cx);
}

void Shell::native_drop(desktop::drop::NativeDrop message, Cx& cx) {
  if (std::holds_alternative<desktop::drop::Entered>(message)) {
    dragging = true;
    cx.notify();
    return;
  }
  // Must return before the reset below: a drag that is merely moving over the window would
  // otherwise clear `dragging`.
  if (std::holds_alternative<desktop::drop::Over>(message)) return;
  // Any message other than Entered and Over ends the drag, whether or not something was dropped;
  // only a Drop goes on to add its payload.
  dragging = false;
  cx.notify();
  if (auto* drop = std::get_if<desktop::drop::Drop>(&message))
    add_drop(std::move(drop->payload), cx);
}

Element Shell::add_adding_handlers(Element root, kit::Context<Shell>& cx) {
  // The dropped paths arrive by const reference and are copied into drop_paths' by-value
  // parameter, so the import does not depend on the event's lifetime.
  root.on_drop_paths(
      cx.listener([](Shell& self, const kit::ExternalPaths& dropped, kit::Window&,
                     kit::Context<Shell>& cx) { self.drop_paths(dropped.paths, cx); }));
  return root;
}

}  // namespace shell
