#include "kit/mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>

#include "kit/paint.h"

namespace kit {
namespace {

// The ramp of one edge: 0 at the edge, 1 from its length on; 1 everywhere when it does not fade.
float ramp(float distance, float length) {
  if (length <= 0) return 1;
  return std::clamp(distance / std::max(length, 1.f), 0.f, 1.f);
}

// The device pixels a fade changes and the factor of each: whole rows inside the top and bottom
// ramps, and the left and right ramps of the rows between them.
class FadeBands {
 public:
  FadeBands(const QRectF& box, const QRect& area, float sx, float sy, const EdgeFade& fade)
      : area_(area) {
    cols_.resize(static_cast<size_t>(std::max(0, area.width())));
    rows_.resize(static_cast<size_t>(std::max(0, area.height())));
    for (int x = 0; x < area.width(); ++x) {
      float cx = static_cast<float>(area.left() + x) + 0.5f;
      cols_[x] = std::min(ramp((cx - static_cast<float>(box.left())) / sx, fade.left),
                          ramp((static_cast<float>(box.right()) - cx) / sx, fade.right));
    }
    for (int y = 0; y < area.height(); ++y) {
      float cy = static_cast<float>(area.top() + y) + 0.5f;
      rows_[y] = std::min(ramp((cy - static_cast<float>(box.top())) / sy, fade.top),
                          ramp((static_cast<float>(box.bottom()) - cy) / sy, fade.bottom));
    }
    int w = area.width();
    while (left_end_ < w && cols_[left_end_] < 1) ++left_end_;
    right_start_ = w;
    while (right_start_ > left_end_ && cols_[right_start_ - 1] < 1) --right_start_;
  }

  // Calls f(y, x0, x1) for every span of changed pixels, in area coordinates.
  template <class F>
  void for_each_span(F&& f) const {
    int w = area_.width();
    for (int y = 0; y < area_.height(); ++y) {
      if (rows_[y] < 1 || left_end_ >= right_start_) {
        f(y, 0, w);
        continue;
      }
      if (left_end_ > 0) f(y, 0, left_end_);
      if (right_start_ < w) f(y, right_start_, w);
    }
  }

  // The share of the content's change kept at a pixel, in 256ths.
  int weight(int x, int y) const {
    float b = std::min(cols_[x], rows_[y]);
    return static_cast<int>(std::lround(b * b * 256));
  }

  const QRect& area() const { return area_; }

 private:
  QRect area_;
  std::vector<float> cols_, rows_;
  int left_end_ = 0, right_start_ = 0;
};

// Keeps the pixels under the bands before the content is painted.
std::vector<uint32_t> save_under(const QImage& image, const FadeBands& bands) {
  std::vector<uint32_t> saved;
  const QRect& a = bands.area();
  bands.for_each_span([&](int y, int x0, int x1) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(a.top() + y));
    saved.insert(saved.end(), line + a.left() + x0, line + a.left() + x1);
  });
  return saved;
}

// Moves every changed pixel back towards what was under it: out = under + (painted - under) × w.
// Each 8-bit channel blends alike, whatever the 32-bit format.
void blend_back(QImage& image, const FadeBands& bands, const std::vector<uint32_t>& saved) {
  const QRect& a = bands.area();
  size_t i = 0;
  bands.for_each_span([&](int y, int x0, int x1) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(a.top() + y));
    for (int x = x0; x < x1; ++x, ++i) {
      uint32_t under = saved[i], painted = line[a.left() + x];
      if (under == painted) continue;
      int w = bands.weight(x, y);
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        int u = static_cast<int>((under >> shift) & 0xff);
        int p = static_cast<int>((painted >> shift) & 0xff);
        int c = u + (((p - u) * w) >> 8);
        out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
      }
      line[a.left() + x] = out;
    }
  });
}

bool fades(const EdgeFade& fade) {
  return fade.top > 0 || fade.right > 0 || fade.bottom > 0 || fade.left > 0;
}

}  // namespace

ContentMask::ContentMask(Painter& painter, const Bounds& mask) : painter_(painter) {
  painter_.push_clip(mask);
}

ContentMask::~ContentMask() {
  painter_.pop_clip();
}

void with_content_mask(Painter& painter, const Bounds& mask, const std::function<void()>& paint) {
  ContentMask clip(painter, mask);
  paint();
}

float edge_fade_factor(const Bounds& box, const EdgeFade& fade, Point p) {
  float b = std::min({ramp(p.y - box.top(), fade.top), ramp(box.bottom() - p.y, fade.bottom),
                      ramp(p.x - box.left(), fade.left), ramp(box.right() - p.x, fade.right)});
  return b * b;
}

void with_edge_fade(Painter& painter, const Bounds& box, const EdgeFade& fade,
                    const std::function<void()>& paint) {
  ContentMask clip(painter, box);
  auto* image = dynamic_cast<QImage*>(painter.qt().device());
  if (!fades(fade) || !image || image->depth() != 32 || box.empty()) {
    paint();
    return;
  }
  // Device pixels: the painter may be scaled (device pixel ratio) and moved.
  const QTransform& t = painter.qt().deviceTransform();
  QRectF device_box = t.mapRect(box.to_qt());
  QRect area = t.mapRect(painter.clip_bounds().to_qt()).toAlignedRect() & image->rect();
  if (area.isEmpty()) {
    paint();
    return;
  }
  float sx = static_cast<float>(device_box.width()) / box.size.width;
  float sy = static_cast<float>(device_box.height()) / box.size.height;
  FadeBands bands(device_box, area, sx, sy, fade);
  std::vector<uint32_t> under = save_under(*image, bands);
  paint();
  blend_back(*image, bands, under);
}

}  // namespace kit
