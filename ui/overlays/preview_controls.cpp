/*
 * Turns clicks and scrolls over the preview into commands for `Send`, and asks the library model
 * for large pictures through its entity. For a staged item, the neighbours' previews are warmed in
 * the same model update that looks up its own.
 */
#include "ui/overlays/preview_controls.h"

namespace overlays {

kit::Handler<kit::ClickEvent> preview_next(const Send& send) {
  return click_sends(send, StepPreview{1});
}

kit::Handler<kit::ClickEvent> preview_prev(const Send& send) {
  return click_sends(send, StepPreview{-1});
}

kit::Handler<kit::ScrollWheelEvent> preview_wheel(const Send& send) {
  return [send](const kit::ScrollWheelEvent& event, kit::Window& window, kit::App& app) {
    send(ScrollPreview{event}, window, app);
  };
}

std::optional<std::filesystem::path> preview_picture(
    const kit::Entity<model::LibraryModel>& library_model, const std::string& id, kit::App& app) {
  return library_model.update(app, [&](model::LibraryModel& model, model::ModelContext& cx) {
    return model.preview_image(id, cx);
  });
}

// With three items, staged 0 gives {1}, staged 1 gives {0, 2} and staged 2 gives {1}. A single
// item, or a position past the end, gives an empty list.
std::vector<size_t> warm_positions(size_t staged, size_t count) {
  std::vector<size_t> out;
  if (staged >= count) return out;
  if (staged > 0) out.push_back(staged - 1);
  if (staged + 1 < count) out.push_back(staged + 1);
  return out;
}

std::optional<std::filesystem::path> preview_picture_warm(
    const kit::Entity<model::LibraryModel>& library_model,
    const std::vector<records::ItemPtr>& items, size_t staged, kit::App& app) {
  if (staged >= items.size()) return std::nullopt;
  return library_model.update(app, [&](model::LibraryModel& model, model::ModelContext& cx) {
    for (size_t at : warm_positions(staged, items.size())) {
      const records::Item& neighbour = *items[at];
      // The path is dereferenced just below, so neighbours without one must be skipped here.
      if (neighbour.kind != records::ItemKind::Image || !neighbour.path) continue;
      model.warm_preview(neighbour.id, *neighbour.path, cx);
    }
    return model.preview_image(items[staged]->id, cx);
  });
}

}  // namespace overlays
