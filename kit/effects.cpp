/*
 * Shapes a line of text into glyphs that can be drawn one at a time, and draws video frames fitted
 * to a box. shape_line lays the text out once and stores each glyph with its own position and
 * source byte, so a caller can keep the result and pass its glyphs to paint_glyph with changing
 * effects. Blurred glyphs take a detour through an offscreen image, while the others are drawn
 * directly. The video surface keeps no frame and asks its supplier again at each paint.
 */
#include "kit/effects.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "kit/paint.h"
#include "kit/text.h"
#include "kit/window.h"

namespace kit {
namespace {

// The UTF-8 byte offset of every UTF-16 index of s (and of its end).
std::vector<size_t> utf8_offsets(const QString& s) {
  // One entry more than the string has units, so the end can be looked up too. For "a", "é" and an
  // emoji the entries are 0, 1, 3, 3, 7.
  std::vector<size_t> out(static_cast<size_t>(s.size()) + 1, 0);
  size_t bytes = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    out[static_cast<size_t>(i)] = bytes;
    char32_t c = s[i].unicode();
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      // Both halves of a surrogate pair map to the start of their four-byte character.
      out[static_cast<size_t>(i + 1)] = bytes;
      bytes += 4;
      ++i;
      continue;
    }
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  }
  out.back() = bytes;
  return out;
}

// Judged by the font's tables, so the answer holds for the whole font and not for a single glyph.
bool has_color_tables(const QRawFont& font) {
  for (const char* table : {"COLR", "CBDT", "sbix", "SVG "}) {
    if (!font.fontTable(table).isEmpty()) return true;
  }
  return false;
}

// Raw fonts of a line at the size it is drawn at, with whether they hold colour glyphs.
class LineFonts {
 public:
  explicit LineFonts(float scale) : scale_(scale) {}

  const std::pair<QRawFont, bool>& at_size(const QRawFont& shaped) {
    // The key uses the size before scaling, which is enough because one LineFonts serves one
    // scale. The returned reference stays valid as fonts are added, since map entries do not move.
    auto key = std::make_tuple(shaped.familyName(), shaped.styleName(), shaped.weight(),
                               shaped.pixelSize());
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    QRawFont sized = shaped;
    sized.setPixelSize(shaped.pixelSize() * scale_);
    return fonts_.emplace(key, std::make_pair(sized, has_color_tables(shaped))).first->second;
  }

 private:
  float scale_;
  std::map<std::tuple<QString, QString, int, qreal>, std::pair<QRawFont, bool>> fonts_;
};

// Draws a glyph blurred: its coverage is rendered alone, blurred and tinted.
void paint_blurred_glyph(QPainter& qp, const QGlyphRun& run, QPointF at, const QColor& color,
                         float blur, float scale_factor) {
  // Only the first glyph is measured, so the run must hold exactly one.
  const QRectF box = run.rawFont().boundingRect(run.glyphIndexes().front());
  // Sigma and margin are in device pixels. A blur of 4 at scale factor 2 gives a sigma of 4 and a
  // margin of 13, room for three deviations of the blur to fade out on each side.
  const float sigma = blur / 2 * scale_factor;
  const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
  const QSize size(static_cast<int>(std::ceil(box.width() * scale_factor)) + 2 * margin,
                   static_cast<int>(std::ceil(box.height() * scale_factor)) + 2 * margin);
  // The image's top-left in the painter's coordinates; the margin is divided by the scale factor
  // to get there from device pixels.
  const QPointF corner = at + box.topLeft() - QPointF(margin, margin) / scale_factor;

  QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    QPainter gp(&coverage);
    gp.setRenderHint(QPainter::Antialiasing);
    gp.setRenderHint(QPainter::TextAntialiasing);
    gp.scale(scale_factor, scale_factor);
    gp.setPen(Qt::black);
    gp.drawGlyphRun(at - corner, run);
  }
  // Only alpha is kept, so the black pen above has no effect on the final colour.
  QImage mask = coverage.convertToFormat(QImage::Format_Alpha8);
  blur_alpha(mask, sigma);

  QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
  tinted.fill(color);
  {
    QPainter tp(&tinted);
    // Keeps the tint only where the mask has coverage, multiplying the colour's own alpha by it.
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, mask);
  }
  qp.drawImage(QRectF(corner, QSizeF(size) / scale_factor), tinted);
}

// The rectangle an image of a size takes in a box.
QRectF fitted(QSizeF image, const Bounds& box, ObjectFit fit) {
  QRectF target = box.to_qt();
  // An empty image takes the whole box, which also avoids dividing by zero below.
  if (fit == ObjectFit::Fill || image.isEmpty()) return target;
  double sx = target.width() / image.width(), sy = target.height() / image.height();
  // A 1600x900 image in a 400x400 box has ratios 0.25 and 0.44: Contain takes the smaller and
  // gives 400x225, Cover the larger and gives about 711x400, centred so that the sides overflow
  // equally.
  double s = fit == ObjectFit::Contain ? std::min(sx, sy) : std::max(sx, sy);
  QSizeF size = image * s;
  return QRectF(target.center() - QPointF(size.width(), size.height()) / 2, size);
}

class VideoSurface final : public CustomElement {
 public:
  VideoSurface(FrameSupplier frames, ObjectFit fit) : frames_(std::move(frames)), fit_(fit) {}

  void paint(const Bounds& bounds, Window&, App&, Painter& painter,
             const std::function<void()>& paint_children) override {
    QImage frame = frames_ ? frames_() : QImage();
    if (!frame.isNull() && !bounds.empty()) {
      // Only Cover can reach outside the box, so only it needs a clip. The clip is pushed before
      // save() and popped after restore(), which keeps the two nested.
      bool crop = fit_ == ObjectFit::Cover;
      if (crop) painter.push_clip(bounds);
      QPainter& qp = painter.qt();
      qp.save();
      qp.setRenderHint(QPainter::SmoothPixmapTransform);
      // The frame's size in logical pixels, so a high-density frame is fitted by the size it is
      // meant to show at.
      QSizeF size = QSizeF(frame.size()) / frame.devicePixelRatio();
      qp.drawImage(fitted(size, bounds, fit_), frame);
      qp.restore();
      if (crop) painter.pop_clip();
    }
    // Children are painted over the frame, and also when there is no frame to draw.
    paint_children();
  }

 private:
  FrameSupplier frames_;
  ObjectFit fit_;
};

}  // namespace

float ShapedLine::x_at_byte(size_t byte_index) const {
  // Scans in visual order, so in text of mixed direction the leftmost match wins, not the nearest
  // byte.
  for (const auto& g : glyphs) {
    if (g.byte_index >= byte_index) return g.x;
  }
  return width;
}

ShapedLine shape_line(TextSystem& text, const std::string& line, const TextStyle& style) {
  // Shaped at the text system's size and scaled, as the text system does, so the line is as wide
  // as the same text drawn by a text element.
  const QFont font = text.font(style);
  // Each measure taken from the layout below is multiplied by this to reach the style's size.
  const float scale = style.font_size / static_cast<float>(font.pixelSize());
  QString s = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  // A newline and a space are both one byte in UTF-8, so byte offsets still match the caller's
  // text.
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));

  QTextLayout layout(s, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine text_line = layout.createLine();
  if (text_line.isValid()) {
    // Wide enough that nothing limits the line; the real width is read from naturalTextWidth()
    // below.
    text_line.setLineWidth(1e9);
    text_line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();

  ShapedLine out;
  out.font_size = style.font_size;
  if (!text_line.isValid()) return out;
  out.width = static_cast<float>(text_line.naturalTextWidth()) * scale;
  out.ascent = static_cast<float>(text_line.ascent()) * scale;
  out.descent = static_cast<float>(text_line.descent()) * scale;

  const auto bytes = utf8_offsets(s);
  const double baseline = text_line.ascent();
  LineFonts fonts(scale);
  // Glyphs already taken by an earlier grapheme (a ligature spans several).
  std::set<std::tuple<QString, quint32, qreal, qreal>> seen;
  // Walks the text one grapheme at a time, so each glyph can be tied to the byte where its
  // grapheme starts.
  for (int at = 0; at < s.size();) {
    int next = layout.nextCursorPosition(at, QTextLayout::SkipCharacters);
    // Guarantees progress should the layout report no further position.
    if (next <= at) next = at + 1;
    for (const QGlyphRun& run : layout.glyphRuns(at, next - at)) {
      const auto& [sized, color] = fonts.at_size(run.rawFont());
      const auto indexes = run.glyphIndexes();
      const auto positions = run.positions();
      for (qsizetype k = 0; k < indexes.size(); ++k) {
        QPointF p = positions[k];
        // A ligature keeps the byte index of its first grapheme. If "fi" at byte 0 is a single
        // glyph, x_at_byte(1) gives the x of the glyph after it.
        if (!seen.emplace(run.rawFont().familyName(), indexes[k], p.x(), p.y()).second) continue;
        LineGlyph g;
        g.run.setRawFont(sized);
        g.run.setGlyphIndexes({indexes[k]});
        // The run sits at zero because paint_glyph supplies the whole position.
        g.run.setPositions({QPointF(0, 0)});
        g.x = static_cast<float>(p.x()) * scale;
        // Layout positions count from the top of the line; subtracting the baseline gives 0 for an
        // ordinary glyph.
        g.y = static_cast<float>(p.y() - baseline) * scale;
        g.byte_index = bytes[static_cast<size_t>(at)];
        g.color = color;
        out.glyphs.push_back(std::move(g));
      }
    }
    at = next;
  }
  // Glyphs were gathered in text order, which differs from visual order in right-to-left text. A
  // stable sort keeps glyphs with the same x in the order they were found.
  std::stable_sort(out.glyphs.begin(), out.glyphs.end(),
                   [](const LineGlyph& a, const LineGlyph& b) { return a.x < b.x; });
  return out;
}

void paint_glyph(Painter& painter, const LineGlyph& glyph, Point origin, const Hsla& color,
                 const GlyphEffect& effect) {
  // Capped at 1 only from above; zero and negative values return on the next line.
  const float opacity = std::min(effect.opacity, 1.f);
  if (opacity <= 0 || color.is_transparent() || glyph.run.glyphIndexes().isEmpty()) return;
  QPainter& qp = painter.qt();
  const QPointF at = (origin + Point{glyph.x, glyph.y} + effect.offset).to_qt();
  const double old = qp.opacity();
  // Multiplied into the painter's opacity so that fades already in force still apply, then put
  // back at the end.
  qp.setOpacity(old * opacity);
  if (effect.blur > 0 && !glyph.color) {
    paint_blurred_glyph(qp, glyph.run, at, color.to_qcolor(), effect.blur, painter.scale_factor());
  } else {
    qp.setPen(color.to_qcolor());
    qp.drawGlyphRun(at, glyph.run);
  }
  qp.setOpacity(old);
}

Element video_surface(FrameSupplier frames, ObjectFit fit) {
  return custom(std::make_shared<VideoSurface>(std::move(frames), fit));
}

}  // namespace kit
