/*
 * Keeps a text and one selection, and changes them so that an edit can be taken back. An edit goes
 * through replace, which notes what was taken out, what was put in and the selection on both sides
 * as a Step; undo and redo move that step between two stacks and apply it backwards or again.
 * merge_open_ says whether the next edit may still join the last step. Loading a whole text drops
 * both stacks, since their offsets fit only the text they were made on.
 */
#include "kit/text_edit.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace kit {

QString TextEdit::selected_text() const {
  return text_.mid(selection_.start(), selection_.end() - selection_.start());
}

int TextEdit::clamp(int pos) const {
  return std::clamp(pos, 0, size());
}

void TextEdit::reset(const QString& text) {
  text_ = text;
  selection_ = {size(), size()};
  undo_.clear();
  redo_.clear();
  merge_open_ = false;
}

void TextEdit::rewrite(const QString& text) {
  const int old_size = size();
  const int new_size = static_cast<int>(text.size());
  const int shorter = std::min(old_size, new_size);
  int start = 0;
  while (start < shorter && text_[start] == text[start]) ++start;
  // A stretch starts and ends between characters, never inside a surrogate pair.
  if (start > 0 && text_[start - 1].isHighSurrogate()) --start;
  // Bounded by what the common start left over, so the two never overlap: from "aa" to "aaa" the
  // start is 2 and the end 0.
  int end = 0;  // the common end's length
  while (end < shorter - start && text_[old_size - 1 - end] == text[new_size - 1 - end]) ++end;
  if (end > 0 && text_[old_size - end].isLowSurrogate()) --end;
  // Text only put in, at `start`: the cursor there, or the start of the selection, goes after
  // it, as if it had been typed before the cursor's next key; the selection's end stays before.
  const bool only_put_in = start == old_size - end;
  // From "abcd" to "abXcd" start and end are both 2, so a cursor at 2 goes to 2 + 5 - 4 = 3, after
  // the X.
  auto map = [&](int pos) {
    const bool goes_after = only_put_in && pos == selection_.start();
    if (pos < start || (pos == start && !goes_after)) return pos;
    if (pos >= old_size - end) return pos + new_size - old_size;
    return new_size - end;
  };
  // Mapped before reset, which overwrites the selection that map reads.
  const TextSelection kept{map(selection_.anchor), map(selection_.head)};
  reset(text);
  selection_ = kept;
}

bool TextEdit::replace(int from, int to, const QString& with, EditKind kind) {
  from = clamp(from);
  to = clamp(to);
  if (from > to) std::swap(from, to);
  if (from == to && with.isEmpty()) return false;
  Step step;
  step.at = from;
  step.removed = text_.mid(from, to - from);
  step.inserted = with;
  step.before = selection_;
  step.kind = kind;
  text_.replace(from, to - from, with);
  int caret = from + static_cast<int>(with.size());
  selection_ = {caret, caret};
  step.after = selection_;
  // Undone steps hold offsets into a text that this edit has just changed.
  redo_.clear();
  if (!merge_into_last(step)) {
    undo_.push_back(std::move(step));
    if (undo_.size() > kHistoryLimit) undo_.erase(undo_.begin());
  }
  merge_open_ = kind != EditKind::Other;
  return true;
}

// Typing extends the last typing step when it continues where that one ended, until a space
// follows a word; deleting extends the last deleting step on either side.
bool TextEdit::merge_into_last(const Step& step) {
  if (!merge_open_ || undo_.empty() || step.kind == EditKind::Other) return false;
  Step& last = undo_.back();
  if (last.kind != step.kind) return false;
  if (step.kind == EditKind::Typing) {
    // Text that replaced a selection starts its own step. "ab" put in at 3 ends at 5, so only text
    // typed at 5 joins it.
    if (!step.removed.isEmpty() || step.at != last.at + last.inserted.size()) return false;
    // After "one", a space opens a new step and "two" then joins that space, so undo takes " two"
    // first and "one" next.
    bool word_ends = !last.inserted.isEmpty() && !last.inserted.back().isSpace() &&
                     !step.inserted.isEmpty() && step.inserted.front().isSpace();
    if (word_ends) return false;
    last.inserted += step.inserted;
    last.after = step.after;
    return true;
  }
  if (!step.inserted.isEmpty() || !last.inserted.isEmpty()) return false;
  // Backspace at 5 removes the character at 4; the next one removes the character at 3, and 3 + 1
  // == 4 puts it in front.
  if (step.at + step.removed.size() == last.at) {  // backwards
    last.removed.prepend(step.removed);
    last.at = step.at;
  } else if (step.at == last.at) {  // forwards
    last.removed += step.removed;
  } else {
    return false;
  }
  // The step's own `before` stays, so undoing the run restores the selection it began with.
  last.after = step.after;
  return true;
}

bool TextEdit::delete_towards(int to) {
  if (!selection_.empty()) return replace_selection({}, EditKind::Deleting);
  return replace(selection_.head, to, {}, EditKind::Deleting);
}

void TextEdit::move_to(int pos) {
  select(pos, pos);
}

void TextEdit::select_to(int pos) {
  select(selection_.anchor, pos);
}

void TextEdit::select(int anchor, int head) {
  TextSelection next{clamp(anchor), clamp(head)};
  // Moving away ends the run of typing or deleting; selecting what is already selected does not.
  if (next != selection_) merge_open_ = false;
  selection_ = next;
}

bool TextEdit::undo() {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  text_.replace(step.at, step.inserted.size(), step.removed);
  selection_ = step.before;
  redo_.push_back(std::move(step));
  merge_open_ = false;
  return true;
}

bool TextEdit::redo() {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  text_.replace(step.at, step.removed.size(), step.inserted);
  selection_ = step.after;
  undo_.push_back(std::move(step));
  merge_open_ = false;
  return true;
}

int TextEdit::previous_grapheme(int pos) const {
  pos = clamp(pos);
  if (pos == 0) return 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
  finder.setPosition(pos);
  int p = static_cast<int>(finder.toPreviousBoundary());
  return p < 0 ? 0 : p;
}

int TextEdit::next_grapheme(int pos) const {
  pos = clamp(pos);
  if (pos == size()) return pos;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
  finder.setPosition(pos);
  int p = static_cast<int>(finder.toNextBoundary());
  return p < 0 ? size() : p;
}

int TextEdit::previous_word_start(int pos) const {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
  finder.setPosition(clamp(pos));
  while (true) {
    int p = static_cast<int>(finder.toPreviousBoundary());
    if (p <= 0) return 0;
    if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return p;
  }
}

int TextEdit::next_word_end(int pos) const {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
  finder.setPosition(clamp(pos));
  while (true) {
    int p = static_cast<int>(finder.toNextBoundary());
    if (p < 0 || p >= size()) return size();
    if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) return p;
  }
}

std::pair<int, int> TextEdit::word_at(int pos) const {
  if (text_.isEmpty()) return {0, 0};
  // A position at the end of the text counts as its last character.
  int c = std::clamp(pos, 0, size() - 1);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
  finder.setPosition(c);
  int start = finder.isAtBoundary() ? c : static_cast<int>(finder.toPreviousBoundary());
  finder.setPosition(c);
  int end = static_cast<int>(finder.toNextBoundary());
  return {std::max(0, start), end < 0 ? size() : end};
}

std::pair<int, int> TextEdit::paragraph_at(int pos) const {
  pos = clamp(pos);
  // Position 0 is handled apart because lastIndexOf takes -1 as the last character. In "ab\ncd",
  // position 4 finds the break at 2 and gives 3 to 5.
  int start = pos == 0 ? 0 : static_cast<int>(text_.lastIndexOf(QLatin1Char('\n'), pos - 1)) + 1;
  int end = static_cast<int>(text_.indexOf(QLatin1Char('\n'), pos));
  return {start, end < 0 ? size() : end};
}

}  // namespace kit
