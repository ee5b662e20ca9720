// Measures the flexbox engine on nested boxes sized by their content: twenty blocks of rows and
// columns nested eight deep, each box holding a wrapping label, the next box and a note, laid
// out in a 1440 x 900 window with real text. Each frame builds a fresh tree (not timed) and lays
// it out (timed). Prints "kit.deep_layout_ms: X", the median over the frames, in milliseconds.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "bench/timing.h"
#include "kit/element.h"
#include "kit/layout.h"
#include "kit/text.h"

namespace {

using namespace kit;

constexpr int kBlocks = 20;
constexpr int kDepth = 8;
constexpr int kWarmUpFrames = 3;
constexpr int kFrames = 31;
constexpr Size kViewport{1440, 900};

// Measures text leaves the way a window does.
class TextHost : public LayoutHost {
 public:
  explicit TextHost(TextSystem& text) : text_(text) {}

  Size measure_leaf(Node& leaf, std::optional<float> known_width, std::optional<float>,
                    float available_width, float) override {
    if (leaf.kind != NodeKind::Text) return {};
    return text_.measure(leaf.content, leaf.text, known_width, available_width);
  }

 private:
  TextSystem& text_;
};

// Rows and columns in turn, each sized by its content.
Element nested(int block, int level) {
  auto box = div().p(6).gap(4).rounded(6).border(1);
  if (level % 2 == 0) {
    box.flex_row().items_start();
  } else {
    box.flex_col();
  }
  box.child(div().text_size(12).child("Block " + std::to_string(block) + ", level " +
                                      std::to_string(level) + ": a label that may wrap"));
  if (level + 1 < kDepth) box.child(nested(block, level + 1));
  box.child(div().text_size(11).child("note " + std::to_string(level)));
  return box;
}

Element frame_tree() {
  auto root = div().size_full().flex_col().items_start().gap(8).p(16);
  for (int b = 0; b < kBlocks; ++b) root.child(nested(b, 0));
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  TextSystem text;
  TextHost host(text);

  std::vector<double> samples;
  for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
    Element root = frame_tree();
    cascade_text(*root.node(), TextStyle{});
    auto start = bench::Clock::now();
    compute_layout(*root.node(), kViewport, host);
    double ms = bench::ms_since(start);
    text.end_frame();
    if (frame >= kWarmUpFrames) samples.push_back(ms);
  }
  std::printf("kit.deep_layout_ms: %.3f\n", bench::median(samples));
  std::fflush(stdout);
  return 0;
}
