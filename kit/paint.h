// Painting with QPainter: filled and gradient boxes with per-corner radii, borders per side,
// blurred box shadows (cached masks), paths, pictures, icons, text, clips and opacity.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QPainterPath>

#include "kit/color.h"
#include "kit/element.h"
#include "kit/geometry.h"

class QPainter;

namespace kit {

class TextSystem;
class ImageCache;
class IconCache;
struct ShapedText;

// A path around a rectangle with its corners rounded; radii are limited to half the shorter
// side (9999 makes a pill or a circle).
QPainterPath rounded_rect_path(const Bounds& b, const Corners<float>& radii);
Corners<float> clamp_radii(const Corners<float>& radii, const Size& size);

// Blurred shapes of box shadows, kept as nine-slice templates per radius, blur and colour.
class ShadowCache {
 public:
  // Draws the blurred shadow of a rounded rectangle (already moved and spread).
  void draw(QPainter& painter, const Bounds& shape, const Corners<float>& radii, float blur,
            const Hsla& color, float scale_factor);

 private:
  const QImage& shadow_image(int width, int height, const Corners<float>& radii, float sigma,
                             uint32_t argb, const std::string& key);
  // The pictures drawn since the generation last turned, and those of the generation before:
  // a picture in use is carried into each new generation, one not drawn for a whole generation
  // goes.
  std::unordered_map<std::string, QImage> cache_, previous_;
  int64_t cache_bytes_ = 0;
};

class Painter {
 public:
  // Paints into a viewport of logical pixels at a scale factor (device pixels per pixel).
  Painter(QPainter& painter, Size viewport, float scale_factor, TextSystem& text,
          ImageCache& images, IconCache& icons, ShadowCache& shadows);

  QPainter& qt() { return painter_; }
  float scale_factor() const { return scale_factor_; }
  TextSystem& text_system() { return text_; }

  void fill(const Bounds& b, const Fill& fill, const Corners<float>& radii = {});
  void fill_path(const QPainterPath& path, const Fill& fill);
  void stroke_path(const QPainterPath& path, float width, const Hsla& color);
  // Borders inside the box, each side its own width, in one colour.
  void borders(const Bounds& b, const Edges<float>& widths, const Hsla& color,
               const Corners<float>& radii);
  void shadows(const Bounds& b, const Corners<float>& radii, const std::vector<BoxShadow>& list);
  bool picture(const std::string& path, const Bounds& b, ObjectFit fit,
               const Corners<float>& radii);
  void icon(const std::string& asset_path, const Bounds& b, const Hsla& color);
  void text(const ShapedText& shaped, Point origin, const Hsla& color);

  // Clips what follows to a rectangle, rounded when radii are given, until pop_clip.
  void push_clip(const Bounds& b, const Corners<float>& radii = {});
  void pop_clip();
  Bounds clip_bounds() const { return clips_.back(); }
  // Multiplies the opacity of what follows until pop_opacity.
  void push_opacity(float factor);
  void pop_opacity();

 private:
  QPainter& painter_;
  float scale_factor_;
  TextSystem& text_;
  ImageCache& images_;
  IconCache& icons_;
  ShadowCache& shadows_;
  std::vector<Bounds> clips_;
  std::vector<double> opacities_;
};

// Blurs an 8-bit mask (Alpha8 or Grayscale8) in place, close to a Gaussian of deviation sigma
// in pixels of the mask.
void blur_alpha(QImage& mask, float sigma);

}  // namespace kit
