// The merge of a note's two versions, from the changed stretch of each.
#include "ui/info/note_merge.h"

#include <algorithm>
#include <cstddef>

namespace info {

namespace {

bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The stretch of `base` that `text` changed, [from, to), and what `text` has in its place.
struct Change {
  size_t from = 0;
  size_t to = 0;
  std::string_view with;
};

Change change_of(std::string_view base, std::string_view text) {
  const size_t shorter = std::min(base.size(), text.size());
  size_t start = 0;
  while (start < shorter && base[start] == text[start]) ++start;
  while (start > 0 && ((start < base.size() && continues_character(base[start])) ||
                       (start < text.size() && continues_character(text[start])))) {
    --start;
  }
  size_t end = 0;  // the common end's length
  while (end < shorter - start && base[base.size() - 1 - end] == text[text.size() - 1 - end]) {
    ++end;
  }
  while (end > 0 && (continues_character(base[base.size() - end]) ||
                     continues_character(text[text.size() - end]))) {
    --end;
  }
  return {start, base.size() - end, text.substr(start, text.size() - end - start)};
}

}  // namespace

std::string merge_note(std::string_view base, std::string_view mine, std::string_view theirs) {
  if (mine == base || mine == theirs) return std::string(theirs);
  if (theirs == base) return std::string(mine);
  const Change a = change_of(base, theirs);
  const Change b = change_of(base, mine);
  std::string merged;
  if (a.to <= b.from || b.to <= a.from) {
    // Apart: each in its place, theirs first when both insert at one place.
    const Change& first = a.to <= b.from ? a : b;
    const Change& second = a.to <= b.from ? b : a;
    merged.append(base.substr(0, first.from)).append(first.with);
    merged.append(base.substr(first.to, second.from - first.to)).append(second.with);
    merged.append(base.substr(second.to));
    return merged;
  }
  // Overlapping: both versions of the stretch they cover together.
  const size_t from = std::min(a.from, b.from);
  const size_t to = std::max(a.to, b.to);
  const size_t after = base.size() - to;
  merged.append(base.substr(0, from));
  merged.append(theirs.substr(from, theirs.size() - after - from));
  merged.append(mine.substr(from, mine.size() - after - from));
  merged.append(base.substr(to));
  return merged;
}

}  // namespace info
