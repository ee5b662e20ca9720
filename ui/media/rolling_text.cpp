#include "ui/media/rolling_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/app.h"
#include "kit/effects.h"
#include "kit/mask.h"
#include "kit/paint.h"
#include "kit/window.h"

namespace roll_text {

namespace {

// The spring's damping and frequency per millisecond, and the weight of its sine.
constexpr double kDamping = 0.0144;
constexpr double kFrequency = 0.0108;
constexpr double kSineWeight = 1.3333334;
// The clip reaches this many blur radii beyond the text on every side.
constexpr float kClipBlurs = 3;
// A colour glyph (it cannot fade) shows only from this opacity on.
constexpr float kColourGlyphMinOpacity = 0.5f;

// Milliseconds since `start`; 0 when they cannot be told or `now` is earlier (a roll stamped
// during a build is first drawn at that frame's earlier time).
double elapsed_ms(kit::Instant start, kit::Instant now) {
  const double ms = kit::to_milliseconds(now - start);
  return std::isfinite(ms) && ms > 0 ? ms : 0;
}

float ease_out5(double p) { return static_cast<float>(1 - std::pow(1 - p, 5)); }

// Bytes of the UTF-8 code point starting at `i` (1 for a stray byte).
size_t code_point_length(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, s.size() - i);
}

// The start of the code point that ends just before `end`.
size_t code_point_before(const std::string& s, size_t end) {
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
  return i;
}

// The common start of two texts, in bytes, whole code points only.
size_t common_prefix(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size()) {
    const size_t n = code_point_length(a, i);
    if (n != code_point_length(b, i) || a.compare(i, n, b, i, n) != 0) break;
    i += n;
  }
  return i;
}

// The common end of what follows `prefix` in both texts, in bytes, never longer than the shorter
// remainder.
size_t common_suffix(const std::string& a, const std::string& b, size_t prefix) {
  size_t ea = a.size(), eb = b.size();
  while (ea > prefix && eb > prefix) {
    const size_t sa = code_point_before(a, ea), sb = code_point_before(b, eb);
    if (sa < prefix || sb < prefix || ea - sa != eb - sb ||
        a.compare(sa, ea - sa, b, sb, eb - sb) != 0) {
      break;
    }
    ea = sa;
    eb = sb;
  }
  return a.size() - ea;
}

// The smallest and largest x of the line's glyphs whose characters start in [from, to).
std::pair<float, float> extents(const kit::ShapedLine& line, size_t from, size_t to) {
  float lo = 0, hi = 0;
  bool any = false;
  for (const kit::LineGlyph& g : line.glyphs) {
    if (g.byte_index < from || g.byte_index >= to) continue;
    lo = any ? std::min(lo, g.x) : g.x;
    hi = any ? std::max(hi, g.x) : g.x;
    any = true;
  }
  return {lo, hi};
}

float delay_ms(float x, std::pair<float, float> range) {
  const auto [lo, hi] = range;
  if (hi <= lo) return 0;
  return static_cast<float>(kStaggerMs) * std::clamp((x - lo) / (hi - lo), 0.f, 1.f);
}

void draw(kit::Painter& painter, const kit::LineGlyph& glyph, kit::Point origin,
          const kit::Hsla& color, kit::GlyphEffect effect) {
  if (effect.opacity <= 0) return;
  if (glyph.color) {
    if (effect.opacity < kColourGlyphMinOpacity) return;
    effect.opacity = 1;
    effect.blur = 0;
  }
  kit::paint_glyph(painter, glyph, origin, color, effect);
}

// The element of a running roll: lays out at the width easing between the two texts and paints
// the changed characters rolling.
class RollText final : public kit::CustomElement {
 public:
  explicit RollText(Roll roll) : roll_(std::move(roll)) {}

  std::optional<kit::Size> measure(std::optional<float>, std::optional<float>, kit::Size,
                                   kit::Window& window) override {
    shape(window);
    const double p = std::min(elapsed_ms(roll_.start, window.frame_time()) / kWidthMs, 1.0);
    const float width = std::ceil(from_.width + (to_.width - from_.width) * ease_out5(p));
    return kit::Size{width, line_height_};
  }

  void paint(const kit::Bounds& bounds, kit::Window& window, kit::App&, kit::Painter& painter,
             const std::function<void()>& paint_children) override {
    shape(window);
    const double t = elapsed_ms(roll_.start, window.frame_time());
    const double p = std::min(t / kWidthMs, 1.0);
    const kit::Hsla color = window.text_style().color;
    const std::string& from = roll_.from;
    const std::string& to = roll_.to;

    const size_t prefix = common_prefix(from, to);
    const size_t suffix = common_suffix(from, to, prefix);
    const size_t old_end = from.size() - suffix;
    const size_t new_end = to.size() - suffix;
    const auto old_range = extents(from_, prefix, old_end);
    const auto new_range = extents(to_, prefix, new_end);
    const float shift =
        (from_.x_at_byte(old_end) - to_.x_at_byte(new_end)) * (1 - ease_out5(p));

    const float baseline =
        bounds.top() + to_.ascent + (line_height_ - to_.ascent - to_.descent) / 2;
    const kit::Point origin{bounds.left(), baseline};
    const float distance = roll_.direction * line_height_;
    const float blur_max = kBlurFactor * font_size_;
    const float margin_x = std::ceil(kClipBlurs * blur_max);
    const float margin_y = std::abs(distance) + kClipBlurs * blur_max;
    const kit::Bounds clip{{bounds.left() - margin_x, bounds.top() - margin_y},
                           {bounds.size.width + 2 * margin_x, bounds.size.height + 2 * margin_y}};
    {
      kit::ContentMask mask(painter, clip);
      for (const kit::LineGlyph& g : from_.glyphs) {
        if (g.byte_index < prefix || g.byte_index >= old_end) continue;
        const double s = spring(t - delay_ms(g.x, old_range));
        const float c = std::clamp(static_cast<float>(s), 0.f, 1.f);
        draw(painter, g, origin, color,
             {{0, distance * static_cast<float>(s)}, 1 - c, blur_max * c});
      }
      for (const kit::LineGlyph& g : to_.glyphs) {
        if (g.byte_index < prefix) {
          draw(painter, g, origin, color, {});
        } else if (g.byte_index >= new_end) {
          draw(painter, g, origin, color, {{shift, 0}, 1, 0});
        } else {
          const double s = spring(t - delay_ms(g.x, new_range));
          const float c = std::clamp(static_cast<float>(s), 0.f, 1.f);
          draw(painter, g, origin, color,
               {{0, -distance * static_cast<float>(1 - s)}, c, blur_max * (1 - c)});
        }
      }
    }
    if (t < kRollMs) window.request_animation_frame();
    paint_children();
  }

 private:
  void shape(kit::Window& window) {
    if (shaped_) return;
    const kit::TextStyle& style = window.text_style();
    kit::TextSystem& text = window.app().text_system();
    from_ = kit::shape_line(text, roll_.from, style);
    to_ = kit::shape_line(text, roll_.to, style);
    font_size_ = style.font_size;
    // Whole device pixels; an exact half goes down.
    const float scale = std::max(window.scale_factor(), 1e-3f);
    line_height_ = std::ceil(style.line_height_px() * scale - 0.5f) / scale;
    shaped_ = true;
  }

  Roll roll_;
  bool shaped_ = false;
  kit::ShapedLine from_;
  kit::ShapedLine to_;
  float font_size_ = 0;
  float line_height_ = 0;
};

}  // namespace

float spring(double tau_ms) {
  if (tau_ms <= 0) return 0;
  return static_cast<float>(1 - std::exp(-kDamping * tau_ms) *
                                    (std::cos(kFrequency * tau_ms) +
                                     kSineWeight * std::sin(kFrequency * tau_ms)));
}

kit::Element Rolls::roll_text(const std::string& id, std::shared_ptr<const std::string> text,
                              bool still, float direction, kit::Instant now) {
  const std::string& shown = text ? *text : std::string();
  auto& registry = entries_;
  if (registry.size() >= kRegistryLimit && !registry.contains(id)) {
    std::erase_if(registry, [](const auto& e) { return !e.second.roll; });
  }
  auto [it, created] = registry.try_emplace(id, Entry{shown, std::nullopt});
  Entry& entry = it->second;
  if (entry.current != shown) {
    std::string old = std::exchange(entry.current, shown);
    if (still) {
      entry.roll.reset();
    } else {
      entry.roll = Roll{now, std::move(old), shown, direction < 0 ? -1.f : 1.f};
    }
  }
  if (still) entry.roll.reset();
  if (entry.roll && elapsed_ms(entry.roll->start, now) >= kRollMs) entry.roll.reset();
  if (!entry.roll) return kit::div().id(id).child(shown);
  return kit::custom(std::make_shared<RollText>(*entry.roll)).id(id);
}

std::optional<std::string> Rolls::current(const std::string& id) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return std::nullopt;
  return it->second.current;
}

std::optional<RollView> Rolls::running_roll(const std::string& id, kit::Instant now) const {
  const auto& registry = entries_;
  auto it = registry.find(id);
  if (it == registry.end() || !it->second.roll) return std::nullopt;
  const Roll& roll = *it->second.roll;
  if (elapsed_ms(roll.start, now) >= kRollMs) return std::nullopt;
  return RollView{roll.from, roll.to, roll.direction};
}

}  // namespace roll_text
