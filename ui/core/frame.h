// What the areas of a library window read of it in one frame, and change nothing of: the
// library snapshot, the theme and whether animations run. The window's Shell makes it (for a
// frame's drawing, or when it carries out a command) and hands it to each area's drawing with
// the area's own state; a plain value that shares the snapshot.
#pragma once

#include "library/records.h"
#include "ui/core/theme.h"

namespace core {

struct Frame {
  records::LibraryPtr library;
  theme::Theme theme;
  // Allowed by the window and not stopped application-wide.
  bool animations_on = true;
};

}  // namespace core
