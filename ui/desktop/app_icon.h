// The application's own icon: a 1024 × 1024 RGBA PNG rendered from ui/assets/app-icon.svg at
// build time and compiled into the program, set as the icon of every window at start.
#pragma once

#include <span>

#include <QIcon>

namespace app_icon {

// The PNG's bytes: static data, never freed.
std::span<const unsigned char> png();

// The icon decoded from those bytes; a null icon when they cannot be decoded.
QIcon icon();

// Makes it the icon of every window (main thread, once the application object exists). When the
// picture cannot be decoded the icon stays as it was, silently. Calling it again sets it again.
void install();

}  // namespace app_icon
