#include "ui/shell/shell_demo.h"

#include <algorithm>
#include <array>

namespace shell {

namespace {

constexpr std::array<std::string_view, 30> kStateWords{
    "selected",  "multi",      "preview",   "preview-info", "info",     "edit-note",
    "tags",      "list",       "timeline",  "canvas",       "launcher", "settings",
    "shortcuts", "nosidebar",  "more-menu", "plus-menu",    "picker",   "context",
    "ocr",       "ocr-full",   "scrolled",  "video",        "links",    "similar",
    "trash",     "collection", "light",     "ring",         "shelf",    "panel"};

// Whether the text right after a "+" at `plus` starts with a known word.
bool known_word_after(std::string_view value, size_t plus) {
  std::string_view rest = value.substr(plus + 1);
  std::string_view word = rest.substr(0, rest.find_first_of(":+"));
  return std::find(kStateWords.begin(), kStateWords.end(), word) != kStateWords.end();
}

}  // namespace

std::vector<std::string> demo_states(std::string_view value) {
  std::vector<std::string> states;
  if (value.empty()) return states;
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+' && known_word_after(value, i)) {
      states.emplace_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  states.emplace_back(value.substr(start));
  return states;
}

}  // namespace shell
