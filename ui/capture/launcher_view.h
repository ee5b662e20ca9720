// The launcher shown inside a library window: its query field over the library model, with
// the pictures found by meaning under it. It tells the window what was chosen through
// `LauncherEvent`s. The window owns the entity.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "kit/app.h"
#include "kit/element.h"
#include "kit/entity.h"
#include "kit/text_input.h"
#include "kit/window.h"
#include "ui/intel/meaning_search.h"
#include "ui/model/library_model.h"

namespace launcher {

struct LauncherEvent {
  struct Open {
    std::string id;  // an item
  };
  struct OpenCollection {
    std::string id;
  };
  struct Dismiss {};
  std::variant<Open, OpenCollection, Dismiss> value;
};

class LauncherView {
 public:
  // Focuses its own query field.
  static LauncherView create(const kit::Entity<model::LibraryModel>& model, kit::Window& window,
                             kit::Context<LauncherView>& cx);

  // Replaces the query.
  void set_query(const std::string& text, kit::Context<LauncherView>& cx);
  std::string query(const kit::App& app) const { return input_.read(app).value(); }
  const kit::Entity<kit::TextInput>& input() const { return input_; }
  const kit::Entity<intel::MeaningSearch>& meaning() const { return meaning_; }

  kit::Element render(kit::Window& window, kit::Context<LauncherView>& cx);

 private:
  kit::Element meaning_rows(kit::Context<LauncherView>& cx);

  kit::Entity<model::LibraryModel> model_;
  kit::Entity<kit::TextInput> input_;
  kit::Entity<intel::MeaningSearch> meaning_;
  std::vector<kit::Subscription> subscriptions_;
};

kit::Entity<LauncherView> new_launcher_view(kit::App& app,
                                            const kit::Entity<model::LibraryModel>& model,
                                            kit::Window& window);

}  // namespace launcher
