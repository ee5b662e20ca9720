#include "kit/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kit {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
using OptF = std::optional<float>;

float clampf(float v, float lo, float hi) {
  return std::max(lo, std::min(v, hi));
}

// Padding, border and margin of one box, in px.
struct BoxModel {
  float pad_l = 0, pad_r = 0, pad_t = 0, pad_b = 0;
  float mar_l = 0, mar_r = 0, mar_t = 0, mar_b = 0;
  float bor_l = 0, bor_r = 0, bor_t = 0, bor_b = 0;

  float inset_w() const { return pad_l + pad_r + bor_l + bor_r; }
  float inset_h() const { return pad_t + pad_b + bor_t + bor_b; }
};

// Percentages of padding and margin are taken of the containing block's width, as in CSS.
BoxModel box_model(const Style& s, OptF cb_w) {
  auto r = [&](const Length& l) { return l.resolve(cb_w).value_or(0.f); };
  BoxModel b;
  b.pad_l = std::max(0.f, r(s.padding.left));
  b.pad_r = std::max(0.f, r(s.padding.right));
  b.pad_t = std::max(0.f, r(s.padding.top));
  b.pad_b = std::max(0.f, r(s.padding.bottom));
  b.mar_l = r(s.margin.left);
  b.mar_r = r(s.margin.right);
  b.mar_t = r(s.margin.top);
  b.mar_b = r(s.margin.bottom);
  b.bor_l = s.border_widths.left;
  b.bor_r = s.border_widths.right;
  b.bor_t = s.border_widths.top;
  b.bor_b = s.border_widths.bottom;
  return b;
}

struct Input {
  OptF known_w, known_h;  // border-box sizes the parent fixed
  float avail_w = kInf;   // space for the border box when sized by content
  float avail_h = kInf;
  OptF cb_w, cb_h;         // containing block, for fractions
  bool content_w = false;  // size by content alone, ignoring the specified width
  bool content_h = false;
};

bool in_flow(const Node& n) {
  return n.style.display != Display::None && n.style.position != Position::Absolute;
}

bool is_leaf(const Node& n) {
  switch (n.kind) {
    case NodeKind::Text:
    case NodeKind::Image:
    case NodeKind::Svg:
    case NodeKind::Canvas:
      return true;
    default:
      return n.children.empty();
  }
}

// Whether a box's own lengths are fractions of its containing block, along each axis: only then
// does the containing block change what the box measures (its children resolve their fractions
// against the box itself).
bool uses_containing_width(const Style& s) {
  auto frac = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
  const auto& p = s.padding;
  const auto& m = s.margin;
  return frac(s.width) || frac(s.min_width) || frac(s.max_width) || frac(p.left) || frac(p.right) ||
         frac(p.top) || frac(p.bottom) || frac(m.left) || frac(m.right) || frac(m.top) ||
         frac(m.bottom);
}

bool uses_containing_height(const Style& s) {
  auto frac = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
  return frac(s.height) || frac(s.min_height) || frac(s.max_height);
}

// The sizes measured during one layout, per node and per constraint. A box sized by its content
// is measured under a handful of constraints (its largest and smallest content, then the size its
// parent settles on), and every measurement of a container measures its children again: without
// an entry for each constraint, the measurements of a leaf multiply with every level of boxes. The
// entries hold for one `compute_layout` only (it empties them first), so a tree built anew, or
// changed, is measured anew.
class MeasureCache {
 public:
  // Everything a measurement depends on besides the subtree: the box's own width and height where
  // they are known (from its parent or its style), the room for its content where that is used,
  // and the containing block where the box's own lengths are fractions of it.
  struct Key {
    float width, height, room_w, room_h, cb_w, cb_h;
    bool operator==(const Key&) const = default;
  };

  static Key key_of(const Node& n, const Input& in, OptF width, OptF height, OptF room_w,
                    OptF room_h) {
    auto cb = [](OptF v, bool used) { return used ? v.value_or(kNone) : kUnused; };
    return {width.value_or(kNone),
            height.value_or(kNone),
            room_w.value_or(kUnused),
            room_h.value_or(kUnused),
            cb(in.cb_w, uses_containing_width(n.style)),
            cb(in.cb_h, uses_containing_height(n.style))};
  }

  void clear() {
    // A table grown for one large tree (the first frame of a long list, before it knows its
    // viewport) is let go: emptying it every layout would cost a pass over all its buckets.
    const size_t used = heads_.size();
    heads_.clear();
    if (heads_.bucket_count() > kSpareBuckets * (used + kMinBuckets)) {
      heads_ = {};
      heads_.reserve(used);
    }
    entries_.clear();
  }

  std::optional<Size> find(const Node& n, const Key& key) const {
    auto head = heads_.find(&n);
    if (head == heads_.end()) return std::nullopt;
    for (uint32_t i = head->second; i != kEnd; i = entries_[i].next) {
      if (entries_[i].key == key) return entries_[i].out;
    }
    return std::nullopt;
  }

  void store(const Node& n, const Key& key, Size out) {
    auto head = heads_.try_emplace(&n, kEnd).first;
    entries_.push_back({key, out, head->second});
    head->second = static_cast<uint32_t>(entries_.size() - 1);
  }

 private:
  // Sizes are never negative, so negative values mark what is not a size.
  static constexpr float kNone = -1;    // not known
  static constexpr float kUnused = -2;  // what the measurement does not depend on
  static constexpr uint32_t kEnd = std::numeric_limits<uint32_t>::max();
  // The table is let go once it has this many times the buckets the last layout needed.
  static constexpr size_t kSpareBuckets = 8;
  static constexpr size_t kMinBuckets = 1024;

  struct Entry {
    Key key;
    Size out;
    uint32_t next;  // the node's previous entry, or kEnd
  };
  std::unordered_map<const Node*, uint32_t> heads_;
  std::vector<Entry> entries_;
};

// A flex item while its container is laid out.
struct Item {
  Node* node;
  BoxModel box;
  float margin_main, margin_cross, margin_main_start, margin_cross_start;
  OptF spec_main, spec_cross;
  float min_cross, max_main, max_cross;
  float inset_main, inset_cross;  // padding + border
  float base = 0;
  float hypo = 0;
  float target = 0;
  float cross = 0;
  std::optional<float> min_main;  // computed lazily
  bool min_known = false;
  bool frozen = false;
  bool stretch = false;
  Align align = Align::Stretch;
  float violation = 0;
  Input measure_in;  // how the item is measured along the main axis
};
// A line of flex items, items[begin, end).
struct Line {
  size_t begin, end;
  float cross = 0;
  float offset = 0;
};

// The items and lines of one container.
struct Scratch {
  std::vector<Item> items;
  std::vector<Line> lines;
};

}  // namespace

struct LayoutMemory {
  MeasureCache cache;
  std::vector<std::unique_ptr<Scratch>> pool;  // per depth of containers
};

namespace {

class Engine {
 public:
  Engine(LayoutHost& host, LayoutMemory& memory)
      : host_(host), cache_(memory.cache), pool_(memory.pool) {}

  Size compute(Node& n, const Input& in, bool perform);
  void place_absolute(Node& n, Size size, const BoxModel& b);

 private:
  // Scratch vectors per depth of containers, reused across the tree.
  struct Lease {
    Engine& engine;
    Scratch& scratch;
    ~Lease() { --engine.depth_; }
  };
  Lease lease() {
    if (depth_ == pool_.size()) pool_.push_back(std::make_unique<Scratch>());
    Scratch& s = *pool_[depth_++];
    s.items.clear();
    s.lines.clear();
    return {*this, s};
  }

  Size measure(Node& n, const Input& in) { return compute(n, in, false); }
  float item_min_main(Item& it, bool row, const Input& child_in);
  void resolve_flexible(std::vector<Item>& items, const Line& line, float space, float gap,
                        bool row);

  LayoutHost& host_;
  MeasureCache& cache_;
  std::vector<std::unique_ptr<Scratch>>& pool_;
  size_t depth_ = 0;
};

float Engine::item_min_main(Item& it, bool row, const Input& child_in) {
  if (it.min_known) return *it.min_main;
  it.min_known = true;
  const Style& cs = it.node->style;
  Overflow ov = row ? cs.overflow_x : cs.overflow_y;
  float m = it.inset_main;
  if (ov == Overflow::Visible) {
    // The automatic minimum: the item's min-content size, never above its specified size.
    Input in = child_in;
    if (row) {
      in.known_w.reset();
      in.avail_w = 0;
      in.content_w = true;
    } else {
      in.known_h.reset();
      in.avail_h = 0;
      in.content_h = true;
    }
    Size s = measure(*it.node, in);
    float content_min = row ? s.width : s.height;
    if (it.spec_main) content_min = std::min(content_min, *it.spec_main);
    m = std::max(m, std::min(content_min, it.max_main));
  }
  it.min_main = m;
  return m;
}

void Engine::resolve_flexible(std::vector<Item>& items, const Line& line, float space, float gap,
                              bool row) {
  size_t n = line.end - line.begin;
  if (n == 0) return;
  float gaps = gap * static_cast<float>(n - 1);
  float sum_hypo = 0;
  for (size_t i = line.begin; i < line.end; ++i) sum_hypo += items[i].hypo + items[i].margin_main;
  bool growing = sum_hypo + gaps < space;

  for (size_t i = line.begin; i < line.end; ++i) {
    Item& it = items[i];
    const Style& cs = it.node->style;
    float factor = growing ? cs.grow : cs.shrink;
    it.target = it.hypo;
    it.frozen = factor == 0 || (growing && it.base > it.hypo) || (!growing && it.base < it.hypo);
  }
  auto free_space = [&] {
    float used = gaps;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      used += (it.frozen ? it.target : it.base) + it.margin_main;
    }
    return space - used;
  };
  float initial_free = free_space();

  for (int round = 0; round < 32; ++round) {
    bool all_frozen = true;
    for (size_t i = line.begin; i < line.end; ++i) all_frozen &= items[i].frozen;
    if (all_frozen) break;

    float remaining = free_space();
    float factor_sum = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      if (!items[i].frozen) {
        factor_sum += growing ? items[i].node->style.grow : items[i].node->style.shrink;
      }
    }
    if (factor_sum < 1) {
      float scaled = initial_free * factor_sum;
      if (std::abs(scaled) < std::abs(remaining)) remaining = scaled;
    }

    if (growing) {
      for (size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        it.target =
            factor_sum > 0 ? it.base + remaining * it.node->style.grow / factor_sum : it.base;
      }
    } else {
      float scaled_sum = 0;
      for (size_t i = line.begin; i < line.end; ++i) {
        if (!items[i].frozen) {
          scaled_sum += items[i].node->style.shrink * (items[i].base - items[i].inset_main);
        }
      }
      for (size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        float scaled = it.node->style.shrink * (it.base - it.inset_main);
        it.target = scaled_sum > 0 ? it.base + remaining * scaled / scaled_sum : it.base;
      }
    }

    float total_violation = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      float lo = item_min_main(it, row, it.measure_in);
      float clamped = clampf(it.target, lo, std::max(lo, it.max_main));
      it.violation = clamped - it.target;
      total_violation += it.violation;
      it.target = clamped;
    }
    for (size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      if (std::abs(total_violation) < 1e-4f || (total_violation > 0 && it.violation > 0) ||
          (total_violation < 0 && it.violation < 0)) {
        it.frozen = true;
      }
    }
  }
}

Size Engine::compute(Node& n, const Input& in, bool perform) {
  const Style& s = n.style;
  if (s.display == Display::None) {
    n.layout.size = {};
    return {};
  }
  BoxModel b = box_model(s, in.cb_w);
  const float inset_w = b.inset_w();
  const float inset_h = b.inset_h();

  const float min_w = std::max(inset_w, s.min_width.resolve(in.cb_w).value_or(0.f));
  const float min_h = std::max(inset_h, s.min_height.resolve(in.cb_h).value_or(0.f));
  const float max_w = std::max(min_w, s.max_width.resolve(in.cb_w).value_or(kInf));
  const float max_h = std::max(min_h, s.max_height.resolve(in.cb_h).value_or(kInf));

  OptF spec_w = in.known_w;
  if (!spec_w && !in.content_w) {
    if (auto w = s.width.resolve(in.cb_w)) spec_w = clampf(*w, min_w, max_w);
  }
  OptF spec_h = in.known_h;
  if (!spec_h && !in.content_h) {
    if (auto h = s.height.resolve(in.cb_h)) spec_h = clampf(*h, min_h, max_h);
  }
  if (spec_w) spec_w = std::max(*spec_w, inset_w);
  if (spec_h) spec_h = std::max(*spec_h, inset_h);

  // The room for the content of a box sized by it.
  const float room_w = std::max(0.f, std::min(in.avail_w, max_w) - inset_w);
  const float room_h = std::max(0.f, std::min(in.avail_h, max_h) - inset_h);
  const bool leaf = is_leaf(n);

  std::optional<MeasureCache::Key> key;
  if (!perform) {
    if (spec_w && spec_h) return {*spec_w, *spec_h};
    // A container lays its content out in the size it has, whatever the room; a leaf's measure
    // is told both.
    key = MeasureCache::key_of(n, in, spec_w, spec_h, spec_w && !leaf ? OptF() : room_w,
                               spec_h && !leaf ? OptF() : room_h);
    if (auto cached = cache_.find(n, *key)) return *cached;
  }

  if (leaf) {
    OptF kw = spec_w ? OptF(*spec_w - inset_w) : std::nullopt;
    OptF kh = spec_h ? OptF(*spec_h - inset_h) : std::nullopt;
    Size content;
    if (n.kind != NodeKind::Div && (!kw || !kh))
      content = host_.measure_leaf(n, kw, kh, room_w, room_h);
    Size out{spec_w ? *spec_w : clampf(content.width + inset_w, min_w, max_w),
             spec_h ? *spec_h : clampf(content.height + inset_h, min_h, max_h)};
    n.layout.size = out;
    n.layout.content = {out.width - inset_w, out.height - inset_h};
    if (key) cache_.store(n, *key, out);
    return out;
  }

  const bool flex = s.display == Display::Flex;
  const bool row = flex && s.direction == FlexDirection::Row;
  const bool wrap = flex && s.wrap == FlexWrap::Wrap;

  OptF inner_w, inner_h;
  float avail_inner_w = room_w;
  float avail_inner_h = room_h;
  if (spec_w) {
    inner_w = *spec_w - inset_w;
    avail_inner_w = *spec_w - inset_w;
  }
  if (spec_h) {
    inner_h = *spec_h - inset_h;
    avail_inner_h = *spec_h - inset_h;
  }

  const OptF inner_main = row ? inner_w : inner_h;
  const OptF inner_cross = row ? inner_h : inner_w;
  const float avail_main = row ? avail_inner_w : avail_inner_h;
  const float avail_cross = row ? avail_inner_h : avail_inner_w;
  const float gap_main = row ? s.gap_x : s.gap_y;
  const float gap_cross = row ? s.gap_y : s.gap_x;
  const float c_min_main = row ? min_w : min_h;
  const float c_max_main = row ? max_w : max_h;
  const float c_min_cross = row ? min_h : min_w;
  const float c_max_cross = row ? max_h : max_w;
  const float c_inset_main = row ? inset_w : inset_h;
  const float c_inset_cross = row ? inset_h : inset_w;

  const bool min_content = !inner_main && avail_main == 0;
  Input child_proto;
  child_proto.cb_w = inner_w;
  child_proto.cb_h = inner_h;

  // Flex items with their base and hypothetical main sizes.
  Lease scratch = lease();
  std::vector<Item>& items = scratch.scratch.items;
  for (auto& cp : n.children) {
    Node& c = *cp;
    if (!in_flow(c)) continue;
    const Style& cs = c.style;
    Item it{};
    it.node = &c;
    it.box = box_model(cs, inner_w);
    it.margin_main = row ? it.box.mar_l + it.box.mar_r : it.box.mar_t + it.box.mar_b;
    it.margin_cross = row ? it.box.mar_t + it.box.mar_b : it.box.mar_l + it.box.mar_r;
    it.margin_main_start = row ? it.box.mar_l : it.box.mar_t;
    it.margin_cross_start = row ? it.box.mar_t : it.box.mar_l;
    it.inset_main = row ? it.box.inset_w() : it.box.inset_h();
    it.inset_cross = row ? it.box.inset_h() : it.box.inset_w();
    const Length& main_len = row ? cs.width : cs.height;
    const Length& cross_len = row ? cs.height : cs.width;
    const Length& min_cross_len = row ? cs.min_height : cs.min_width;
    const Length& max_main_len = row ? cs.max_width : cs.max_height;
    const Length& max_cross_len = row ? cs.max_height : cs.max_width;
    OptF cb_main = row ? inner_w : inner_h;
    OptF cb_cross = row ? inner_h : inner_w;
    it.min_cross = std::max(it.inset_cross, min_cross_len.resolve(cb_cross).value_or(0.f));
    it.max_main = max_main_len.resolve(cb_main).value_or(kInf);
    it.max_cross = std::max(it.min_cross, max_cross_len.resolve(cb_cross).value_or(kInf));
    it.spec_main = main_len.resolve(cb_main);
    it.spec_cross = cross_len.resolve(cb_cross);
    if (it.spec_cross) it.spec_cross = clampf(*it.spec_cross, it.min_cross, it.max_cross);
    it.align = flex ? cs.align_self.value_or(s.align_items) : Align::Stretch;
    bool cross_auto_margin = false;
    it.stretch = it.align == Align::Stretch && !it.spec_cross && !cross_auto_margin;
    if (auto m = (row ? cs.min_width : cs.min_height).resolve(cb_main)) {
      it.min_main = std::max(it.inset_main, *m);
      it.min_known = true;
    }

    // The cross size known while measuring: stretched items of a single line fill it.
    OptF measure_cross = it.spec_cross;
    if (!measure_cross && it.stretch && !wrap && inner_cross) {
      measure_cross = clampf(*inner_cross - it.margin_cross, it.min_cross, it.max_cross);
    }
    Input cin = child_proto;
    if (row) {
      cin.known_h = measure_cross;
      cin.avail_h = std::max(0.f, avail_cross - it.margin_cross);
    } else {
      cin.known_w = measure_cross;
      cin.avail_w = std::max(0.f, avail_cross - it.margin_cross);
    }

    it.measure_in = cin;
    bool content_base = false;
    bool from_spec = false;
    OptF basis = cs.basis.resolve(inner_main);
    if (basis && flex) {
      it.base = *basis;
    } else if (it.spec_main) {
      it.base = *it.spec_main;
      from_spec = true;
    } else {
      // Max-content, or min-content while the container itself is measured that way.
      Input base_in = cin;
      if (row) {
        base_in.avail_w = min_content ? 0 : kInf;
      } else {
        base_in.avail_h = min_content ? 0 : kInf;
      }
      Size sz = measure(c, base_in);
      it.base = row ? sz.width : sz.height;
      content_base = true;
    }
    it.base = std::max(it.base, it.inset_main);
    if (!flex) {
      it.min_main = it.base;
      it.min_known = true;
      it.max_main = it.base;
    }
    if (!it.min_known && (content_base || from_spec)) {
      // The automatic minimum (measured only if the item has to shrink) is at most the base
      // here: of an item sized by its content it is the item's smallest size, and of an item
      // with a size of its own it is never above that size.
      it.hypo = std::max(it.inset_main, std::min(it.base, it.max_main));
    } else {
      float lo = item_min_main(it, row, cin);
      it.hypo = clampf(it.base, lo, std::max(lo, it.max_main));
    }
    items.push_back(std::move(it));
  }

  // Lines.
  std::vector<Line>& lines = scratch.scratch.lines;
  {
    float limit = inner_main ? *inner_main : avail_main;
    size_t begin = 0;
    float used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      float size = items[i].hypo + items[i].margin_main;
      if (wrap && i > begin && used + gap_main + size > limit + 1e-3f) {
        lines.push_back({begin, i});
        begin = i;
        used = 0;
      }
      used += (i > begin ? gap_main : 0) + size;
    }
    lines.push_back({begin, items.size()});
  }

  // The container's inner main size.
  float container_main;
  if (inner_main) {
    container_main = *inner_main;
  } else {
    float longest = 0;
    for (auto& l : lines) {
      float used = 0;
      for (size_t i = l.begin; i < l.end; ++i) used += items[i].hypo + items[i].margin_main;
      if (l.end > l.begin) used += gap_main * static_cast<float>(l.end - l.begin - 1);
      longest = std::max(longest, used);
    }
    // Sized by its content: the longest line, and all the room there is once it wraps.
    container_main = longest;
    if (lines.size() > 1 && std::isfinite(avail_main))
      container_main = std::max(longest, avail_main);
    container_main = clampf(container_main + c_inset_main, c_min_main, c_max_main) - c_inset_main;
  }

  for (auto& l : lines) resolve_flexible(items, l, container_main, gap_main, row);

  if (!inner_main) {
    // Items that could not shrink enough widen a container sized by its content.
    float longest = 0;
    for (auto& l : lines) {
      float used = 0;
      for (size_t i = l.begin; i < l.end; ++i) used += items[i].target + items[i].margin_main;
      if (l.end > l.begin) used += gap_main * static_cast<float>(l.end - l.begin - 1);
      longest = std::max(longest, used);
    }
    container_main =
        clampf(std::max(container_main, longest) + c_inset_main, c_min_main, c_max_main) -
        c_inset_main;
  }

  // Hypothetical cross sizes and line cross sizes.
  for (auto& l : lines) {
    float line_cross = 0;
    for (size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      OptF known_cross = it.spec_cross;
      if (!known_cross && it.stretch && !wrap && inner_cross) {
        known_cross = clampf(*inner_cross - it.margin_cross, it.min_cross, it.max_cross);
      }
      if (known_cross) {
        it.cross = *known_cross;
      } else {
        Input cin = child_proto;
        if (row) {
          cin.known_w = it.target;
          cin.avail_h = std::max(0.f, avail_cross - it.margin_cross);
        } else {
          cin.known_h = it.target;
          cin.avail_w = std::max(0.f, avail_cross - it.margin_cross);
        }
        Size sz = measure(*it.node, cin);
        it.cross = clampf(row ? sz.height : sz.width, it.min_cross, it.max_cross);
      }
      line_cross = std::max(line_cross, it.cross + it.margin_cross);
    }
    l.cross = line_cross;
  }
  if (!wrap && inner_cross) lines[0].cross = *inner_cross;

  float container_cross;
  float lines_cross = 0;
  for (auto& l : lines) lines_cross += l.cross;
  lines_cross += gap_cross * static_cast<float>(lines.size() - 1);
  if (inner_cross) {
    container_cross = *inner_cross;
  } else {
    container_cross = clampf(lines_cross + c_inset_cross, c_min_cross, c_max_cross) - c_inset_cross;
    if (!wrap) lines[0].cross = container_cross;
  }

  // Lines along the cross axis.
  {
    float free = container_cross - lines_cross;
    size_t nl = lines.size();
    float start = 0, between = gap_cross;
    if (wrap) {
      switch (s.align_content) {
        case AlignContent::Stretch:
          if (free > 0)
            for (auto& l : lines) l.cross += free / static_cast<float>(nl);
          break;
        case AlignContent::Start:
          break;
        case AlignContent::Center:
          start = free / 2;
          break;
        case AlignContent::End:
          start = free;
          break;
        case AlignContent::SpaceBetween:
          if (nl > 1 && free > 0) between += free / static_cast<float>(nl - 1);
          break;
        case AlignContent::SpaceAround:
          if (free > 0) {
            start = free / static_cast<float>(2 * nl);
            between += free / static_cast<float>(nl);
          }
          break;
      }
    }
    float pos = start;
    for (auto& l : lines) {
      l.offset = pos;
      pos += l.cross + between;
    }
  }

  // Stretch.
  for (auto& l : lines) {
    for (size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      if (it.stretch) it.cross = clampf(l.cross - it.margin_cross, it.min_cross, it.max_cross);
    }
  }

  Size out{row ? container_main + inset_w : container_cross + inset_w,
           row ? container_cross + inset_h : container_main + inset_h};
  if (spec_w) out.width = *spec_w;
  if (spec_h) out.height = *spec_h;
  n.layout.size = out;

  if (key) {
    cache_.store(n, *key, out);
    return out;
  }

  // Positions.
  const float pad_main_start = row ? b.bor_l + b.pad_l : b.bor_t + b.pad_t;
  const float pad_cross_start = row ? b.bor_t + b.pad_t : b.bor_l + b.pad_l;
  float content_right = 0, content_bottom = 0;
  for (auto& l : lines) {
    size_t count = l.end - l.begin;
    float used = 0;
    for (size_t i = l.begin; i < l.end; ++i) used += items[i].target + items[i].margin_main;
    if (count > 0) used += gap_main * static_cast<float>(count - 1);
    float free = container_main - used;
    float start = 0, between = gap_main;
    switch (flex ? s.justify : Justify::Start) {
      case Justify::Start:
        break;
      case Justify::Center:
        start = free / 2;
        break;
      case Justify::End:
        start = free;
        break;
      case Justify::SpaceBetween:
        if (count > 1 && free > 0) between += free / static_cast<float>(count - 1);
        break;
      case Justify::SpaceAround:
        if (free > 0 && count > 0) {
          start = free / static_cast<float>(2 * count);
          between += free / static_cast<float>(count);
        }
        break;
      case Justify::SpaceEvenly:
        if (free > 0 && count > 0) {
          start = free / static_cast<float>(count + 1);
          between += free / static_cast<float>(count + 1);
        }
        break;
    }
    float pos = pad_main_start + start;
    for (size_t i = l.begin; i < l.end; ++i) {
      Item& it = items[i];
      Node& c = *it.node;
      float main_pos = pos + it.margin_main_start;
      float slack = l.cross - it.cross - it.margin_cross;
      float cross_off = 0;
      switch (it.align) {
        case Align::Start:
        case Align::Stretch:
          break;
        case Align::Center:
          cross_off = slack / 2;
          break;
        case Align::End:
          cross_off = slack;
          break;
      }
      float cross_pos = pad_cross_start + l.offset + cross_off + it.margin_cross_start;
      Input cin = child_proto;
      cin.known_w = row ? it.target : it.cross;
      cin.known_h = row ? it.cross : it.target;
      Size sz = compute(c, cin, true);
      Point local = row ? Point{main_pos, cross_pos} : Point{cross_pos, main_pos};
      // Relative offsets.
      const auto& ins = c.style.inset;
      if (auto v = ins.left.resolve(inner_w)) {
        local.x += *v;
      } else if (auto r = ins.right.resolve(inner_w)) {
        local.x -= *r;
      }
      if (auto v = ins.top.resolve(inner_h)) {
        local.y += *v;
      } else if (auto r = ins.bottom.resolve(inner_h)) {
        local.y -= *r;
      }
      c.layout.local = local;
      content_right = std::max(content_right, local.x + sz.width + it.box.mar_r);
      content_bottom = std::max(content_bottom, local.y + sz.height + it.box.mar_b);
      pos += it.target + it.margin_main + between;
    }
  }

  for (auto& cp : n.children) {
    Node& c = *cp;
    if (c.style.display == Display::None || c.style.position != Position::Absolute) continue;
    place_absolute(c, out, b);
    content_right = std::max(content_right, c.layout.local.x + c.layout.size.width);
    content_bottom = std::max(content_bottom, c.layout.local.y + c.layout.size.height);
  }
  n.layout.content = {std::max(0.f, content_right + b.pad_r - b.bor_l),
                      std::max(0.f, content_bottom + b.pad_b - b.bor_t)};
  return out;
}

void Engine::place_absolute(Node& c, Size parent, const BoxModel& pb) {
  const Style& cs = c.style;
  float cb_w = std::max(0.f, parent.width - pb.bor_l - pb.bor_r);
  float cb_h = std::max(0.f, parent.height - pb.bor_t - pb.bor_b);
  BoxModel cb = box_model(cs, cb_w);
  OptF l = cs.inset.left.resolve(cb_w), r = cs.inset.right.resolve(cb_w);
  OptF t = cs.inset.top.resolve(cb_h), bo = cs.inset.bottom.resolve(cb_h);

  const float min_w = std::max(cb.inset_w(), cs.min_width.resolve(cb_w).value_or(0.f));
  const float min_h = std::max(cb.inset_h(), cs.min_height.resolve(cb_h).value_or(0.f));
  const float max_w = std::max(min_w, cs.max_width.resolve(cb_w).value_or(kInf));
  const float max_h = std::max(min_h, cs.max_height.resolve(cb_h).value_or(kInf));
  OptF w = cs.width.resolve(cb_w);
  if (!w && l && r) w = cb_w - *l - *r - cb.mar_l - cb.mar_r;
  OptF h = cs.height.resolve(cb_h);
  if (!h && t && bo) h = cb_h - *t - *bo - cb.mar_t - cb.mar_b;
  if (w) w = clampf(*w, min_w, max_w);
  if (h) h = clampf(*h, min_h, max_h);

  Input in;
  in.cb_w = cb_w;
  in.cb_h = cb_h;
  in.known_w = w;
  in.known_h = h;
  in.avail_w = std::max(0.f, cb_w - l.value_or(0) - r.value_or(0) - cb.mar_l - cb.mar_r);
  in.avail_h = std::max(0.f, cb_h - t.value_or(0) - bo.value_or(0) - cb.mar_t - cb.mar_b);
  if (!w || !h) {
    Size sz = compute(c, in, false);
    in.known_w = sz.width;
    in.known_h = sz.height;
  }
  Size sz = compute(c, in, true);
  float x, y;
  if (l) {
    x = pb.bor_l + *l + cb.mar_l;
  } else if (r) {
    x = parent.width - pb.bor_r - *r - cb.mar_r - sz.width;
  } else {
    x = pb.bor_l + pb.pad_l + cb.mar_l;
  }
  if (t) {
    y = pb.bor_t + *t + cb.mar_t;
  } else if (bo) {
    y = parent.height - pb.bor_b - *bo - cb.mar_b - sz.height;
  } else {
    y = pb.bor_t + pb.pad_t + cb.mar_t;
  }
  c.layout.local = {x, y};
}

// Window bounds, rounded to whole pixels from unrounded positions, and scrolling.
void place(Node& n, Point parent_origin, Point scroll) {
  Point origin = parent_origin + n.layout.local + scroll;
  float l = std::round(origin.x), t = std::round(origin.y);
  float r = std::round(origin.x + n.layout.size.width);
  float b = std::round(origin.y + n.layout.size.height);
  n.layout.bounds = {{l, t}, {r - l, b - t}};

  Point child_scroll;
  if (ScrollHandle* scroll = n.scroll()) {
    const Style& s = n.style;
    float view_w = n.layout.size.width - s.border_widths.left - s.border_widths.right;
    float view_h = n.layout.size.height - s.border_widths.top - s.border_widths.bottom;
    Point max{
        s.overflow_x == Overflow::Scroll ? std::max(0.f, n.layout.content.width - view_w) : 0,
        s.overflow_y == Overflow::Scroll ? std::max(0.f, n.layout.content.height - view_h) : 0};
    scroll->set_layout(n.layout.bounds, n.layout.content, max);
    child_scroll = scroll->offset();
  }
  // What the element and its descendants may paint, for culling.
  Bounds visual = n.layout.bounds;
  for (const auto& sh : n.style.shadows) {
    visual =
        visual.unite(n.layout.bounds.offset(sh.offset).inflate(sh.spread + sh.blur * 1.5f + 1));
  }
  Bounds kids;
  for (auto& c : n.children) {
    if (c->style.display == Display::None) continue;
    place(*c, origin, child_scroll);
    kids = kids.unite(c->layout.visual);
  }
  if (n.style.clips()) kids = kids.intersect(n.layout.bounds);
  n.layout.visual = visual.unite(kids);
  if (n.x && n.x->on_layout) n.x->on_layout(n.layout.bounds);
}

}  // namespace

void cascade_text(Node& root, const TextStyle& base) {
  root.text = base;
  root.style.text.apply_to(root.text);
  for (auto& c : root.children) cascade_text(*c, root.text);
}

LayoutHost::LayoutHost() = default;
LayoutHost::~LayoutHost() = default;

void compute_layout(Node& root, Size viewport, LayoutHost& host) {
  // Taken for the layout, so that a layout started from inside this one gets memory of its own.
  std::unique_ptr<LayoutMemory> memory = std::move(host.memory_);
  if (!memory) memory = std::make_unique<LayoutMemory>();
  memory->cache.clear();
  Engine engine(host, *memory);
  Input in;
  in.known_w = viewport.width;
  in.known_h = viewport.height;
  in.avail_w = viewport.width;
  in.avail_h = viewport.height;
  in.cb_w = viewport.width;
  in.cb_h = viewport.height;
  engine.compute(root, in, true);
  root.layout.local = {};
  place(root, {}, {});
  host.memory_ = std::move(memory);
}

}  // namespace kit
