// The launcher's behaviour: making it, its results and height, the selection, the keys, opening
// what is chosen and copying its path. The drawing is in launcher_view_render.cpp.
#include "ui/capture/launcher_view.h"

#include <algorithm>

#include "kit/platform.h"
#include "ui/core/open_address.h"
#include "ui/core/reveal.h"
#include "ui/intel/meaning_hits.h"
#include "ui/widgets/themed_inputs.h"

namespace launcher {

namespace {

// Ranks the library, the recent downloads and the meaning search's hits against the query, and
// acts on the row the user picks. Rows share one flat index, with tiles first, then bookmarks,
// collections and downloads, and the selection, the digit keys and the clicks all speak in it. An
// index is turned into a row through results() at the moment of use, so it needs checking against
// the rows there are by then. Changes to the query reset the selection and feed the meaning
// search, whose own changes only ask for a redraw. What the user decides leaves the view as an
// emitted event.
constexpr const char* kPlaceholder = "Search";

// Tiles are left out because the Ctrl+digit keys count from the first row under the strip.
size_t list_rows(const LauncherResults& r) {
  return r.links.size() + r.collections.size() + r.downloads.size();
}

// The end of the flat index: 3 tiles, 2 bookmarks and 1 collection give 6, so indices 0 to 5 are
// valid.
size_t row_count(const LauncherResults& r) { return r.items.size() + list_rows(r); }

// The digit 1 to 9 a key names, or 0.
size_t digit_of(const std::string& key) {
  // "0" and named keys such as "down" give 0, which handle_key takes as no digit.
  if (key.size() != 1 || key[0] < '1' || key[0] > '9') return 0;
  return static_cast<size_t>(key[0] - '0');
}

// A bookmark whose address the desktop's opener failed to open, after the launcher closed:
// shown in a library window with the notice saying why.
void show_unopened(const std::string& id, core::OpenOutcome outcome, kit::App& app) {
  // Works from the app alone, with no launcher view, since the failure may arrive after that view
  // is gone.
  const auto windows = app.global<core::LibraryWindows>();
  kit::Window& window = windows.show(app);
  windows.reveal(window, core::RevealTarget{core::RevealTarget::Item{id}}, app);
  windows.notice(window, std::string(core::open_failure_notice(outcome)), app);
  window.refresh();
}

}  // namespace

std::string file_url(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // The bytes must be unsigned: a negative char, as in UTF-8 text where char is signed, would
  // index kHex out of range.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

LauncherView LauncherView::create(const kit::Entity<model::LibraryModel>& model, bool in_panel,
                                  kit::Window& window, LauncherContext& cx) {
  LauncherView view;
  view.library_ = model;
  view.in_panel_ = in_panel;
  view.input_ = widgets::text_input(cx.app(), "", kPlaceholder);
  view.meaning_ = intel::new_meaning_search(cx.app());
  // The window is kept by id and looked up for each event, so an event that comes after the window
  // has gone is dropped.
  view.subscriptions_.push_back(cx.template subscribe<kit::TextInputEvent>(
      view.input_, [id = window.id()](LauncherView& self, const kit::Entity<kit::TextInput>&,
                                      const kit::TextInputEvent& event, LauncherContext& cx) {
        if (kit::Window* w = cx.app().window(id)) self.on_query_event(event, *w, cx);
      }));
  // Nothing is recomputed here. The next render calls results(), which notices a new snapshot or
  // new hits by itself.
  auto redraw = [](LauncherView&, const auto&, LauncherContext& cx) { cx.notify(); };
  view.subscriptions_.push_back(cx.observe(model, redraw));
  view.subscriptions_.push_back(cx.observe(view.meaning_, redraw));
  if (in_panel) {
    // The callback holds the view weakly and reacts only to the window becoming inactive.
    view.subscriptions_.push_back(window.observe_activation(
        [weak = cx.weak_entity()](bool active, kit::Window&, kit::App& app) {
          if (active) return;
          weak.update(app, [](LauncherView&, LauncherContext& cx) {
            cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
          });
        }));
  }
  // Read once: a file downloaded while the launcher is open isn't listed. Without a folder the
  // list stays empty.
  if (const auto folder = downloads::folder()) {
    view.downloads_ = downloads::recent(*folder, kDownloadsRead);
  }
  view.input_.read(cx.app()).focus(window);
  return view;
}

// Two memos work in turn: the meaning hits are kept per snapshot and query vector, then memo_
// ranks with them. Drawing, height, selection and keys all call this, so repeated calls have to be
// cheap.
const LauncherResults& LauncherView::results(const kit::App& app) const {
  const records::LibraryPtr& library = library_.read(app).library();
  std::span<const intel::Hit> hits;
  // Null until the meaning search is ready and has a vector for the query; the ranking then goes
  // ahead with no hits.
  const std::vector<float>* vector =
      intel::meaning_ready(app) ? meaning_.read(app).vector(app) : nullptr;
  if (vector) {
    // Both keys are stored together with the hits, so that a change to either one has them
    // computed again.
    if (library != hits_library_ || *vector != hits_vector_) {
      hits_ = intel::meaning_hits(*library, *vector);
      hits_library_ = library;
      hits_vector_ = *vector;
    }
    hits = hits_;
  }
  return memo_.results(library, downloads_, query(app), hits);
}

// Adds up the same parts that render() stacks, so a change to one must be made in the other. With
// 2 tiles, 3 bookmarks, 1 collection and no status line: 114 + 112 + (3 * 42 + 30) + (42 + 30) + 8
// = 462.
float LauncherView::height(const kit::App& app) const {
  const LauncherResults& r = results(app);
  float h = 0;
  if (!r.items.empty()) {
    h = kBareCardHeight + kStripHeight;
  } else if (r.empty()) {
    h = kBareCardHeight + kEmptyBlockHeight;
  } else {
    h = kBareCardHeight;
  }
  if (!r.empty()) {
    for (size_t n : {r.links.size(), r.collections.size(), r.downloads.size()}) {
      // A group without rows is drawn without its header, so it adds nothing.
      if (n > 0) h += kRowPitch * static_cast<float>(n) + kSectionHeaderHeight;
    }
    h += kBottomSpace;
  }
  if (meaning_.read(app).status(app)) h += kStatusHeight;
  return h;
}

std::optional<LauncherRow> LauncherView::selected(std::optional<size_t> index,
                                                  const kit::App& app) const {
  // The selection may lie past the end, because a library change can shorten the results without
  // resetting it; hence the check below.
  const size_t at = index.value_or(selected_);
  const LauncherResults& r = results(app);
  if (at >= row_count(r)) return std::nullopt;
  // Only the one row is built, not the whole list.
  size_t i = at;
  if (i < r.items.size()) return LauncherRow{LauncherRow::Item{r.items[i]}};
  // Each subtraction makes the index relative to the next group. With 3 tiles and 2 bookmarks,
  // index 4 becomes 1, the second bookmark. The check above guarantees that what is left at the
  // end fits the downloads.
  i -= r.items.size();
  if (i < r.links.size()) return LauncherRow{LauncherRow::Link{r.links[i]}};
  i -= r.links.size();
  if (i < r.collections.size()) return LauncherRow{r.collections[i]};
  i -= r.collections.size();
  return LauncherRow{r.downloads[i]};
}

void LauncherView::move_selection(int step, LauncherContext& cx) {
  const size_t rows = row_count(results(cx.app()));
  if (rows == 0) {
    selected_ = 0;
  } else if (step < 0) {
    const auto back = static_cast<size_t>(-step);
    // Compared before subtracting, since size_t would wrap below zero: from row 0 a step of -1
    // stays at 0.
    selected_ = selected_ > back ? selected_ - back : 0;
  } else {
    selected_ = std::min(selected_ + static_cast<size_t>(step), rows - 1);
  }
  cx.notify();
}

void LauncherView::set_query(const std::string& text, LauncherContext& cx) {
  input_.update(cx.app(), [&](kit::TextInput& input, kit::Context<kit::TextInput>& icx) {
    input.set_text(text, icx);
  });
  selected_ = 0;
  // Read back from the field, so the meaning search gets the very text that results() ranks with.
  const std::string value = query(cx.app());
  meaning_.update(cx.app(), [&](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
    search.set_query(value, mcx);
  });
  cx.notify();
}

void LauncherView::activate(std::optional<size_t> index, bool command, kit::Window&,
                            LauncherContext& cx) {
  const std::optional<LauncherRow> row = selected(index, cx.app());
  if (!row) return;
  kit::App& app = cx.app();
  auto open_item = [&](const records::ItemPtr& item) {
    // The id is copied because the callback below can run after this call has returned.
    const std::string id = item->id;
    library_.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.record_open(id, mcx);
    });
    // Only web and mail addresses go to the desktop; any other address, or one the desktop has
    // no program for, shows the bookmark in the library window rather than closing with
    // nothing opened. An opener that fails only after the launcher closed does the same.
    if (item->kind == records::ItemKind::Link && !command && item->sourceURL) {
      const kit::Future<core::OpenOutcome> opened = core::open_address(app, *item->sourceURL);
      // An outcome still pending counts as under way, so the launcher closes and the callback
      // deals with a late failure. A failure known at once falls through to the Open event
      // instead.
      if (!opened.ready() || opened.get() == core::OpenOutcome::Opened) {
        opened.then([id, &app](const core::OpenOutcome& outcome) {
          if (outcome != core::OpenOutcome::Opened) show_unopened(id, outcome, app);
        });
        cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
        return;
      }
    }
    // Reached by items other than bookmarks, by bookmarks opened with `command` or without an
    // address, and by those whose opening failed at once.
    cx.emit(LauncherEvent{LauncherEvent::Open{id}});
  };
  if (const auto* item = std::get_if<LauncherRow::Item>(&row->value)) {
    open_item(item->item);
  } else if (const auto* link = std::get_if<LauncherRow::Link>(&row->value)) {
    open_item(link->item);
  } else if (const auto* collection = std::get_if<LauncherCollection>(&row->value)) {
    // `command` makes no difference to a collection.
    cx.emit(LauncherEvent{LauncherEvent::OpenCollection{collection->id}});
  } else {
    const auto& download = std::get<downloads::Download>(row->value);
    if (command) {
      app.platform().reveal_path(download.path.string());
    } else {
      app.platform().open_url(file_url(download.path.string()));
    }
    cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
  }
}

void LauncherView::on_query_event(const kit::TextInputEvent& event, kit::Window& window,
                                  LauncherContext& cx) {
  switch (event.kind) {
    case kit::TextInputEvent::Kind::Enter:
      activate(std::nullopt, event.secondary, window, cx);
      break;
    case kit::TextInputEvent::Kind::Change: {
      // A new query ranks anew, so the old index would point at an unrelated row.
      selected_ = 0;
      const std::string value = query(cx.app());
      meaning_.update(cx.app(), [&](intel::MeaningSearch& search, intel::MeaningContext& mcx) {
        search.set_query(value, mcx);
      });
      cx.notify();
      break;
    }
    default:
      break;
  }
}

void LauncherView::handle_key(const kit::KeyDownEvent& event, kit::Window& window,
                              LauncherContext& cx) {
  const std::string& key = event.keystroke.key;
  const kit::Modifiers& mods = event.keystroke.modifiers;
  // Handled keys are stopped here so that the query field doesn't act on them too; other keys pass
  // on to it as typing.
  if (key == "down" || key == "up") {
    window.stop_propagation();
    move_selection(key == "down" ? 1 : -1, cx);
  } else if (key == "escape") {
    window.stop_propagation();
    cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
  } else if (key == "c" && mods.control && !mods.shift) {
    // When nothing was copied the key goes on, which lets the field copy its own selected text.
    if (copy(cx)) window.stop_propagation();
  } else if (const size_t n = digit_of(key); n > 0 && mods.control) {
    const LauncherResults& r = results(cx.app());
    // A digit beyond the last list row does nothing and is left to others.
    if (list_rows(r) < n) return;
    window.stop_propagation();
    // Skips the tiles: with 3 of them, Ctrl+2 activates index 3 + 2 - 1 = 4, the second list row.
    // The held Ctrl is part of the shortcut, so `command` is false.
    activate(r.items.size() + n - 1, false, window, cx);
  }
}

bool LauncherView::copy(LauncherContext& cx) {
  kit::App& app = cx.app();
  if (!input_.read(app).selected_text().empty()) return false;  // the field copies its text
  const std::optional<LauncherRow> row = selected(std::nullopt, app);
  if (!row) return false;
  std::optional<std::string> text;
  auto of_item = [&](const records::Item& item) -> std::optional<std::string> {
    // A bookmark yields its address even if it has a path; other items fall back to the address
    // only without a path.
    if (item.path && item.kind != records::ItemKind::Link) return (*item.path).string();
    return item.sourceURL;
  };
  if (const auto* item = std::get_if<LauncherRow::Item>(&row->value)) {
    text = of_item(*item->item);
  } else if (const auto* link = std::get_if<LauncherRow::Link>(&row->value)) {
    text = of_item(*link->item);
  } else if (const auto* collection = std::get_if<LauncherCollection>(&row->value)) {
    const records::Library& library = *library_.read(app).library();
    const auto& items = library.items();
    // A collection's path is taken from its first item with a file: for "/lib/Trips/a.jpg" it is
    // "/lib/Trips". A collection without such an item gives nothing to copy.
    for (size_t i = 0; i < items.size() && !text; ++i) {
      const records::Item& item = *items[i];
      if (!item.path) continue;
      // The entry can be missing, or be there without naming a collection, so both are tested
      // before the ids are compared.
      const records::CollectionRef* home = library.homes().find(item.id);
      if (home && *home && **home == collection->id) text = (*item.path).parent_path().string();
    }
  } else {
    text = std::get<downloads::Download>(row->value).path.string();
  }
  // The launcher stays open when there is nothing to copy.
  if (!text) return false;
  app.platform().write_clipboard_text(*text);
  cx.emit(LauncherEvent{LauncherEvent::Dismiss{}});
  return true;
}

kit::Entity<LauncherView> new_launcher_view(kit::App& app,
                                            const kit::Entity<model::LibraryModel>& model,
                                            bool in_panel, kit::Window& window) {
  // The view is made inside new_entity because create() needs the entity's context to subscribe
  // and to take a weak handle.
  return app.new_entity<LauncherView>([&](LauncherContext& cx) {
    return LauncherView::create(model, in_panel, window, cx);
  });
}

}  // namespace launcher
