// Actions: data-less commands identified by their type, with a process-wide registry of names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// A process-wide identity of an action type.
using ActionTypeId = const void*;

template <class T>
ActionTypeId action_type_id() {
  static const char tag = 0;
  return &tag;
}

class Action {
 public:
  virtual ~Action() = default;
  virtual ActionTypeId type_id() const = 0;
  virtual std::string_view name() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  // Actions carry no data: two are equal exactly when they are of one type.
  bool partial_eq(const Action& other) const { return type_id() == other.type_id(); }
};

// Base of a data-less action type T with `static constexpr std::string_view kName`.
template <class T>
class ActionOf : public Action {
 public:
  static ActionTypeId id() { return action_type_id<T>(); }
  ActionTypeId type_id() const override { return id(); }
  std::string_view name() const override { return T::kName; }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<T>(); }
};

// The names of every action type of the process.
class ActionRegistry {
 public:
  static ActionRegistry& global();

  // Adds an action type; false when its name is already taken.
  bool add(std::string name, ActionTypeId type, std::function<std::unique_ptr<Action>()> build);
  // A new action of the named type, or null for an unknown name.
  std::unique_ptr<Action> build(std::string_view name) const;
  std::optional<std::string> name_of(ActionTypeId type) const;
  std::vector<std::string> names() const;

 private:
  struct Entry {
    ActionTypeId type;
    std::function<std::unique_ptr<Action>()> build;
  };
  std::map<std::string, Entry, std::less<>> by_name_;
  std::map<ActionTypeId, std::string> by_type_;
};

template <class T>
bool register_action() {
  return ActionRegistry::global().add(std::string(T::kName), action_type_id<T>(),
                                      [] { return std::make_unique<T>(); });
}

}  // namespace kit

// Declares a data-less action type: KIT_ACTION(Quit, "velloran::Quit");
#define KIT_ACTION(Type, Name)                        \
  struct Type : ::kit::ActionOf<Type> {               \
    static constexpr std::string_view kName = (Name); \
  }

// Registers an action type with the registry during static initialisation.
#define KIT_REGISTER_ACTION(Type) \
  [[maybe_unused]] static const bool kit_action_registered_##Type = ::kit::register_action<Type>()
