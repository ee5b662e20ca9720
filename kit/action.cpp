/*
 * Keeps two maps in step, name to type and builder, and type back to name, so an action can be
 * built from its name or its name found from its type.
 */
#include "kit/action.h"

namespace kit {

ActionRegistry& ActionRegistry::global() {
  static ActionRegistry registry;
  return registry;
}

bool ActionRegistry::add(std::string name, ActionTypeId type,
                         std::function<std::unique_ptr<Action>()> build) {
  // Refuses a type that is already registered as well, even under a new name, so both maps stay
  // one to one.
  if (by_name_.count(name) || by_type_.count(type)) return false;
  // Copied here because the next line moves the name away.
  by_type_[type] = name;
  by_name_.emplace(std::move(name), Entry{type, std::move(build)});
  return true;
}

std::unique_ptr<Action> ActionRegistry::build(std::string_view name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return nullptr;
  return it->second.build();
}

std::optional<std::string> ActionRegistry::name_of(ActionTypeId type) const {
  auto it = by_type_.find(type);
  if (it == by_type_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ActionRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [name, e] : by_name_) out.push_back(name);
  return out;
}

}  // namespace kit
