// An empty canvas board, standing in for the board until it lands: it records no tiles.
#include "kit/app.h"
#include "kit/window.h"
#include "ui/shell/shell.h"

namespace shell {

kit::Element Shell::render_canvas(float, float, kit::Window&, Cx&) {
  spots.clear();
  spots_on_board = true;
  return kit::div().id("canvas").size_full();
}

}  // namespace shell
