/*
 * Keeps the shelf's page, search text and downloads list, and works out rows, cells and height
 * from them and the library afresh at each call. Typed text arrives through the field's Change
 * event, or through on_key() when the field is not shown, and on_search_change() passes it on to
 * the search by meaning. Closing is only asked for, with a Dismiss event. create() leaves the
 * downloads list empty; opened() reads it.
 */
#include "ui/capture/shelf_view.h"

#include "library/util/unicode.h"
#include "ui/core/app_prefs.h"
#include "ui/core/prefs.h"
#include "ui/desktop/panel.h"
#include "ui/intel/meaning_hits.h"
#include "ui/widgets/themed_inputs.h"

namespace shelf {

namespace {

constexpr const char* kSearchPlaceholder = "Search";
constexpr const char* kEscapeKey = "escape";

}  // namespace

ShelfView ShelfView::create(const kit::Entity<model::LibraryModel>& model, kit::Window& window,
                            Cx& cx) {
  ShelfView view;
  view.model_ = model;
  view.input_ = widgets::text_input(cx.app(), "", kSearchPlaceholder);
  view.keys_ = kit::FocusHandle::create();
  view.meaning_ = intel::new_meaning_search(cx.app());
  view.subscriptions_.push_back(cx.template subscribe<kit::TextInputEvent>(
      view.input_, [](ShelfView& self, const kit::Entity<kit::TextInput>&,
                      const kit::TextInputEvent& event, Cx& cx) {
        if (event.kind == kit::TextInputEvent::Kind::Change) self.on_search_change(cx);
      }));
  view.subscriptions_.push_back(cx.observe(
      view.meaning_,
      [](ShelfView&, const kit::Entity<intel::MeaningSearch>&, Cx& cx) { cx.notify(); }));
  view.subscriptions_.push_back(cx.observe(
      model, [](ShelfView&, const kit::Entity<model::LibraryModel>&, Cx& cx) { cx.notify(); }));
  // The callback holds a weak handle, so the subscription stored in the view does not keep the
  // view itself alive.
  view.subscriptions_.push_back(window.observe_activation(
      [weak = cx.weak_entity()](bool active, kit::Window&, kit::App& app) {
        weak.update(app, [&](ShelfView& self, Cx& cx) { self.on_deactivate(active, cx); });
      }));
  view.opened_at_ = view.page_at_ = cx.app().now();
  view.opaque_ = !desktop::panels_translucent();
  return view;
}

// A field holding only spaces counts as no search here, and so for the cells, the height, escape
// and deactivation.
std::string ShelfView::query(const kit::App& app) const {
  return util::unicode::trim(input_.read(app).value());
}

std::vector<ShelfRow> ShelfView::current_rows(const kit::App& app) const {
  return rows(*model_.read(app).library());
}

std::vector<ShelfCell> ShelfView::cells(const kit::App& app) const {
  const records::Library& library = *model_.read(app).library();
  const std::string q = query(app);
  if (q.empty()) return page_cells(library, page_, downloads_);
  std::vector<intel::Hit> hits;
  // Until the search by meaning has a vector, `hits` stays empty and search_cells() has only the
  // text to go by.
  if (const std::vector<float>* vector = meaning_.read(app).vector(app)) {
    hits = intel::meaning_hits(library, *vector);
  }
  return search_cells(library, q, hits, downloads_);
}

float ShelfView::height(const kit::App& app) const {
  const bool status = meaning_.read(app).status(app).has_value();
  // A search started on the root page shows cells instead of rows, so the kind of page alone does
  // not decide which count sets the height.
  if (page_.kind == ShelfPage::Kind::Rows && query(app).empty()) {
    return content_height(true, current_rows(app).size(), 0, status, max_height_);
  }
  return content_height(false, 0, cells(app).size(), status, max_height_);
}

void ShelfView::opened(Cx& cx) {
  // Cleared first, so that without a Downloads folder the list is empty rather than left from the
  // last opening.
  downloads_.clear();
  if (auto folder = downloads::folder()) downloads_ = downloads::recent(*folder, kDownloadsListed);
  opened_at_ = page_at_ = cx.app().now();
  hover_.reset();
  drag_over_ = false;
  cx.notify();
}

// Leaves the field's own text alone: callers clear the input themselves before calling this.
void ShelfView::forget_search(Cx& cx) {
  meaning_.update(cx.app(), [](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
    search.set_query("", mcx);
  });
  pending_drag_.reset();
}

void ShelfView::on_search_change(Cx& cx) {
  const std::string text = query(cx.app());
  meaning_.update(cx.app(), [&](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
    search.set_query(text, mcx);
  });
  pending_drag_.reset();
  cx.notify();
}

void ShelfView::open_page(ShelfPage page, Cx& cx) {
  page_ = std::move(page);
  field_asked_ = false;
  page_at_ = cx.app().now();
  widgets::clear_input(cx.app(), input_);
  // Called directly, so the reset does not depend on clear_input() raising a Change event.
  forget_search(cx);
  cx.notify();
}

void ShelfView::set_page(ShelfPage page, Cx& cx) {
  page_ = std::move(page);
  cx.notify();
}

void ShelfView::focus_search(kit::Window& window, bool show_field, Cx& cx) {
  input_.read(window.app()).focus(window);
  // Assigned, not accumulated: a later call without `show_field` withdraws an earlier request for
  // the field.
  field_asked_ = show_field;
  cx.notify();
}

void ShelfView::hidden(kit::Window& window, Cx& cx) {
  field_asked_ = false;
  // Blurs only when the focus is on one of the view's own two handles; focus elsewhere in the
  // window is left as it is.
  if (input_.read(window.app()).focus_handle().is_focused(window) || keys_.is_focused(window)) {
    window.blur();
  }
  cx.notify();
}

// Escape undoes one thing per press: it clears a search first, then leaves a page other than Rows,
// and on Rows with no search asks to dismiss the shelf. Other keys go to type_into_search().
void ShelfView::on_key(const kit::KeyDownEvent& event, kit::Window& window, Cx& cx) {
  if (event.keystroke.key != kEscapeKey) {
    type_into_search(event, window, cx);
    return;
  }
  window.stop_propagation();
  if (!query(cx.app()).empty()) {
    widgets::clear_input(cx.app(), input_);
    forget_search(cx);
    cx.notify();
  } else if (page_.kind == ShelfPage::Kind::Rows) {
    cx.emit(ShelfEvent{ShelfEvent::Dismiss{}});
  } else {
    open_page({}, cx);
  }
}

void ShelfView::type_into_search(const kit::KeyDownEvent& event, kit::Window& window, Cx& cx) {
  // The field takes what is typed while it shows: what reaches the mat found no field.
  const kit::Modifiers& held = event.keystroke.modifiers;
  // Returns before stop_propagation(), so shortcuts and keys without text travel on to other
  // handlers. Shift is not tested, which lets capitals through.
  if (held.control || held.alt || held.meta || !kit::insertable_text(event.text)) return;
  window.stop_propagation();
  field_asked_ = true;
  const kit::TextInput& field = input_.read(cx.app());
  field.focus(window);
  // This key press was not delivered to the field, so its text is appended by hand: "ca" and a
  // typed "t" give "cat".
  const std::string text = field.value() + event.text;
  input_.update(cx.app(), [&](kit::TextInput& in, kit::Context<kit::TextInput>& icx) {
    in.set_text(text, icx);
  });
  on_search_change(cx);
}

void ShelfView::on_deactivate(bool active, Cx& cx) {
  // Losing activation closes the shelf only when it is neither pinned nor holding a search, so a
  // search survives a switch to another window.
  if (active || pinned(cx.app()) || !query(cx.app()).empty()) return;
  cx.emit(ShelfEvent{ShelfEvent::Dismiss{}});
}

bool ShelfView::pinned(const kit::App& app) const {
  return core::current_prefs(app).shelfPinned;
}

kit::Entity<ShelfView> new_shelf_view(kit::App& app, const kit::Entity<model::LibraryModel>& model,
                                      kit::Window& window) {
  return app.new_entity<ShelfView>(
      [&](kit::Context<ShelfView>& cx) { return ShelfView::create(model, window, cx); });
}

}  // namespace shelf
