#include "kit/paint.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>

#include "kit/icon.h"
#include "kit/image.h"
#include "kit/text.h"

namespace kit {
namespace {

QBrush brush_for(const Fill& fill, const QRectF& area) {
  if (auto c = std::get_if<Hsla>(&fill.value)) return QBrush(c->to_qcolor());
  const auto& g = std::get<LinearGradient>(fill.value);
  // The gradient line of CSS: through the centre, long enough to reach the far corners.
  double rad = g.angle * M_PI / 180.0;
  double dx = std::sin(rad), dy = -std::cos(rad);
  double len = std::abs(area.width() * dx) + std::abs(area.height() * dy);
  QPointF c = area.center();
  QLinearGradient lg(c - QPointF(dx, dy) * (len / 2), c + QPointF(dx, dy) * (len / 2));
  for (const auto& stop : g.stops) {
    lg.setColorAt(std::clamp(static_cast<double>(stop.position), 0.0, 1.0), stop.color.to_qcolor());
  }
  return QBrush(lg);
}

// Blurs an 8-bit mask in place with three box passes per axis (close to a Gaussian of sigma).
void blur_mask(QImage& mask, float sigma) {
  if (sigma <= 0) return;
  // Box sizes for three passes approximating the Gaussian.
  double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  int wu = wl + 2;
  double m_ideal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4);
  int m = static_cast<int>(std::lround(m_ideal));
  int sizes[3];
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? wl : wu;

  const int w = mask.width(), h = mask.height();
  std::vector<float> a(static_cast<size_t>(w * h)), b(a.size());
  for (int y = 0; y < h; ++y) {
    const uchar* line = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) a[static_cast<size_t>(y * w + x)] = line[x];
  }
  auto pass = [&](std::vector<float>& src, std::vector<float>& dst, int r, bool horizontal) {
    int outer = horizontal ? h : w;
    int inner = horizontal ? w : h;
    float scale = 1.f / static_cast<float>(2 * r + 1);
    for (int o = 0; o < outer; ++o) {
      auto at = [&](int i) -> float& {
        int x = horizontal ? i : o, y = horizontal ? o : i;
        return src[static_cast<size_t>(y * w + x)];
      };
      auto out = [&](int i) -> float& {
        int x = horizontal ? i : o, y = horizontal ? o : i;
        return dst[static_cast<size_t>(y * w + x)];
      };
      float acc = 0;
      for (int i = -r; i <= r; ++i) acc += (i >= 0 && i < inner) ? at(i) : 0.f;
      for (int i = 0; i < inner; ++i) {
        out(i) = acc * scale;
        int add = i + r + 1, sub = i - r;
        acc += (add < inner ? at(add) : 0.f) - (sub >= 0 ? at(sub) : 0.f);
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    int r = (sizes[i] - 1) / 2;
    pass(a, b, r, true);
    pass(b, a, r, false);
  }
  for (int y = 0; y < h; ++y) {
    uchar* line = mask.scanLine(y);
    for (int x = 0; x < w; ++x) {
      line[x] =
          static_cast<uchar>(std::clamp(std::lround(a[static_cast<size_t>(y * w + x)]), 0L, 255L));
    }
  }
}

}  // namespace

Corners<float> clamp_radii(const Corners<float>& r, const Size& size) {
  float cap = std::max(0.f, std::min(size.width, size.height) / 2);
  return {std::clamp(r.top_left, 0.f, cap), std::clamp(r.top_right, 0.f, cap),
          std::clamp(r.bottom_right, 0.f, cap), std::clamp(r.bottom_left, 0.f, cap)};
}

QPainterPath rounded_rect_path(const Bounds& b, const Corners<float>& radii) {
  QPainterPath path;
  Corners<float> r = clamp_radii(radii, b.size);
  float l = b.left(), t = b.top(), rt = b.right(), bo = b.bottom();
  if (!r.any_nonzero()) {
    path.addRect(b.to_qt());
    return path;
  }
  path.moveTo(l + r.top_left, t);
  path.lineTo(rt - r.top_right, t);
  if (r.top_right > 0)
    path.arcTo(rt - 2 * r.top_right, t, 2 * r.top_right, 2 * r.top_right, 90, -90);
  path.lineTo(rt, bo - r.bottom_right);
  if (r.bottom_right > 0)
    path.arcTo(rt - 2 * r.bottom_right, bo - 2 * r.bottom_right, 2 * r.bottom_right,
               2 * r.bottom_right, 0, -90);
  path.lineTo(l + r.bottom_left, bo);
  if (r.bottom_left > 0)
    path.arcTo(l, bo - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left, 270, -90);
  path.lineTo(l, t + r.top_left);
  if (r.top_left > 0) path.arcTo(l, t, 2 * r.top_left, 2 * r.top_left, 180, -90);
  path.closeSubpath();
  return path;
}

namespace {

// Qt's raster engine hands a fill of many spans (a tall shape, or any antialiased outline of a
// translucent colour) to its thread pool, and waking the pool costs far more than blending a
// border's few pixels. A border is drawn as its four corners (short paths) and its four edges
// (rectangles, the upright ones in pieces of this many device rows).
constexpr int kEdgeRowsPerPiece = 48;

// The piece of a border around its top-left corner, in a frame with the shape's corner at the
// origin: between the outer arc (radius r) and the inner one, reaching jx along the top edge and
// jy down the left one. wl and wt are the left and top widths.
QPainterPath corner_piece(float r, float wl, float wt, float jx, float jy) {
  const float inner = std::max(0.f, r - std::max(wl, wt));
  QPainterPath path;
  path.moveTo(0, jy);
  path.lineTo(0, r);
  if (r > 0) path.arcTo(0, 0, 2 * r, 2 * r, 180, -90);
  path.lineTo(jx, 0);
  path.lineTo(jx, wt);
  path.lineTo(wl + inner, wt);
  if (inner > 0) path.arcTo(wl, wt, 2 * inner, 2 * inner, 90, 90);
  path.lineTo(wl, jy);
  path.closeSubpath();
  return path;
}

// Fills a border (widths w, radii already clamped to the shape) in pieces; false when the
// painter is turned or the shape is too small for its corners, and nothing was drawn.
bool fill_border_in_pieces(QPainter& painter, const Bounds& b, const Edges<float>& w,
                           const QColor& color, const Corners<float>& radii) {
  const QTransform device = painter.deviceTransform();
  if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return false;
  // Where the corners meet the edges: past each corner's radius and width, on a device pixel so
  // that neighbouring pieces share no pixel.
  auto snap_x = [&](float x, bool up) {
    const double d = device.m11() * x + device.dx();
    return static_cast<float>(((up ? std::ceil(d - 1e-3) : std::floor(d + 1e-3)) - device.dx()) /
                              device.m11());
  };
  auto snap_y = [&](float y, bool up) {
    const double d = device.m22() * y + device.dy();
    return static_cast<float>(((up ? std::ceil(d - 1e-3) : std::floor(d + 1e-3)) - device.dy()) /
                              device.m22());
  };
  const float l = b.left(), t = b.top(), rt = b.right(), bo = b.bottom();
  const float tl_x = snap_x(l + std::max(radii.top_left, w.left), true);
  const float tl_y = snap_y(t + std::max(radii.top_left, w.top), true);
  const float tr_x = snap_x(rt - std::max(radii.top_right, w.right), false);
  const float tr_y = snap_y(t + std::max(radii.top_right, w.top), true);
  const float br_x = snap_x(rt - std::max(radii.bottom_right, w.right), false);
  const float br_y = snap_y(bo - std::max(radii.bottom_right, w.bottom), false);
  const float bl_x = snap_x(l + std::max(radii.bottom_left, w.left), true);
  const float bl_y = snap_y(bo - std::max(radii.bottom_left, w.bottom), false);
  if (tl_x > tr_x || bl_x > br_x || tl_y > bl_y || tr_y > br_y) return false;

  // Each corner drawn as the top-left one, turned over into place.
  auto corner = [&](float r, float wx, float wy, float jx, float jy, float at_x, float at_y,
                    float sx, float sy) {
    if (wx <= 0 && wy <= 0) return;
    painter.fillPath(QTransform(sx, 0, 0, sy, at_x, at_y).map(corner_piece(r, wx, wy, jx, jy)),
                     color);
  };
  corner(radii.top_left, w.left, w.top, tl_x - l, tl_y - t, l, t, 1, 1);
  corner(radii.top_right, w.right, w.top, rt - tr_x, tr_y - t, rt, t, -1, 1);
  corner(radii.bottom_right, w.right, w.bottom, rt - br_x, bo - br_y, rt, bo, -1, -1);
  corner(radii.bottom_left, w.left, w.bottom, bl_x - l, bo - bl_y, l, bo, 1, -1);
  auto edge = [&](float x0, float y0, float x1, float y1) {
    if (x1 > x0 && y1 > y0) painter.fillRect(QRectF(x0, y0, x1 - x0, y1 - y0), color);
  };
  edge(tl_x, t, tr_x, t + w.top);
  edge(bl_x, bo - w.bottom, br_x, bo);
  const float step = static_cast<float>(kEdgeRowsPerPiece / device.m22());
  for (float y = tl_y; y < bl_y; y += step) edge(l, y, l + w.left, std::min(y + step, bl_y));
  for (float y = tr_y; y < br_y; y += step) edge(rt - w.right, y, rt, std::min(y + step, br_y));
  return true;
}

// A generation of the shadow cache holds at most this many pictures, of at most this many bytes
// (a screen of selected cards' glows and their neighbours' shadows fits in one).
constexpr size_t kShadowsPerGeneration = 512;
constexpr int64_t kShadowBytesPerGeneration = int64_t{32} << 20;
// Shapes whose whole shadow picture has at most this many pixels are kept whole.
constexpr int64_t kWholeShadowPixels = 400 * 600;

// The blurred shadow of a rounded rectangle of width × height device pixels, with a margin of
// three deviations on every side, in one colour.
QImage render_shadow(int width, int height, const Corners<float>& radii, float sigma,
                     uint32_t argb) {
  int margin = static_cast<int>(std::ceil(3 * sigma));
  QImage mask(width + 2 * margin, height + 2 * margin, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(rounded_rect_path(kit::bounds(static_cast<float>(margin), static_cast<float>(margin),
                                             static_cast<float>(width), static_cast<float>(height)),
                                 radii));
  }
  blur_mask(mask, sigma);
  QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
  QColor c = QColor::fromRgba(argb);
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* src = mask.constScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      int a = c.alpha() * src[x] / 255;
      dst[x] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
    }
  }
  return out;
}

}  // namespace

const QImage& ShadowCache::shadow_image(int width, int height, const Corners<float>& radii,
                                        float sigma, uint32_t argb, const std::string& key) {
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  QImage out;
  if (auto it = previous_.find(key); it != previous_.end()) {
    out = std::move(it->second);
    previous_.erase(it);
  } else {
    out = render_shadow(width, height, radii, sigma, argb);
  }
  if (cache_.size() >= kShadowsPerGeneration ||
      cache_bytes_ + out.sizeInBytes() > kShadowBytesPerGeneration) {
    previous_ = std::move(cache_);
    cache_.clear();
    cache_bytes_ = 0;
  }
  cache_bytes_ += out.sizeInBytes();
  return cache_.emplace(key, std::move(out)).first->second;
}

void ShadowCache::draw(QPainter& painter, const Bounds& shape, const Corners<float>& radii,
                       float blur, const Hsla& color, float scale_factor) {
  if (color.is_transparent() || shape.empty()) return;
  float sigma = blur / 2 * scale_factor;
  Corners<float> r = clamp_radii(radii, shape.size);
  Corners<float> rd{r.top_left * scale_factor, r.top_right * scale_factor,
                    r.bottom_right * scale_factor, r.bottom_left * scale_factor};
  float rmax = std::max({rd.top_left, rd.top_right, rd.bottom_right, rd.bottom_left});
  int margin = static_cast<int>(std::ceil(3 * sigma));
  uint32_t argb = color.to_argb();
  int dw = static_cast<int>(std::lround(shape.size.width * scale_factor));
  int dh = static_cast<int>(std::lround(shape.size.height * scale_factor));
  if (sigma <= 0.01f) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.to_qcolor());
    painter.drawPath(rounded_rect_path(shape, r));
    painter.restore();
    return;
  }
  // The corner slice holds the rounded corner and the blur on both of its sides.
  int corner = static_cast<int>(std::ceil(rmax)) + margin;
  auto radii_key = [&] {
    return std::to_string(std::lround(rd.top_left)) + ',' +
           std::to_string(std::lround(rd.top_right)) + ',' +
           std::to_string(std::lround(rd.bottom_right)) + ',' +
           std::to_string(std::lround(rd.bottom_left)) + ':' +
           std::to_string(std::lround(sigma * 4)) + '#' + std::to_string(argb);
  };
  QRectF dest(shape.left() - margin / scale_factor, shape.top() - margin / scale_factor,
              shape.size.width + 2 * margin / scale_factor,
              shape.size.height + 2 * margin / scale_factor);
  // A shape too small for the nine slices, or small enough to keep whole: one picture of its
  // size, drawn in one piece (a tile's shadow is drawn every frame; nine scaled pieces cost far
  // more than one).
  if (dw < 2 * corner + 1 || dh < 2 * corner + 1 ||
      static_cast<int64_t>(dw + 2 * margin) * (dh + 2 * margin) <= kWholeShadowPixels) {
    std::string key = std::to_string(dw) + 'x' + std::to_string(dh) + ':' + radii_key();
    const QImage& img = shadow_image(dw, dh, rd, sigma, argb, key);
    painter.drawImage(dest, img);
    return;
  }
  int side = 2 * corner + 1;  // the template shape, just wide enough for the slices
  std::string key = "9:" + std::to_string(side) + ':' + radii_key();
  const QImage& img = shadow_image(side, side, rd, sigma, argb, key);
  const double tw = img.width();
  const double c = corner + margin;    // slice size in template pixels
  const double cl = c / scale_factor;  // slice size in logical pixels
  // Source columns and rows: [0, c), [c, c + 1), [c + 1, tw); destination likewise.
  double sx[4] = {0, c, c + 1, tw};
  double dx[4] = {dest.left(), dest.left() + cl, dest.right() - cl, dest.right()};
  double dy[4] = {dest.top(), dest.top() + cl, dest.bottom() - cl, dest.bottom()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      QRectF s(sx[col], sx[row], sx[col + 1] - sx[col], sx[row + 1] - sx[row]);
      QRectF d(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      if (d.width() <= 0 || d.height() <= 0) continue;
      painter.drawImage(d, img, s);
    }
  }
}

Painter::Painter(QPainter& painter, Size viewport, float scale_factor, TextSystem& text,
                 ImageCache& images, IconCache& icons, ShadowCache& shadows)
    : painter_(painter),
      scale_factor_(scale_factor),
      text_(text),
      images_(images),
      icons_(icons),
      shadows_(shadows) {
  clips_.push_back(Bounds{{0, 0}, viewport});
  opacities_.push_back(painter.opacity());
}

void Painter::fill(const Bounds& b, const Fill& f, const Corners<float>& radii) {
  if (f.is_transparent() || b.empty()) return;
  QBrush brush = brush_for(f, b.to_qt());
  if (!radii.any_nonzero()) {
    painter_.fillRect(b.to_qt(), brush);
    return;
  }
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(brush);
  painter_.drawPath(rounded_rect_path(b, radii));
}

void Painter::fill_path(const QPainterPath& path, const Fill& f) {
  if (f.is_transparent()) return;
  painter_.fillPath(path, brush_for(f, path.boundingRect()));
}

void Painter::stroke_path(const QPainterPath& path, float width, const Hsla& color) {
  QPen pen(color.to_qcolor(), width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter_.strokePath(path, pen);
}

void Painter::borders(const Bounds& b, const Edges<float>& w, const Hsla& color,
                      const Corners<float>& radii) {
  if (color.is_transparent() || b.empty()) return;
  Corners<float> outer = clamp_radii(radii, b.size);
  if (fill_border_in_pieces(painter_, b, w, color.to_qcolor(), outer)) return;
  Bounds inner{{b.left() + w.left, b.top() + w.top},
               {std::max(0.f, b.size.width - w.left - w.right),
                std::max(0.f, b.size.height - w.top - w.bottom)}};
  Corners<float> in{std::max(0.f, outer.top_left - std::max(w.left, w.top)),
                    std::max(0.f, outer.top_right - std::max(w.right, w.top)),
                    std::max(0.f, outer.bottom_right - std::max(w.right, w.bottom)),
                    std::max(0.f, outer.bottom_left - std::max(w.left, w.bottom))};
  QPainterPath path = rounded_rect_path(b, outer);
  if (!inner.empty()) path.addPath(rounded_rect_path(inner, in));
  path.setFillRule(Qt::OddEvenFill);
  painter_.fillPath(path, color.to_qcolor());
}

void Painter::shadows(const Bounds& b, const Corners<float>& radii,
                      const std::vector<BoxShadow>& list) {
  Corners<float> r = clamp_radii(radii, b.size);
  for (const auto& s : list) {
    Bounds shape = b.offset(s.offset).inflate(s.spread);
    if (shape.empty()) continue;
    Corners<float> sr{std::max(0.f, r.top_left + s.spread), std::max(0.f, r.top_right + s.spread),
                      std::max(0.f, r.bottom_right + s.spread),
                      std::max(0.f, r.bottom_left + s.spread)};
    shadows_.draw(painter_, shape, sr, s.blur, s.color, scale_factor_);
  }
}

bool Painter::picture(const std::string& path, const Bounds& b, ObjectFit fit,
                      const Corners<float>& radii) {
  return images_.draw(painter_, path, b, fit, radii, scale_factor_);
}

void Painter::icon(const std::string& asset_path, const Bounds& b, const Hsla& color) {
  if (color.is_transparent()) return;
  int w = static_cast<int>(std::lround(b.size.width * scale_factor_));
  int h = static_cast<int>(std::lround(b.size.height * scale_factor_));
  const QImage* img = icons_.get(asset_path, w, h, color.with_alpha(1).to_argb());
  if (!img) return;
  double old = painter_.opacity();
  painter_.setOpacity(old * color.a);
  painter_.drawImage(b.to_qt(), *img);
  painter_.setOpacity(old);
}

void Painter::text(const ShapedText& shaped, Point origin, const Hsla& color) {
  // Runs are lines: those above or below the clip (a long text in a short box) are not drawn.
  const Bounds& clip = clips_.back();
  painter_.setPen(color.to_qcolor());
  for (const auto& run : shaped.runs) {
    const QList<QPointF> positions = run.positions();
    if (positions.isEmpty()) continue;
    const QRawFont font = run.rawFont();
    const float baseline = origin.y + static_cast<float>(positions.front().y());
    if (baseline + static_cast<float>(font.descent()) < clip.top() ||
        baseline - static_cast<float>(font.ascent()) > clip.bottom()) {
      continue;
    }
    painter_.drawGlyphRun(origin.to_qt(), run);
  }
}

void Painter::push_clip(const Bounds& b, const Corners<float>& radii) {
  painter_.save();
  if (radii.any_nonzero()) {
    painter_.setClipPath(rounded_rect_path(b, radii), Qt::IntersectClip);
  } else {
    painter_.setClipRect(b.to_qt(), Qt::IntersectClip);
  }
  clips_.push_back(clips_.back().intersect(b));
}

void Painter::pop_clip() {
  painter_.restore();
  if (clips_.size() > 1) clips_.pop_back();
}

void Painter::push_opacity(float factor) {
  opacities_.push_back(painter_.opacity());
  painter_.setOpacity(painter_.opacity() * factor);
}

void Painter::pop_opacity() {
  painter_.setOpacity(opacities_.back());
  if (opacities_.size() > 1) opacities_.pop_back();
}

}  // namespace kit

namespace kit {

void blur_alpha(QImage& mask, float sigma) {
  blur_mask(mask, sigma);
}

}  // namespace kit
