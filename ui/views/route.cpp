/*
 * Answers questions about a route by visiting the alternative its `value` holds: the title to
 * show, whether an item belongs to it, its board key and a debugging text. Membership is built
 * from small predicates on an item's state, kind and home collection. Names and homes are read
 * from the library at each call and nothing is cached here, so a renamed collection shows its new
 * name the next time a title is asked for.
 */
#include "ui/views/route.h"

#include <cstdio>

namespace views {

namespace {

// Merges several lambdas into one visitor for std::visit. The using declaration puts their call
// operators in one overload set; without it a call would be ambiguous between the bases. A route
// alternative that no lambda accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A text as a debugging dump writes it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass as
        // control characters; the cast lets them through unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// The kind word of a board key; documents and other files share "file".
std::string_view board_word(records::ItemKind kind) {
  switch (kind) {
    case records::ItemKind::Image:
      return "image";
    case records::ItemKind::Video:
      return "video";
    case records::ItemKind::Link:
      return "link";
    case records::ItemKind::Text:
      return "text";
    case records::ItemKind::File:
    case records::ItemKind::Other:
      break;
  }
  return "file";
}

}  // namespace

// Text and File share a title because a File route lists both, see kind_lists; kind_name keeps
// them apart.
std::string kind_title(records::ItemKind kind) {
  switch (kind) {
    case records::ItemKind::Image:
      return "Image";
    case records::ItemKind::Video:
      return "Video";
    case records::ItemKind::Link:
      return "Links";
    case records::ItemKind::Text:
    case records::ItemKind::File:
      return "Documents";
    case records::ItemKind::Other:
      break;
  }
  return "Other";
}

namespace {

// An item without a home matches no id.
bool is_home(const records::Library& library, const records::Item& item, std::string_view id) {
  const std::optional<std::string> home = library.home_id(item.id);
  return home && *home == id;
}

}  // namespace

std::string_view kind_name(records::ItemKind kind) {
  switch (kind) {
    case records::ItemKind::Image:
      return "Image";
    case records::ItemKind::Video:
      return "Video";
    case records::ItemKind::Link:
      return "Link";
    case records::ItemKind::Text:
      return "Text";
    case records::ItemKind::File:
      return "Document";
    case records::ItemKind::Other:
      break;
  }
  return "Other";
}

// The result is a view of the collection's id, not a copy, so it must not outlive that id;
// board_key copies it into a string.
std::optional<std::string_view> inbox_id(const records::Library& library) {
  if (const records::Collection* inbox = library.inbox()) return inbox->id;
  return std::nullopt;
}

std::optional<std::string> Route::collection_id() const {
  if (const auto* c = get<Collection>()) return c->id;
  return std::nullopt;
}

// Only a collection route can be gone: its collection is missing or no longer live. A Similar
// route whose seed is missing is not, and its title falls back to "Similar".
bool Route::gone(const records::Library& library) const {
  const auto* c = get<Collection>();
  if (!c) return false;
  const records::Collection* collection = library.collection(c->id);
  return !collection || !collection->live();
}

std::string Route::title(const records::Library& library) const {
  // std::visit needs the same return type from every lambda, so those returning a literal name
  // std::string outright.
  return std::visit(Overloaded{
                        [](const All&) -> std::string { return "All"; },
                        [](const Inbox&) -> std::string { return "Inbox"; },
                        [](const Favourites&) -> std::string { return "Favourites"; },
                        [](const Trash&) -> std::string { return "Trash"; },
                        [](const Hidden&) -> std::string { return "Hidden"; },
                        [](const Links&) -> std::string { return "Links"; },
                        [](const Kind& k) { return kind_title(k.kind); },
                        [&](const Collection& c) -> std::string {
                          const records::Collection* found = library.collection(c.id);
                          return found ? found->name : "Collection";
                        },
                        [&](const Similar& s) -> std::string {
                          const records::Item* seed = library.item(s.id);
                          return seed ? "Like \u201c" + seed->display_title + "\u201d" : "Similar";
                        },
                    },
                    value);
}

// Hidden items are turned away here, but in_favourites and the link, kind and collection cases of
// Route::matches do not look at hiddenAt.
bool in_all(const records::Item& item) {
  return item.live() && !item.hiddenAt;
}

bool in_favourites(const records::Item& item) {
  return item.live() && item.favourite;
}

// The widening goes one way: a File route lists Text and File items, while a Text route lists Text
// alone.
bool kind_lists(records::ItemKind route, records::ItemKind kind) {
  if (route == records::ItemKind::File) {
    return kind == records::ItemKind::Text || kind == records::ItemKind::File;
  }
  return kind == route;
}

// The caller passes the inbox id, so one lookup can serve a whole list of items; with nullopt the
// Inbox route matches nothing.
bool Route::matches(const records::Item& item, const records::Library& library,
                    std::optional<std::string_view> inbox) const {
  const bool live = item.live();
  return std::visit(
      Overloaded{
          [&](const All&) { return in_all(item); },
          [&](const Inbox&) { return inbox && live && is_home(library, item, *inbox); },
          [&](const Favourites&) { return in_favourites(item); },
          [&](const Trash&) { return in_trash(item); },
          [&](const Hidden&) { return live && item.hiddenAt.has_value(); },
          [&](const Links&) { return live && kind_lists(records::ItemKind::Link, item.kind); },
          [&](const Kind& k) { return live && kind_lists(k.kind, item.kind); },
          [&](const Collection& c) { return live && is_home(library, item, c.id); },
          [&](const Similar& s) {
            // No likeness is measured here: each live item with an embedding passes, except the
            // seed itself.
            return live && item.id != s.id && library.embedding(item.id) != nullptr;
          },
      },
      value);
}

std::string Route::board_key(const records::Library& library) const {
  return std::visit(Overloaded{
                        [](const All&) -> std::string { return "all"; },
                        [&](const Inbox&) -> std::string {
                          // With an inbox present the key is its bare id, the same key a
                          // Collection route to that id gives; "inbox" stands in when there is
                          // none.
                          const std::optional<std::string_view> inbox = inbox_id(library);
                          return inbox ? std::string(*inbox) : "inbox";
                        },
                        [](const Favourites&) -> std::string { return "favourites"; },
                        [](const Trash&) -> std::string { return "trash"; },
                        [](const Hidden&) -> std::string { return "hidden"; },
                        [](const Links&) -> std::string { return "links"; },
                        [](const Kind& k) { return "kind:" + std::string(board_word(k.kind)); },
                        [](const Collection& c) { return c.id; },
                        [](const Similar& s) { return "similar:" + s.id; },
                    },
                    value);
}

// Ids are quoted and escaped, so a quote inside one cannot end it early: the id a"b gives
// Collection("a\"b"). A File kind gives Kind(Document).
std::string Route::debug_text() const {
  return std::visit(
      Overloaded{
          [](const All&) -> std::string { return "All"; },
          [](const Inbox&) -> std::string { return "Inbox"; },
          [](const Favourites&) -> std::string { return "Favourites"; },
          [](const Trash&) -> std::string { return "Trash"; },
          [](const Hidden&) -> std::string { return "Hidden"; },
          [](const Links&) -> std::string { return "Links"; },
          [](const Kind& k) { return "Kind(" + std::string(kind_name(k.kind)) + ")"; },
          [](const Collection& c) { return "Collection(" + debug_quoted(c.id) + ")"; },
          [](const Similar& s) { return "Similar(" + debug_quoted(s.id) + ")"; },
      },
      value);
}

}  // namespace views
