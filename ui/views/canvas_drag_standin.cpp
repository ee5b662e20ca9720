// Moving tiles on the canvas board: a press on a board tile selects it and nothing moves yet.
#include "ui/shell/shell.h"

namespace shell {

void Shell::begin_canvas_drag(const std::string&, float, float, Cx&) {}

}  // namespace shell
