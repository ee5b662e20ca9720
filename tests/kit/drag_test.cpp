#include "kit/drag.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/app.h"
#include "probe.h"

namespace kit {
namespace {

// What a dragged tile carries.
struct Items {
  std::vector<std::string> ids;
};

// The view drawn under the pointer.
struct Pill {
  std::string label;
  Element render(Window&, Context<Pill>&) {
    return div().id("pill").w(60).h(20).bg(rgb(0xff0000)).child(label);
  }
};

Entity<Pill> make_pill(const Items& items, Window&, App& app) {
  return app.new_entity<Pill>([&](Context<Pill>&) { return Pill{items.ids.front()}; });
}

constexpr auto kLeft = MouseButton::Left;

class DragTest : public ProbeWindowTest {
 protected:
  // A window with a draggable tile, a target for Items, a target for text, and a gap.
  void SetUp() override {
    open_probe([this](Window&, Context<Probe>&) { return build(); });
    window_->draw_frame();
  }

  Element build() {
    auto tile =
        div()
            .id("tile")
            .size(100)
            .bg(rgb(0x000080))
            .on_click([this](const ClickEvent&, Window&, App&) { log_.push_back("click"); })
            .child(div().id("dot").size(10).on_mouse_down(
                kLeft, [](const MouseDownEvent&, Window& w, App&) { w.stop_propagation(); }));
    if (with_data_) {
      tile.on_drag(Items{{"a", "b"}}, make_pill, [](const Items& items) {
        DragData data;
        data.file_paths = {"/library/" + items.ids.front() + ".png"};
        data.text = "a, b";
        return data;
      });
    } else {
      tile.on_drag(Items{{"a", "b"}}, make_pill);
    }
    auto target = [this](std::string id, Hsla over) {
      return div()
          .id(id)
          .size(100)
          .bg(rgb(0x000000))
          .drag_over<Items>([over](StyleRefinement& s) { s.bg(over); })
          .on_drop<Items>([this, id](const Items& items, Window&, App&) {
            log_.push_back(id + " took " + items.ids.front() + items.ids.back());
          });
    };
    return div()
        .size_full()
        .flex_row()
        .gap(20)
        .child(tile)
        .child(target("collection", rgb(0xffffff)))
        .child(div()
                   .id("notes")
                   .size(100)
                   .bg(rgb(0x000000))
                   .drag_over<std::string>([](StyleRefinement& s) { s.bg(rgb(0x00ff00)); })
                   .on_drop<std::string>([this](const std::string&, Window&, App&) {
                     log_.push_back("notes took text");
                   }));
  }

  Bounds at(const char* id) { return *window_->element_bounds(id); }
  void press_and_drag(Point from, Point to) {
    window_->simulate_mouse_move(from);
    window_->simulate_mouse_down(from);
    window_->simulate_mouse_move(to, kLeft);
  }
  QColor pixel(const QImage& frame, Point p) {
    return frame.pixelColor(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  bool with_data_ = false;
  std::vector<std::string> log_;
};

TEST_F(DragTest, PayloadReachesOnlyTargetsThatAcceptItsType) {
  struct Case {
    const char* name;
    const char* target;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"dropped on a target for its type", "collection", {"collection took ab"}},
      {"dropped on a target for another type", "notes", {}},
      {"dropped where no target is", "tile", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Point to = at(c.target).center() + Point{5, 5};
    press_and_drag(at("tile").center(), to);
    ASSERT_NE(window_->active_drag(), nullptr);
    EXPECT_EQ(window_->active_drag()->get<Items>()->ids, (std::vector<std::string>{"a", "b"}));
    window_->draw_frame();
    window_->simulate_mouse_up(to);
    EXPECT_EQ(log_, c.log);  // and no click: the press became a drag
    EXPECT_EQ(window_->active_drag(), nullptr);
    window_->draw_frame();
    EXPECT_FALSE(window_->element_bounds("pill"));
  }
}

TEST_F(DragTest, PressesThatDoNotStartADrag) {
  // A move within the threshold stays a click.
  press_and_drag(at("tile").center(), at("tile").center() + Point{2, 2});
  EXPECT_EQ(window_->active_drag(), nullptr);
  window_->simulate_mouse_up(at("tile").center() + Point{2, 2});
  EXPECT_EQ(log_, (std::vector<std::string>{"click"}));

  // A press stopped by an element inside the draggable one arms no drag.
  press_and_drag(at("dot").center(), at("collection").center());
  EXPECT_EQ(window_->active_drag(), nullptr);
  window_->simulate_mouse_up(at("collection").center());

  // Escape cancels a drag: the release drops nothing.
  log_.clear();
  press_and_drag(at("tile").center(), at("collection").center());
  EXPECT_TRUE(window_->simulate_keystroke("escape"));
  EXPECT_EQ(window_->active_drag(), nullptr);
  window_->simulate_mouse_up(at("collection").center());
  EXPECT_TRUE(log_.empty());
}

TEST_F(DragTest, DragOverStyleOnlyForTargetsOfTheType) {
  Point collection = at("collection").center(), notes = at("notes").center();
  press_and_drag(at("tile").center(), collection);
  // The pill covers the pointer's top-left; look beside it.
  Point beside = collection + Point{20, 20};
  QImage frame = window_->draw_frame();
  EXPECT_EQ(pixel(frame, beside), QColor(Qt::white));

  window_->simulate_mouse_move(notes, kLeft);
  frame = window_->draw_frame();
  EXPECT_EQ(pixel(frame, collection + Point{20, 20}), QColor(Qt::black));
  EXPECT_EQ(pixel(frame, notes + Point{20, 20}), QColor(Qt::black));
  window_->simulate_mouse_up(notes);
}

TEST_F(DragTest, DragViewFollowsThePointerOnTop) {
  Point press = at("tile").origin + Point{30, 10};
  press_and_drag(press, press + Point{10, 0});
  window_->draw_frame();
  // Grabbed 30 px from the tile's left and 10 px from its top, inside the 60 × 20 pill.
  Bounds first = at("pill");
  EXPECT_EQ(first.origin, (press + Point{10, 0} - Point{30, 10}));
  EXPECT_EQ(first.size, (Size{60, 20}));

  Point later = at("collection").center();
  window_->simulate_mouse_move(later, kLeft);
  QImage frame = window_->draw_frame();
  EXPECT_EQ(at("pill").origin, (later - Point{30, 10}));
  // Drawn over the target under it.
  EXPECT_EQ(pixel(frame, later + Point{20, 5}), QColor(Qt::red));

  // A grab beyond the pill's size keeps the pointer on its bottom-right corner.
  window_->simulate_mouse_up(later);
  press = at("tile").origin + Point{90, 90};
  press_and_drag(press, later);
  window_->draw_frame();
  EXPECT_EQ(at("pill").origin, (later - Point{60, 20}));
  window_->simulate_mouse_up(later);
}

TEST_F(DragTest, LeavingTheWindowHandsTheDragToTheSystem) {
  auto& platform = *app_.test_platform();
  Point outside{-40, 120};

  // Without data for other applications the drag stays in the window.
  press_and_drag(at("tile").center(), outside);
  app_.run_until_idle();
  EXPECT_TRUE(platform.drags_out.empty());
  EXPECT_NE(window_->active_drag(), nullptr);
  window_->simulate_mouse_up(outside);

  with_data_ = true;
  window_->refresh();
  window_->draw_frame();
  press_and_drag(at("tile").center(), at("tile").center() + Point{10, 10});
  window_->draw_frame();
  window_->simulate_mouse_move(outside, kLeft);
  app_.run_until_idle();
  ASSERT_EQ(platform.drags_out.size(), 1u);
  const auto& out = platform.drags_out[0];
  EXPECT_EQ(out.data.file_paths, (std::vector<std::string>{"/library/a.png"}));
  EXPECT_EQ(out.data.text, "a, b");
  // The drag image is the pill, held where it was grabbed.
  EXPECT_FALSE(out.image.isNull());
  EXPECT_EQ(pixel(out.image, out.hotspot - Point{2, 2}), QColor(Qt::red));

  // While the system runs it, the drag is not drawn in the window, and a return over a target
  // of its type drops there, as no external drop.
  window_->draw_frame();
  EXPECT_FALSE(window_->element_bounds("pill"));
  std::vector<ExternalDragEvent::Kind> external;
  auto sub = window_->observe_external_drags(
      [&](const ExternalDragEvent& e, Window&, App&) { external.push_back(e.kind); });
  ExternalContent content;
  content.entries.push_back(ClipboardEntry::of_paths(out.data.file_paths));
  Point back = at("collection").center();
  window_->simulate_external_drag({ExternalDragEvent::Kind::Entered, back, content});
  EXPECT_NE(window_->active_drag(), nullptr);
  EXPECT_EQ(pixel(window_->draw_frame(), back), QColor(Qt::white));
  window_->simulate_external_drag({ExternalDragEvent::Kind::Dropped, back, content});
  EXPECT_EQ(log_, (std::vector<std::string>{"collection took ab"}));
  EXPECT_TRUE(external.empty());

  platform.drags_out[0].done.resolve(Unit{});
  app_.run_until_idle();
  EXPECT_EQ(window_->active_drag(), nullptr);
  EXPECT_EQ(platform.drags_out.size(), 1u);
}

}  // namespace
}  // namespace kit
