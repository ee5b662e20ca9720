// A kept picture: a drawing painted once into an offscreen raster at the device pixels of the
// painter it is drawn with, then blitted at each paint while that painter's transform (its scale
// factor and where its canvas lies) stays the same. Areas are in the painter's logical px; the
// raster is in device pixels. The owner keeps the picture between frames and records it again
// when what it shows changes; copies share one raster.
#pragma once

#include <functional>
#include <memory>

#include "kit/geometry.h"

namespace kit {

class App;
class Painter;

class Picture {
 public:
  // True when a drawing is held and it was made for this painter's device transform.
  bool fits(Painter& painter) const;
  // Replaces the drawing: `paint` draws into a fresh transparent raster covering `area`, in the
  // same logical coordinates as `painter` (so what it paints lands where it would have on
  // `painter`), at its scale factor, with the app's text, picture, icon and shadow caches.
  // Nothing is kept outside `area`.
  void record(App& app, Painter& painter, const Bounds& area,
              const std::function<void(Painter&)>& paint);
  // Blits the drawing where it was recorded, at the painter's opacity and within its clip;
  // nothing when empty.
  void draw(Painter& painter) const;

  bool empty() const { return raster_ == nullptr; }
  void clear() { raster_.reset(); }

 private:
  struct Raster;
  std::shared_ptr<const Raster> raster_;
};

}  // namespace kit
