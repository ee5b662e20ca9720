// The application's own icon, drawn from the picture compiled into the program.
#pragma once

#include <QIcon>

namespace app_icon {

// The icon at the usual sizes; a null icon when the picture cannot be drawn.
QIcon icon();

// Makes it the icon of every window; when the picture cannot be drawn the icon stays as it was.
void install();

}  // namespace app_icon
