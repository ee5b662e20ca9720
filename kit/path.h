// A filled outline in logical px built from moves, lines and cubic curves, and its filling. A
// path is built once and kept: copies share the one outline (so a view may keep its shapes
// between frames); building goes on the shared outline.
#pragma once

#include <memory>

#include "kit/color.h"
#include "kit/geometry.h"

class QPainterPath;

namespace kit {

class Painter;

class Path {
 public:
  Path();

  void move_to(Point p);
  void line_to(Point p);
  void cubic_to(Point c1, Point c2, Point end);
  void close();

  bool empty() const;
  Bounds bounds() const;
  const QPainterPath& qt() const { return *path_; }

 private:
  std::shared_ptr<QPainterPath> path_;
};

// Fills the path (non-zero winding) with a colour or a gradient laid over its bounds.
void fill_path(Painter& painter, const Path& path, const Fill& fill);

}  // namespace kit
