// The editing buffer of a text input: its text, a selection, character, word and line boundaries,
// and an undo history that groups runs of typing and of deleting.
#pragma once

#include <utility>
#include <vector>

#include <QString>

namespace kit {

// A selection in UTF-16 offsets: the anchor stays, the head moves (the head is the cursor).
struct TextSelection {
  int anchor = 0;
  int head = 0;

  int start() const { return anchor < head ? anchor : head; }
  int end() const { return anchor < head ? head : anchor; }
  bool empty() const { return anchor == head; }
  bool operator==(const TextSelection&) const = default;
};

// Runs of typing and of deleting next to one another become one undo step.
enum class EditKind : unsigned char { Typing, Deleting, Other };

class TextEdit {
 public:
  const QString& text() const { return text_; }
  const TextSelection& selection() const { return selection_; }
  int cursor() const { return selection_.head; }
  int size() const { return static_cast<int>(text_.size()); }
  QString selected_text() const;

  // Replaces the whole text, puts the cursor at its end and forgets the undo history.
  void reset(const QString& text);
  // Replaces the whole text with another version of it, keeping the cursor and the selection
  // beside the characters they stood by: the changed stretch is what lies between the longest
  // common start and end of the two texts; a position before it (or at its start) stays, one
  // after it moves with the text after it, one inside it goes to its end. Text only put in at
  // the cursor comes before it, and text put in at the selection's start or end stays out of
  // it. Forgets the undo history, whose steps were made on the text before.
  void rewrite(const QString& text);

  // Replaces the text from `from` to `to` (in any order) and puts the cursor after the new text.
  // Recorded for undo; false when nothing changed.
  bool replace(int from, int to, const QString& with, EditKind kind);
  bool replace_selection(const QString& with, EditKind kind) {
    return replace(selection_.start(), selection_.end(), with, kind);
  }
  // Deletes the selection, or when it is empty the text between the cursor and `to`.
  bool delete_towards(int to);

  // Moves the cursor, dropping the selection; or moves only the head, keeping the anchor.
  void move_to(int pos);
  void select_to(int pos);
  void select(int anchor, int head);
  void select_all() { select(0, size()); }

  bool undo();
  bool redo();

  // Boundaries. Positions are clamped to the text.
  int previous_grapheme(int pos) const;
  int next_grapheme(int pos) const;
  // The start of the word before pos and the end of the word after pos (spaces and punctuation
  // in between are skipped).
  int previous_word_start(int pos) const;
  int next_word_end(int pos) const;
  // The word (or run of spaces or punctuation) that holds the character at pos.
  std::pair<int, int> word_at(int pos) const;
  // The line between hard line breaks that holds pos, without its line break.
  std::pair<int, int> paragraph_at(int pos) const;

 private:
  struct Step {
    int at = 0;
    QString removed;
    QString inserted;
    TextSelection before, after;
    EditKind kind = EditKind::Other;
  };

  int clamp(int pos) const;
  bool merge_into_last(const Step& step);

  static constexpr size_t kHistoryLimit = 500;

  QString text_;
  TextSelection selection_;
  std::vector<Step> undo_;
  std::vector<Step> redo_;
  bool merge_open_ = false;
};

}  // namespace kit
