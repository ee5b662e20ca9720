#include "ui/capture/launcher_view.h"

#include "ui/intel/meaning_hits.h"
#include "ui/shell/shell.h"

namespace launcher {

namespace {

constexpr const char* kQueryPlaceholder = "Search your library";
constexpr float kLauncherWidth = 560;
// Rows of pictures found by meaning shown under the field, and their thumbnail's side.
constexpr size_t kMeaningRows = 8;
constexpr float kHitThumb = 36;
constexpr float kHitRowHeight = 44;

}  // namespace

LauncherView LauncherView::create(const kit::Entity<model::LibraryModel>& model,
                                  kit::Window& window, kit::Context<LauncherView>& cx) {
  LauncherView view;
  view.model_ = model;
  view.input_ = shell::text_input(cx.app(), "", kQueryPlaceholder);
  view.input_.read(cx.app()).focus(window);
  view.meaning_ = intel::new_meaning_search(cx.app());
  view.subscriptions_.push_back(cx.template subscribe<kit::TextInputEvent>(
      view.input_, [](LauncherView& self, const kit::Entity<kit::TextInput>&,
                      const kit::TextInputEvent& event, kit::Context<LauncherView>& cx) {
        if (event.kind != kit::TextInputEvent::Kind::Change) return;
        const std::string text = self.query(cx.app());
        self.meaning_.update(cx.app(),
                             [&](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
                               search.set_query(text, mcx);
                             });
      }));
  view.subscriptions_.push_back(
      cx.observe(view.meaning_, [](LauncherView&, const kit::Entity<intel::MeaningSearch>&,
                                   kit::Context<LauncherView>& cx) { cx.notify(); }));
  view.subscriptions_.push_back(
      cx.observe(model, [](LauncherView&, const kit::Entity<model::LibraryModel>&,
                           kit::Context<LauncherView>& cx) { cx.notify(); }));
  return view;
}

void LauncherView::set_query(const std::string& text, kit::Context<LauncherView>& cx) {
  input_.update(cx.app(), [&](kit::TextInput& input, kit::Context<kit::TextInput>& icx) {
    input.set_text(text, icx);
  });
  meaning_.update(cx.app(), [&](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
    search.set_query(text, mcx);
  });
  cx.notify();
}

kit::Element LauncherView::render(kit::Window&, kit::Context<LauncherView>& cx) {
  const theme::Theme& t = shell::current_theme(cx.app());
  return kit::div()
      .id("launcher")
      .key_context("Launcher")
      .w(kLauncherWidth)
      .p(16)
      .rounded(14)
      .bg(t.color(19))
      .border(1)
      .border_color(t.color(20))
      .text_size(16)
      .child(kit::view(input_))
      .child(meaning_rows(cx));
}

kit::Element LauncherView::meaning_rows(kit::Context<LauncherView>& cx) {
  const kit::App& app = cx.app();
  const theme::Theme& t = shell::current_theme(app);
  auto rows = kit::div().id("launch-meaning").flex_col().gap(2);
  const intel::MeaningSearch& search = meaning_.read(app);
  if (const std::vector<float>* vector = search.vector(app)) {
    const model::LibraryModel& model = model_.read(app);
    const model::Library& library = *model.library();
    const auto hits = intel::meaning_hits(library, *vector);
    for (size_t i = 0; i < hits.size() && i < kMeaningRows; ++i) {
      const model::Item* item = library.item(hits[i].first);
      if (!item) continue;
      auto thumb =
          kit::div().flex_none().size(kHitThumb).rounded(6).overflow_hidden().bg(t.color(2));
      if (auto cached = model.thumb(item->id))
        thumb.child(kit::img(cached->path.string()).size_full());
      rows.child(
          kit::div()
              .id("launch-hit-" + std::to_string(i))
              .flex_row()
              .items_center()
              .gap(10)
              .h(kHitRowHeight)
              .p_x(6)
              .rounded(8)
              .cursor_pointer()
              .hover([c = t.color(18)](kit::StyleRefinement& s) { s.bg(c); })
              .on_click(cx.listener([id = item->id](LauncherView&, const kit::ClickEvent&,
                                                    kit::Window&, kit::Context<LauncherView>& cx) {
                cx.emit(LauncherEvent{LauncherEvent::Open{id}});
              }))
              .child(std::move(thumb))
              .child(kit::div()
                         .flex_1()
                         .min_w(0)
                         .truncate()
                         .text_size(14)
                         .text_color(t.color(12))
                         .child(item->display_title)));
    }
  }
  if (auto status = search.status(app)) {
    rows.child(kit::div()
                   .id("launch-meaning-status")
                   .pt(6)
                   .text_size(12)
                   .text_color(t.color(14))
                   .child(*status));
  }
  return rows;
}

kit::Entity<LauncherView> new_launcher_view(kit::App& app,
                                            const kit::Entity<model::LibraryModel>& model,
                                            kit::Window& window) {
  return app.new_entity<LauncherView>(
      [&](kit::Context<LauncherView>& cx) { return LauncherView::create(model, window, cx); });
}

}  // namespace launcher
