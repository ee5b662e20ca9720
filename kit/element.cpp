/*
 * Builds element trees through chained calls: a free function such as text() or img() makes a Node
 * of one kind, and the Element setters fill it in and return the same handle. Nothing is laid out
 * or drawn here; the calls store data, callbacks and styles on the node. Parts that few nodes need
 * are created by Node::interactivity() and Node::extra() in the first setter that uses them.
 * child() joins nodes into a tree and clones a node that already has a parent.
 */
#include "kit/element.h"

#include <memory_resource>
#include <mutex>

#include <QtGlobal>

namespace kit {

namespace {

// A pool for elements: every frame frees one tree and builds the next, and a pool keeps their
// memory at hand. Elements are made on the main thread, but the lock lets any thread free one.
class NodePool final : public std::pmr::memory_resource {
 private:
  void* do_allocate(size_t bytes, size_t align) override {
    std::lock_guard lock(mutex_);
    return pool_.allocate(bytes, align);
  }
  void do_deallocate(void* p, size_t bytes, size_t align) override {
    // Freeing a tree does not nest this lock: the control block made by allocate_shared destroys
    // the node, and so lets go of its children, before it hands its own block back.
    std::lock_guard lock(mutex_);
    pool_.deallocate(p, bytes, align);
  }
  // Compares identity, because a block has to go back to the pool that handed it out.
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  std::mutex mutex_;
  // Does no locking of its own, so touch it only with mutex_ held.
  std::pmr::unsynchronized_pool_resource pool_;
};

// A fresh copy of an element and everything inside it, as built (before any frame used it).
std::shared_ptr<Node> clone_tree(const Node& n) {
  // The per-frame fields (text, key, gid, own_gid, layout) keep their defaults, and so does
  // attached, which child() sets on the root of the copy when placing it.
  auto c = make_node(n.kind);
  c->fit = n.fit;
  c->id = n.id;
  c->style = n.style;
  c->content = n.content;
  if (n.ia) c->ia = std::make_unique<Interactivity>(*n.ia);
  // A memberwise copy: custom is a shared_ptr, so both nodes end up driving the same CustomElement
  // object.
  if (n.x) c->x = std::make_unique<NodeExtra>(*n.x);
  c->children.reserve(n.children.size());
  for (const auto& child : n.children) {
    auto copy = clone_tree(*child);
    // Inner copies already have a parent; without the mark, placing one elsewhere would share it
    // instead of cloning it.
    copy->attached = true;
    c->children.push_back(std::move(copy));
  }
  return c;
}

}  // namespace

std::shared_ptr<Node> make_node(NodeKind kind) {
  // Never destroyed, so elements may outlive everything else at exit.
  static auto* pool = new NodePool();
  // The Node and its reference counts share one pool block, and the allocator is kept with them,
  // so the last handle returns the block to this pool. The node's own strings and vectors still
  // use the ordinary heap.
  auto n = std::allocate_shared<Node>(std::pmr::polymorphic_allocator<Node>(pool));
  n->kind = kind;
  return n;
}

Element::Element() : node_(make_node(NodeKind::Div)) {}

Element& Element::id(std::string id) {
  node_->id = std::move(id);
  return *this;
}

// Copied handles share one Node, so the attached mark is seen whichever of them is passed. On a
// second placement only the local handle is pointed at the clone: later setters on the caller's
// handle change the first placement, not the second. A handle without a node adds nothing.
Element& Element::child(Element e) {
  if (!e.node_) return *this;
  if (e.node_->attached) {
    // An element placed twice is drawn twice: the second place gets a copy of its own.
#ifndef NDEBUG
    qWarning("kit: an element (id \"%s\") is placed in two parents; the second gets a copy",
             e.node_->id.c_str());
#endif
    e.node_ = clone_tree(*e.node_);
  }
  e.node_->attached = true;
  // Spares the vector its first regrowths; skipped once children() has made room.
  if (node_->children.capacity() == 0) node_->children.reserve(4);
  node_->children.push_back(std::move(e.node_));
  return *this;
}

Element& Element::child(std::string s) {
  return child(text(std::move(s)));
}

// With 3 children present and 5 given, room for 8 is made at once. Each element then goes through
// child(), so empty handles are skipped and placed ones cloned.
Element& Element::children(std::vector<Element> es) {
  node_->children.reserve(node_->children.size() + es.size());
  for (auto& e : es) child(std::move(e));
  return *this;
}

// Runs f once, now, and keeps the refinement it filled; the functions recorded there run later,
// through apply_to(), so what they capture must live that long. Even an f that sets nothing leaves
// hover_style engaged, which makes hover_sensitive() true.
Element& Element::hover(const StyleFn& f) {
  StyleRefinement r;
  f(r);
  node_->interactivity().hover_style = std::move(r);
  return *this;
}

Element& Element::active(const StyleFn& f) {
  StyleRefinement r;
  f(r);
  node_->interactivity().active_style = std::move(r);
  return *this;
}

// An empty name counts as no group in hover_sensitive().
Element& Element::group(std::string name) {
  node_->interactivity().group = std::move(name);
  return *this;
}

// Keeps one entry per name, in order of first use: calls for "a", "b" and "a" again leave two
// entries, "a" first with the style of the third call.
Element& Element::group_hover(std::string name, const StyleFn& f) {
  StyleRefinement r;
  f(r);
  auto& gh = node_->interactivity().group_hover;
  for (auto& [n, style] : gh) {
    if (n == name) {
      style = std::move(r);
      return *this;
    }
  }
  gh.emplace_back(std::move(name), std::move(r));
  return *this;
}

// Listeners add up, unlike the styles above: a second call appends another entry after the first,
// even for the same button.
Element& Element::on_mouse_down(MouseButton button, Handler<MouseDownEvent> fn) {
  node_->interactivity().listeners.mouse_down.push_back(
      {button, DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

// An entry without a button is not tied to one; on_mouse_down() fills the same list with entries
// that are.
Element& Element::on_any_mouse_down(Handler<MouseDownEvent> fn) {
  node_->interactivity().listeners.mouse_down.push_back(
      {std::nullopt, DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_any_mouse_down(Handler<MouseDownEvent> fn) {
  node_->interactivity().listeners.mouse_down.push_back(
      {std::nullopt, DispatchPhase::Capture, std::move(fn)});
  return *this;
}

Element& Element::on_mouse_down_out(Handler<MouseDownEvent> fn) {
  node_->interactivity().listeners.mouse_down_out.push_back(std::move(fn));
  return *this;
}

Element& Element::on_mouse_up(MouseButton button, Handler<MouseUpEvent> fn) {
  node_->interactivity().listeners.mouse_up.push_back(
      {button, DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_any_mouse_up(Handler<MouseUpEvent> fn) {
  node_->interactivity().listeners.mouse_up.push_back(
      {std::nullopt, DispatchPhase::Capture, std::move(fn)});
  return *this;
}

Element& Element::on_mouse_up_out(MouseButton button, Handler<MouseUpEvent> fn) {
  node_->interactivity().listeners.mouse_up_out.push_back({button, std::move(fn)});
  return *this;
}

Element& Element::on_click(Handler<ClickEvent> fn) {
  node_->interactivity().listeners.click.push_back(std::move(fn));
  return *this;
}

Element& Element::on_mouse_move(Handler<MouseMoveEvent> fn) {
  node_->interactivity().listeners.mouse_move.push_back({DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_mouse_move(Handler<MouseMoveEvent> fn) {
  node_->interactivity().listeners.mouse_move.push_back({DispatchPhase::Capture, std::move(fn)});
  return *this;
}

// Having one of these also makes the element hover_sensitive(), with or without a hover style.
Element& Element::on_hover(std::function<void(bool, Window&, App&)> fn) {
  node_->interactivity().listeners.hover.push_back(std::move(fn));
  return *this;
}

Element& Element::on_scroll_wheel(Handler<ScrollWheelEvent> fn) {
  node_->interactivity().listeners.wheel.push_back({DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_scroll_wheel(Handler<ScrollWheelEvent> fn) {
  node_->interactivity().listeners.wheel.push_back({DispatchPhase::Capture, std::move(fn)});
  return *this;
}

Element& Element::on_modifiers_changed(Handler<ModifiersChangedEvent> fn) {
  node_->interactivity().listeners.modifiers_changed.push_back(std::move(fn));
  return *this;
}

Element& Element::on_key_down(Handler<KeyDownEvent> fn) {
  node_->interactivity().listeners.key_down.push_back({DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_key_down(Handler<KeyDownEvent> fn) {
  node_->interactivity().listeners.key_down.push_back({DispatchPhase::Capture, std::move(fn)});
  return *this;
}

Element& Element::on_key_up(Handler<KeyUpEvent> fn) {
  node_->interactivity().listeners.key_up.push_back({DispatchPhase::Bubble, std::move(fn)});
  return *this;
}

Element& Element::capture_key_up(Handler<KeyUpEvent> fn) {
  node_->interactivity().listeners.key_up.push_back({DispatchPhase::Capture, std::move(fn)});
  return *this;
}

Element& Element::on_drop_paths(Handler<ExternalPaths> fn) {
  node_->interactivity().listeners.drop_paths.push_back(std::move(fn));
  return *this;
}

// There is one such style per element, so a second call replaces it; drag_over() instead keeps one
// for each dragged type.
Element& Element::drag_over_paths(const StyleFn& f) {
  StyleRefinement r;
  f(r);
  node_->interactivity().drag_over_style = std::move(r);
  return *this;
}

// on_action() and capture_action() end here. Their wrappers static_cast the Action without a
// check, so type must be the id of the same action type that fn casts to.
Element& Element::add_action(ActionTypeId type, DispatchPhase phase,
                             std::function<void(const Action&, Window&, App&)> fn) {
  node_->interactivity().listeners.actions.push_back({type, phase, std::move(fn)});
  return *this;
}

Element& Element::track_focus(const FocusHandle& handle) {
  node_->interactivity().focus = handle;
  return *this;
}

// Shares the focus field with track_focus(): whichever is called last sets the handle, but a later
// track_focus() leaves tab_stop on.
Element& Element::tab_stop(const FocusHandle& handle) {
  Interactivity& ia = node_->interactivity();
  ia.focus = handle;
  ia.tab_stop = true;
  return *this;
}

Element& Element::focus_ring(const StyleFn& f) {
  StyleRefinement r;
  f(r);
  node_->interactivity().focus_ring_style = std::move(r);
  return *this;
}

// Sets only the flag; the handle comes from track_focus() or tab_stop(), called before or after.
Element& Element::autofocus() {
  node_->interactivity().autofocus = true;
  return *this;
}

Element& Element::key_context(std::string name) {
  node_->interactivity().key_context.push_back(std::move(name));
  return *this;
}

Element& Element::occlude() {
  node_->interactivity().occlude = true;
  return *this;
}

Element& Element::track_scroll(const ScrollHandle& handle) {
  node_->extra().scroll = handle;
  return *this;
}

Element& Element::object_fit(ObjectFit fit) {
  node_->fit = fit;
  return *this;
}

Element& Element::fill_until_loaded(Fill fill) {
  node_->extra().unloaded_fill = std::move(fill);
  return *this;
}

// Holds a single callback, so a second call replaces the first. Calling it on a size_probe()
// therefore stops the probe from writing its cell.
Element& Element::on_layout(std::function<void(const Bounds&)> fn) {
  node_->extra().on_layout = std::move(fn);
  return *this;
}

Element div() {
  return Element(make_node(NodeKind::Div));
}

// The node's content field serves text, img and svg alike; kind tells which meaning the string
// has.
Element text(std::string s) {
  auto n = make_node(NodeKind::Text);
  n->content = std::move(s);
  return Element(std::move(n));
}

Element img(std::string path) {
  auto n = make_node(NodeKind::Image);
  n->content = std::move(path);
  return Element(std::move(n));
}

Element svg(std::string asset_path) {
  auto n = make_node(NodeKind::Svg);
  n->content = std::move(asset_path);
  return Element(std::move(n));
}

Element canvas(std::function<void(const Bounds&, Window&, Painter&)> paint) {
  auto n = make_node(NodeKind::Canvas);
  n->extra().paint_fn = std::move(paint);
  return Element(std::move(n));
}

// The node shares ownership, so a caller may keep the object and pass it to a fresh node each
// frame.
Element custom(std::shared_ptr<CustomElement> element) {
  auto n = make_node(NodeKind::Custom);
  n->extra().custom = std::move(element);
  return Element(std::move(n));
}

// The lambda holds its own copy of the cell, so the caller's handle may be gone by the time layout
// runs.
Element size_probe(Cell<Bounds> cell) {
  return div().on_layout([cell](const Bounds& b) { cell.set(b); });
}

Element size_probe(Cell<Size> cell) {
  return div().on_layout([cell](const Bounds& b) { cell.set(b.size); });
}

}  // namespace kit
