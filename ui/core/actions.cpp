/*
 * Walks the compile-time action list to register each type, find an action's facts and label its
 * menu item, and builds actions by name from kit's global registry. build_action() finds only
 * names registered before it is called.
 */
#include "ui/core/actions.h"

#include <string>

#include <nlohmann/json.hpp>

#include "ui/core/log_target.h"

namespace core {
namespace {

util::Status register_all() {
  util::Status first_failure;
  for_each_action([&]<class A>() {
    // Registration stands first in the condition, so the remaining actions are still registered
    // after a failure; only the first failure is kept.
    if (kit::register_action<A>() || !first_failure.ok()) return;
    first_failure = util::Error("register action " + std::string(A::kName) +
                                ": another action already has this name");
  });
  return first_failure;
}

}  // namespace

const ActionFacts& action_facts(const kit::Action& action) {
  // Static, so the reference returned for an unlisted action stays valid.
  static const ActionFacts kNone;
  const ActionFacts* found = &kNone;
  for_each_action([&]<class A>() {
    if (action.type_id() == A::id()) found = &kActionFacts<A>;
  });
  return *found;
}

std::string menu_label(const ActionFacts& facts) {
  constexpr std::string_view kAsksMark = "\u2026";
  std::string label(facts.title);
  if (facts.asks == ActionAsks::Asks) label += kAsksMark;
  return label;
}

util::Status register_actions() {
  // A function-local static runs its initialiser once, even with concurrent first calls.
  static const util::Status status = [] {
    util::Status st = register_all();
    if (!st.ok())
      log_target("velloran::lib")->error("could not register the actions: {}", st.error().full());
    return st;
  }();
  return status;
}

util::Result<std::unique_ptr<kit::Action>> build_action(std::string_view name,
                                                        const nlohmann::json& /*value*/) {
  std::unique_ptr<kit::Action> action = kit::ActionRegistry::global().build(name);
  if (!action)
    return util::Error("build action " + std::string(name) + ": no action has this name");
  return action;
}

}  // namespace core
