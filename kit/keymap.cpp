/*
 * Compiles context predicates into expression trees and ranks key bindings by where those
 * predicates hold on the focus path. KeyBinding::make joins a parsed keystroke, an action and an
 * optional predicate; Keymap keeps the bindings in the order they were added, which later decides
 * ties. A lookup returns pointers into that vector, so they must not be used after a further add
 * or a clear.
 */
#include "kit/keymap.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace kit {

// `name` is set for Name only; Not uses `a` alone, And and Or use both children. Nodes are
// immutable once built, so copies of a predicate can share one tree.
struct ContextPredicate::Expr {
  enum class Kind { Name, Not, And, Or } kind;
  std::string name;
  std::shared_ptr<const Expr> a, b;
};

namespace {

using Expr = ContextPredicate::Expr;
using ExprPtr = std::shared_ptr<const Expr>;

// Recursive descent with one method per precedence level, loosest first: "A || B && C" becomes
// Or(A, And(B, C)). A null result means a syntax error and is passed up unchanged. Names are
// copied into the tree, which may therefore outlive the text.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  ExprPtr parse() {
    auto e = parse_or();
    skip();
    // Leftover text is an error, so "A B" is refused instead of being read as "A".
    if (!e || pos_ != s_.size()) return nullptr;
    return e;
  }

 private:
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(std::string_view tok) {
    skip();
    if (s_.substr(pos_, tok.size()) == tok) {
      pos_ += tok.size();
      return true;
    }
    return false;
  }
  ExprPtr parse_or() {
    auto left = parse_and();
    while (left && eat("||")) {
      auto right = parse_and();
      if (!right) return nullptr;
      left = std::make_shared<Expr>(Expr{Expr::Kind::Or, {}, left, right});
    }
    return left;
  }
  ExprPtr parse_and() {
    auto left = parse_unary();
    while (left && eat("&&")) {
      auto right = parse_unary();
      if (!right) return nullptr;
      left = std::make_shared<Expr>(Expr{Expr::Kind::And, {}, left, right});
    }
    return left;
  }
  // "!" takes just the next unary term: "!A && B" is And(Not(A), B). A missing operand, as in "A
  // &&", ends at the empty name below and fails.
  ExprPtr parse_unary() {
    if (eat("!")) {
      auto inner = parse_unary();
      if (!inner) return nullptr;
      return std::make_shared<Expr>(Expr{Expr::Kind::Not, {}, inner, nullptr});
    }
    if (eat("(")) {
      auto inner = parse_or();
      if (!inner || !eat(")")) return nullptr;
      return inner;
    }
    skip();
    size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                s_[pos_] == '_' || s_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == start) return nullptr;
    return std::make_shared<Expr>(
        Expr{Expr::Kind::Name, std::string(s_.substr(start, pos_ - start)), nullptr, nullptr});
  }

  std::string_view s_;
  size_t pos_ = 0;
};

bool declares(const KeyContext& ctx, const std::string& name) {
  return std::find(ctx.begin(), ctx.end(), name) != ctx.end();
}

// And wants both sides at the same level: with "A" declared at level 0 and "B" at level 1, "A &&
// B" holds nowhere. Not ignores `level` and scans the whole path, so its answer is the same at
// each level.
bool eval(const Expr& e, const std::vector<KeyContext>& path, size_t level) {
  switch (e.kind) {
    case Expr::Kind::Name:
      return level < path.size() && declares(path[level], e.name);
    case Expr::Kind::Not:
      for (size_t l = 0; l < path.size(); ++l)
        if (eval(*e.a, path, l)) return false;
      return true;
    case Expr::Kind::And:
      return eval(*e.a, path, level) && eval(*e.b, path, level);
    case Expr::Kind::Or:
      return eval(*e.a, path, level) || eval(*e.b, path, level);
  }
  return false;
}

void show(const Expr& e, std::string& out) {
  switch (e.kind) {
    case Expr::Kind::Name:
      out.append(e.name);
      return;
    case Expr::Kind::Not:
      out.push_back('!');
      show(*e.a, out);
      return;
    case Expr::Kind::And:
      show(*e.a, out);
      out.append(" && ");
      show(*e.b, out);
      return;
    case Expr::Kind::Or:
      // Without the parentheses "(A || B) && C" would read back as A || (B && C).
      out.push_back('(');
      show(*e.a, out);
      out.append(" || ");
      show(*e.b, out);
      out.push_back(')');
      return;
  }
}

}  // namespace

std::optional<ContextPredicate> ContextPredicate::parse(std::string_view text) {
  auto e = Parser(text).parse();
  if (!e) return std::nullopt;
  ContextPredicate p;
  p.expr_ = std::move(e);
  return p;
}

bool ContextPredicate::holds_at(const std::vector<KeyContext>& path, size_t level) const {
  return eval(*expr_, path, level);
}

// Walks from the innermost level outwards. An empty path has no level to return, so even "!A"
// gives nothing there.
std::optional<size_t> ContextPredicate::depth_of(const std::vector<KeyContext>& path) const {
  for (size_t l = path.size(); l-- > 0;)
    if (eval(*expr_, path, l)) return l;
  return std::nullopt;
}

std::string ContextPredicate::to_string() const {
  std::string out;
  show(*expr_, out);
  return out;
}

std::optional<KeyBinding> KeyBinding::make(std::string_view keystroke, const Action& action,
                                           std::string_view context) {
  auto ks = Keystroke::parse(keystroke);
  if (!ks) return std::nullopt;
  KeyBinding b;
  b.keystroke = std::move(*ks);
  b.action = std::shared_ptr<const Action>(action.boxed_clone());
  if (!context.empty()) {
    b.predicate = ContextPredicate::parse(context);
    // A context of blanks alone is not empty and does not parse, so it fails here too.
    if (!b.predicate) return std::nullopt;
  }
  return b;
}

KeyBinding KeyBinding::must(std::string_view keystroke, const Action& action,
                            std::string_view context) {
  auto b = make(keystroke, action, context);
  if (!b) {
    std::fprintf(stderr, "kit: malformed key binding \"%.*s\" [%.*s]\n",
                 static_cast<int>(keystroke.size()), keystroke.data(),
                 static_cast<int>(context.size()), context.data());
    std::abort();
  }
  return std::move(*b);
}

// Appends without replacing: an earlier binding of the same keystroke stays and is merely ranked
// lower at equal depth.
void Keymap::add(std::vector<KeyBinding> bindings) {
  for (auto& b : bindings) bindings_.push_back(std::move(b));
}

std::vector<const KeyBinding*> Keymap::bindings_for(const Keystroke& typed,
                                                    const std::vector<KeyContext>& path) const {
  struct Match {
    size_t depth;
    size_t index;
    const KeyBinding* binding;
  };
  std::vector<Match> matches;
  auto candidates = typed.match_candidates();
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const auto& b = bindings_[i];
    if (std::find(candidates.begin(), candidates.end(), b.keystroke) == candidates.end()) continue;
    // One more than the last index, so a binding without a context sorts first. On a path of two
    // levels it gets 2, while a predicate can reach 1 at most.
    size_t depth = path.size();
    if (b.predicate) {
      auto d = b.predicate->depth_of(path);
      if (!d) continue;
      depth = *d;
    }
    matches.push_back({depth, i, &b});
  }
  // Indices are distinct, so the order is total and the unstable sort cannot shuffle ties. Which
  // candidate spelling matched plays no part.
  std::sort(matches.begin(), matches.end(), [](const Match& x, const Match& y) {
    return x.depth != y.depth ? x.depth > y.depth : x.index > y.index;
  });
  std::vector<const KeyBinding*> out;
  for (auto& m : matches) out.push_back(m.binding);
  return out;
}

std::vector<const KeyBinding*> Keymap::bindings_for_action(ActionTypeId type) const {
  std::vector<const KeyBinding*> out;
  for (const auto& b : bindings_)
    if (b.action->type_id() == type) out.push_back(&b);
  return out;
}

const KeyBinding* Keymap::menu_binding_for(ActionTypeId type) const {
  auto all = bindings_for_action(type);
  // The earliest added binding is taken here, whereas bindings_for prefers the latest.
  for (auto* b : all)
    if (!b->predicate) return b;
  return all.empty() ? nullptr : all.front();
}

}  // namespace kit
