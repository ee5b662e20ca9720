/*
 * Chooses fixed wording by testing the route's kind, with a general fallback for the kinds not
 * tested, so a new kind of route gets the fallback until it has a branch of its own.
 */
#include "ui/views/body_texts.h"

namespace views {

EmptyTexts empty_texts(const views::Route& route) {
  using views::Route;
  if (route.is<Route::Favourites>()) {
    return {"No favourites yet", "Press F on anything you want to keep close.", false};
  }
  if (route.is<Route::Trash>()) {
    return {"Nothing in the Trash", "Deleted items wait here until you empty it.", false};
  }
  if (route.is<Route::Hidden>()) {
    return {"Nothing hidden", "Press H to keep an item out of All.", false};
  }
  // Reached by every other route, a collection's included, and the only result that sets
  // `buttons`.
  return {"Drag anything here", "Images, links, videos and notes all land in your library.", true};
}

std::string drop_label(const views::Route& route, const records::Library& library) {
  if (route.is<views::Route::Collection>()) return "Drop to add to " + route.title(library);
  return "Drop to add to your library";
}

}  // namespace views
