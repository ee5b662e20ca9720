// Demo windows whose preview opening transition is held still at a chosen progress, so that a
// picture of a mid-flight frame can be taken (VELLORAN_DEMO "preview-morph"). Main thread only;
// progress runs from 0 (the start) to 1 (the end). A hold ends with its window's Shell.
#pragma once

#include <optional>

#include "kit/entity.h"

namespace shell {
class Shell;
}

namespace preview_demo {

// Holds the opening transition of `shell`'s window at `progress` (clamped to 0..1) from now on.
void hold(const kit::WeakEntity<shell::Shell>& shell, float progress);
// The progress the opening transition of `shell`'s window is held at, if it is held.
std::optional<float> held(const kit::Entity<shell::Shell>& shell);

}  // namespace preview_demo
