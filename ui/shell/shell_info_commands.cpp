// The info panel's side of the window: the records the panel and the item toolbar are drawn
// from (`info::InfoFrame`, `info::ToolbarFrame`, with the `Send` their listeners use), and the
// commands they send, carried out with the window's state.
#include <type_traits>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/desktop/copy.h"
#include "ui/intel/intel.h"
#include "ui/shell/shell.h"

namespace shell {

// Builds the records that the info panel and the item toolbar draw from, and carries out the
// commands those views send back. toolbar_frame makes the one listener, and info_frame reuses it,
// so the panel and its toolbar share a single way back into the window. Each command then arrives
// in carry_out, which picks a branch by the command's type. A branch changes the window's own
// state and notifies, updates the library model, or hands over to another Shell method.
info::ToolbarFrame Shell::toolbar_frame(Cx& cx) const {
  return info::ToolbarFrame{
      .button_hover = button_hover,
      .tracked = toolbar_ids,
      .send = cx.listener([](Shell& self, const info::Command& command, kit::Window& window,
                             Cx& cx) { self.carry_out(command, window, cx); }),
  };
}

info::InfoFrame Shell::info_frame(Cx& cx) const {
  const kit::App& app = cx.app();
  std::optional<info::ItemRename> rename;
  if (overlays.rename) {
    // Only a rename of an item reaches the panel; one with any other kind of target leaves the
    // record's rename empty.
    if (const auto* item =
            std::get_if<overlays::RenameTarget::Item>(&overlays.rename->target.value)) {
      rename = info::ItemRename{item->id, overlays.rename->input};
    }
  }
  info::ToolbarFrame toolbar = toolbar_frame(cx);
  // Copied before the toolbar is moved into the record below; the initialisers run in order, so
  // reading toolbar.send there would read a moved-from value.
  info::Send send = toolbar.send;
  return info::InfoFrame{
      .frame = frame(app),
      .selection = selection,
      .preview = media,
      .model = library_model.read(app),
      .rename = std::move(rename),
      .scroll = scroll_handles.info,
      .text_probe = text_probe,
      .toolbar = std::move(toolbar),
      .send = std::move(send),
  };
}

void Shell::carry_out(const info::Command& command, kit::Window& window, Cx& cx) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // The branches are chosen at compile time, so each may use fields that only its own
        // command type has.
        if constexpr (std::is_same_v<C, info::CloseInfo>) {
          info.info_visible = false;
          cx.notify();
        } else if constexpr (std::is_same_v<C, info::BeginRename>) {
          begin_rename(overlays::RenameTarget{overlays::RenameTarget::Item{c.id}}, window, cx);
        } else if constexpr (std::is_same_v<C, info::BeginNote>) {
          begin_note(c.id, window, cx);
        } else if constexpr (std::is_same_v<C, info::BeginTags>) {
          begin_tags(c.id, window, cx);
        } else if constexpr (std::is_same_v<C, info::RemoveTag>) {
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.remove_tag(c.id, c.tag_id, mcx);
          });
        } else if constexpr (std::is_same_v<C, info::AddTagName>) {
          add_tag_name(c.id, c.name, window, cx);
        } else if constexpr (std::is_same_v<C, info::MoveToCollection>) {
          open_picker({c.id}, window, cx);
        } else if constexpr (std::is_same_v<C, info::OpenAddress>) {
          open_address(c.address, cx);
        } else if constexpr (std::is_same_v<C, info::CopyText>) {
          toast(copy::copy_text(c.text, c.notice, cx.app().platform()), false, cx);
        } else if constexpr (std::is_same_v<C, info::ShowPictureText>) {
          overlays.overlay = overlays::Overlay::PictureText{c.id, c.position};
          cx.notify();
        } else if constexpr (std::is_same_v<C, info::FindSimilar>) {
          navigate(views::Route::Similar{c.id}, cx);
        } else if constexpr (std::is_same_v<C, info::AskAi>) {
          const auto* handle = cx.app().try_global<intel::IntelHandle>();
          // With no intel handle registered, or an empty one, the request is dropped without a
          // notice.
          if (!handle || !handle->intel) return;
          handle->intel.update(cx.app(), [&](intel::Intel& i, intel::IntelContext& icx) {
            i.ask(c.id, c.art, icx);
          });
        } else if constexpr (std::is_same_v<C, info::OpenItem>) {
          // An item with an address is opened through open_address and the preview stays as it
          // was; any other item becomes the previewed one.
          if (c.address) {
            open_address(*c.address, cx);
            return;
          }
          media.preview = c.id;
          cx.notify();
        } else if constexpr (std::is_same_v<C, info::CopyItem>) {
          const std::vector<copy::CopyEntry> entries =
              copy::entries_for({c.id}, *library(cx.app()));
          // With nothing to copy the platform is not touched and the user gets the fixed notice
          // instead.
          if (entries.empty()) {
            toast(std::string(copy::kNothingToCopy), false, cx);
            return;
          }
          toast(copy::copy_entries(entries, cx.app().platform()), false, cx);
        } else if constexpr (std::is_same_v<C, info::RevealItem>) {
          // An item without a path does nothing here, whereas reveal_selected shows a notice in
          // that case.
          if (c.path) cx.app().platform().reveal_path(*c.path);
        } else if constexpr (std::is_same_v<C, info::SetFavourite>) {
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.set_favourite({c.id}, c.favourite, mcx);
          });
        } else if constexpr (std::is_same_v<C, info::RestoreItem>) {
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.restore({c.id}, mcx);
          });
        } else if constexpr (std::is_same_v<C, info::TrashItem>) {
          library_model.update(cx.app(), [&](model::LibraryModel& m, model::ModelContext& mcx) {
            m.trash({c.id}, mcx);
          });
          // Closes the preview at once, whichever item it showed; begin_frame closes it only when
          // the item's entry has left the library.
          media.preview.reset();
          cx.notify();
        } else {
          // Reached by the one type left over. The condition depends on C, so a new command type
          // without its own branch stops the build here instead of being treated as a hover.
          static_assert(std::is_same_v<C, info::HoverButton>, "an info command with no case");
          hover_button(c.id, c.hovered, cx);
        }
      },
      command);
}

}  // namespace shell
