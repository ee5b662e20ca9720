/*
 * Picks access keys greedily: each label walks its candidate offsets and claims the first letter
 * still free in a set that lasts for one call. The bar's titles and each menu's actions go through
 * separate calls, so letters may repeat between them. Label order decides who wins.
 */
#include "kit/menu.h"

#include <cctype>
#include <set>

namespace kit {
namespace {

// The cast matters: a negative char passed to isalnum is undefined behaviour.
bool is_key_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

char folded(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The offsets of the characters of `label` that may be its access key, best first: the first
// character of each word, then the others.
std::vector<size_t> candidates(const std::string& label) {
  std::vector<size_t> initials, others;
  for (size_t i = 0; i < label.size(); ++i) {
    if (!is_key_character(label[i])) continue;
    // Only a space starts a word, so in "Save-as" the "a" after the hyphen ranks among the others.
    const bool starts_word = i == 0 || label[i - 1] == ' ';
    (starts_word ? initials : others).push_back(i);
  }
  initials.insert(initials.end(), others.begin(), others.end());
  return initials;
}

}  // namespace

std::vector<size_t> access_keys(const std::vector<std::string>& labels) {
  std::vector<size_t> out;
  out.reserve(labels.size());
  std::set<char> taken;
  for (const std::string& label : labels) {
    size_t key = std::string::npos;
    for (size_t at : candidates(label)) {
      // "Save", "Save As", "Select All" give 0, 5, 1: S, then A, then e.
      if (taken.insert(folded(label[at])).second) {
        key = at;
        break;
      }
    }
    out.push_back(key);
  }
  return out;
}

MenuAccessKeys menu_access_keys(const std::vector<Menu>& menus) {
  MenuAccessKeys out;
  std::vector<std::string> titles;
  for (const Menu& menu : menus) {
    titles.push_back(menu.title);
    std::vector<std::string> labels;
    for (const MenuItem& item : menu.items) {
      if (item.kind == MenuItem::Kind::Action) labels.push_back(item.label);
    }
    const std::vector<size_t> keys = access_keys(labels);
    std::vector<size_t> per_item;
    // Advances on actions only, matching the filter above; both tests must stay the same or keys
    // shift to wrong items.
    size_t next = 0;
    for (const MenuItem& item : menu.items) {
      per_item.push_back(item.kind == MenuItem::Kind::Action ? keys[next++] : std::string::npos);
    }
    out.items.push_back(std::move(per_item));
  }
  out.titles = access_keys(titles);
  return out;
}

}  // namespace kit
