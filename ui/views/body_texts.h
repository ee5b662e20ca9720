// The words of the workspace body: the empty state's title and line per route, whether the
// route offers the add buttons, and the drop overlay's label.
#pragma once

#include <string>

#include "library/records.h"
#include "ui/views/route.h"

namespace views {

struct EmptyTexts {
  std::string title;
  std::string line;
  bool buttons = false;  // the route takes new things: offer the add buttons
  bool operator==(const EmptyTexts&) const = default;
};
EmptyTexts empty_texts(const views::Route& route);

// "Drop to add to {collection}" on a collection route, else "Drop to add to your library".
std::string drop_label(const views::Route& route, const records::Library& library);

}  // namespace views
