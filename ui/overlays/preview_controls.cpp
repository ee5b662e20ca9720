#include "ui/overlays/preview_controls.h"


namespace overlays {

namespace {

kit::Handler<kit::ClickEvent> step_by(int step, shell::Shell::Cx& cx) {
  return cx.listener([step](shell::Shell& self, const kit::ClickEvent&, kit::Window&,
                            shell::Shell::Cx& cx) { self.step_preview(step, cx); });
}

}  // namespace

kit::Handler<kit::ClickEvent> preview_next(shell::Shell::Cx& cx) { return step_by(1, cx); }

kit::Handler<kit::ClickEvent> preview_prev(shell::Shell::Cx& cx) { return step_by(-1, cx); }

kit::Handler<kit::ScrollWheelEvent> preview_wheel(shell::Shell::Cx& cx) {
  return cx.listener([](shell::Shell& self, const kit::ScrollWheelEvent& e, kit::Window&,
                        shell::Shell::Cx& cx) { self.preview_scroll_wheel(e, cx); });
}

std::optional<std::filesystem::path> preview_picture(
    const kit::Entity<model::LibraryModel>& library_model, const std::string& id, kit::App& app) {
  return library_model.update(app, [&](model::LibraryModel& model, model::ModelContext& cx) {
    return model.preview_image(id, cx);
  });
}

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
      if (neighbour.kind != records::ItemKind::Image || !neighbour.path) continue;
      model.warm_preview(neighbour.id, *neighbour.path, cx);
    }
    return model.preview_image(items[staged]->id, cx);
  });
}

}  // namespace overlays
