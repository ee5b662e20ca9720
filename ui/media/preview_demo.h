// Demo windows whose preview opening transition is held still at a chosen progress, so that a
// picture of a mid-flight frame can be taken (VELLORAN_DEMO "preview-morph"). Main thread only;
// progress runs from 0 (the start) to 1 (the end). A window is known by its root entity (its
// Shell), and a hold ends with that entity.
#pragma once

#include <functional>
#include <optional>

#include "kit/entity.h"

namespace preview_demo {

// Holds the opening transition of the window whose root entity is `window` at `progress`
// (clamped to 0..1) from now on, while `alive` says the entity still exists.
void hold(kit::EntityId window, std::function<bool()> alive, float progress);
// The progress the opening transition of the window whose root entity is `window` is held at,
// if it is held.
std::optional<float> held(kit::EntityId window);

// The same for a window's root entity itself.
template <class Root>
void hold(const kit::WeakEntity<Root>& root, float progress) {
  hold(root.entity_id(), [root] { return static_cast<bool>(root.upgrade()); }, progress);
}
template <class Root>
std::optional<float> held(const kit::Entity<Root>& root) {
  return held(root.entity_id());
}

}  // namespace preview_demo
