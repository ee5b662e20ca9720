// Key caps and the hover and pressed looks.
#include <gtest/gtest.h>

#include <QImage>

#include "kit/app.h"
#include "kit/window.h"
#include "ui/core/theme.h"
#include "ui/widgets/hover.h"
#include "ui/widgets/keycap.h"

namespace {

using kit::div;
using kit::Element;

// A view drawing whatever the test builds.
struct Board {
  // Called again for each render, so it must return a fresh element every time and own what it
  // captures.
  std::function<Element()> build;
  Element render(kit::Window&, kit::Context<Board>&) { return build(); }
};

class KeycapTest : public ::testing::Test {
 protected:
  kit::Window& open(std::function<Element()> build) {
    kit::WindowOptions options;
    options.size = kit::Size{400, 200};
    kit::Window& window = app_.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<Board>([&](kit::Context<Board>&) { return Board{std::move(build)}; });
    });
    // Bounds come from a drawn frame, so tests can ask for them as soon as this returns.
    window.draw_frame();
    return window;
  }
  // The style of a hover or pressed look laid over a plain style.
  static kit::Style hovered(const Element& e) {
    kit::Style s;
    // Reads the stored look without moving a pointer. An element with no interaction data or no
    // hover look gives back the default style, so a missing look shows up as a failed comparison.
    if (e.node()->ia && e.node()->ia->hover_style) e.node()->ia->hover_style->apply_to(s);
    return s;
  }
  static kit::Style pressed(const Element& e) {
    kit::Style s;
    if (e.node()->ia && e.node()->ia->active_style) e.node()->ia->active_style->apply_to(s);
    return s;
  }
  // Gives transparent black both for no background and for one that isn't a plain colour. A test
  // that must tell these apart has to look at the optional itself.
  static kit::Hsla background(const kit::Style& s) {
    if (!s.background) return kit::transparent_black();
    const auto* c = std::get_if<kit::Hsla>(&s.background->value);
    return c ? *c : kit::transparent_black();
  }

  kit::App app_{kit::AppOptions::for_testing()};
};

TEST_F(KeycapTest, CapIsAtLeast28WideAndGrowsWithItsText) {
  const theme::Theme t = theme::Theme::dark();
  // Each cap sits in a wrapper whose id is measured. Without items_start the column would stretch
  // the wrappers to its own width, and they would no longer show the width of the cap. The theme
  // is captured by value because the callback outlives this statement.
  kit::Window& window = open([t] {
    return div()
        .flex_col()
        .items_start()
        .gap(4)
        .child(div().id("short").flex_row().child(widgets::keycap("K", t)))
        .child(div().id("long").flex_row().child(
            widgets::keycap(std::string("Shift+Ctrl+Backspace"), t)));
  });
  const kit::Bounds one = window.element_bounds("short").value();
  const kit::Bounds many = window.element_bounds("long").value();
  EXPECT_FLOAT_EQ(one.size.width, widgets::kKeycapMinWidth);
  EXPECT_FLOAT_EQ(one.size.height, widgets::kKeycapHeight);
  // A loose bound, since the exact width depends on the font.
  EXPECT_GT(many.size.width, 100);
  EXPECT_FLOAT_EQ(many.size.height, widgets::kKeycapHeight);
}

TEST_F(KeycapTest, CapColoursFollowTheTheme) {
  for (const theme::Theme& t : {theme::Theme::dark(), theme::Theme::light()}) {
    // Must outlive s, which refers into its node.
    const Element cap = widgets::keycap("Ctrl+1", t);
    const kit::Style& s = cap.node()->style;
    EXPECT_EQ(background(s), t.color(palette::kInk).with_alpha(0.09f));
    EXPECT_EQ(s.border_color, t.color(palette::kInk).with_alpha(0.06f));
    EXPECT_EQ(s.text.color, t.color(palette::kGreyText));
    EXPECT_EQ(s.text.font_weight, 600);
  }
}

TEST_F(KeycapTest, WashesLightenDarkAndDarkenLight) {
  const Element dark = widgets::hover_wash(div(), theme::Theme::dark(), 0.12f);
  const Element light = widgets::hover_wash(div(), theme::Theme::light(), 0.12f);
  const theme::Rgba on_dark = theme::to_rgb(background(hovered(dark)));
  const theme::Rgba on_light = theme::to_rgb(background(hovered(light)));
  EXPECT_FLOAT_EQ(on_dark.r, 1);
  EXPECT_FLOAT_EQ(on_light.r, 0);
  EXPECT_FLOAT_EQ(on_dark.a, 0.12f);
  // The alpha check matters most here: with no wash at all, background() returns transparent
  // black, whose red is 0 as well, and the check on on_light.r would still pass.
  EXPECT_FLOAT_EQ(on_light.a, 0.12f);
}

TEST_F(KeycapTest, LooksSetWhatTheySayAndASecondHoverReplacesTheFirst) {
  const theme::Theme t = theme::Theme::dark();
  EXPECT_EQ(background(hovered(widgets::hover_fill(div(), t, palette::kFaintInkWash))),
            t.color(palette::kFaintInkWash));
  EXPECT_EQ(hovered(widgets::hover_text_with(div(), t.color(palette::kStrongText))).text.color,
            t.color(palette::kStrongText));
  const kit::Style danger = hovered(widgets::hover_danger_fill(div(), t));
  EXPECT_EQ(background(danger), t.color(palette::kDangerFill));
  // The border changes along with the fill, so no edge of another colour is left around it.
  EXPECT_EQ(danger.border_color, t.color(palette::kDangerFill));

  const kit::Style sunk =
      pressed(widgets::press_sink_with(div(), t.color(palette::kInk).with_alpha(0.14f)));
  EXPECT_EQ(background(sunk), t.color(palette::kInk).with_alpha(0.14f));
  // The extra pixel at the top pushes the content down, which gives the sunk look.
  EXPECT_EQ(sunk.padding.top, kit::px(1));
  EXPECT_FLOAT_EQ(pressed(widgets::press_dim(div())).opacity, 0.88f);

  // The inner call sets its look first, and the outer one replaces the whole hover style instead
  // of merging with it. The fill is lost and only the opacity of 0.9 remains, so a combined look
  // has to be set in one call.
  const Element both = widgets::hover_dim(widgets::hover_fill(div(), t, palette::kFaintInkWash));
  const kit::Style s = hovered(both);
  EXPECT_FALSE(s.background.has_value());
  EXPECT_FLOAT_EQ(s.opacity, 0.9f);
}

TEST_F(KeycapTest, GroupShowRevealsAMemberOverItsGroup) {
  kit::Window& window = open([] {
    return div().size_full().child(
        div()
            .id("header")
            .group("collections-header")
            .h(24)
            .w(200)
            .child(widgets::group_show(div().id("plus").size(20).opacity(0).bg(kit::white()),
                                       "collections-header")));
  });
  const kit::Bounds header = window.element_bounds("header").value();
  const QImage before = window.draw_frame();
  // The centre is (100, 12), outside the 20 px "plus" box at the left, so the reveal must come
  // from hovering the group and not the member.
  window.simulate_mouse_move(header.center());
  // The new look appears only in a frame drawn after the move. Pixel (5, 5) lies inside "plus",
  // which starts at the window's corner with opacity 0.
  const QImage after = window.draw_frame();
  EXPECT_NE(before.pixelColor(5, 5), after.pixelColor(5, 5));
}

}  // namespace
