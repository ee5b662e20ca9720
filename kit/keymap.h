// Key bindings: "keystroke → action [context predicate]", and the rule that picks the binding
// for a typed key from the key contexts along the focus path.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/action.h"
#include "kit/input.h"

namespace kit {

// The context names one element declares ("Shell").
using KeyContext = std::vector<std::string>;

// A predicate over the key contexts of the focus path: names, "!", "&&", "||" and parentheses.
// A name holds at a level whose element declares it; "!P" holds only when P holds at no level of
// the whole path ("!Input" is false while any element on the path declares "Input").
class ContextPredicate {
 public:
  static std::optional<ContextPredicate> parse(std::string_view text);

  // The deepest level (index into path) at which the predicate holds, or nothing.
  std::optional<size_t> depth_of(const std::vector<KeyContext>& path) const;
  bool holds_at(const std::vector<KeyContext>& path, size_t level) const;
  std::string to_string() const;

  struct Expr;

 private:
  std::shared_ptr<const Expr> expr_;
};

struct KeyBinding {
  Keystroke keystroke;
  std::shared_ptr<const Action> action;
  std::optional<ContextPredicate> predicate;

  // Parses the keystroke and the context (empty: none); nothing when either text is malformed.
  static std::optional<KeyBinding> make(std::string_view keystroke, const Action& action,
                                        std::string_view context = {});
  // As make, but a malformed text is a defect of the program and stops it.
  static KeyBinding must(std::string_view keystroke, const Action& action,
                         std::string_view context = {});
};

class Keymap {
 public:
  void add(std::vector<KeyBinding> bindings);
  void clear() { bindings_.clear(); }
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

  // The bindings that match a typed keystroke with the given context path, best first: the
  // deepest level wins, and among one level the later binding. A binding without a context
  // applies everywhere and counts as deeper than every level.
  std::vector<const KeyBinding*> bindings_for(const Keystroke& typed,
                                              const std::vector<KeyContext>& path) const;
  // Every binding of an action, in key-map order.
  std::vector<const KeyBinding*> bindings_for_action(ActionTypeId type) const;
  // The binding shown beside an action in a menu: the first without a context, else the first.
  const KeyBinding* menu_binding_for(ActionTypeId type) const;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace kit
