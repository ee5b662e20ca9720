// A plain drawing of the picture-text sheet that the overlay slot shows until its own view
// arrives: its box without the finished look. The signatures are
// the ones the overlay slot calls.
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "library/model.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace overlays {

// The picture-text sheet of `sheet.item`; an empty element when the item or its text is gone.
kit::Element picture_text_sheet(shell::Shell& shell, const shell::Overlay::PictureText& sheet,
                                kit::Window& window, shell::Shell::Cx& cx);

}  // namespace overlays
