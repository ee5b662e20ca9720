/*
 * Checks small drawn pieces: a count badge, a floating shadow, a switch knob and a site's mark.
 * Most checks read the style and content straight from the node an element was built with, which
 * takes no app or window. Where the knob lands depends on the track around it, so that test also
 * draws a frame and looks up the knob's bounds by its id.
 */
#include "ui/widgets/widgets.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "kit/app.h"

namespace {

using kit::px;

TEST(CountBadge, ShowsTheCountWithItsThousandsSetApart) {
  const kit::Hsla colour = kit::hsla(0.2f, 0.5f, 0.5f, 0.52f);
  // The last row is the largest 64-bit count, beyond the signed range, so a conversion to a signed
  // type on the way would show.
  const struct {
    uint64_t count;
    const char* shown;
  } cases[] = {{0, "0"},
               {7, "7"},
               {10000, "10,000"},
               {1234567, "1,234,567"},
               {std::numeric_limits<uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) {
    const auto badge = widgets::count_badge(c.count, colour);
    const auto& node = *badge.node();
    EXPECT_EQ(node.kind, kit::NodeKind::Text);
    EXPECT_EQ(node.content, c.shown);
    EXPECT_EQ(node.style.text.font_size, 12);
    EXPECT_EQ(node.style.text.font_weight, 500);
    EXPECT_EQ(node.style.text.color, colour);
    EXPECT_FALSE(node.style.background) << "no background";
    EXPECT_EQ(node.style.padding, kit::Edges<kit::Length>::all(px(0)));
    EXPECT_TRUE(node.style.min_width.is_auto());
  }
}

TEST(FloatShadow, IsTheFarShadowThenTheNearOneAtHalfAlpha) {
  const kit::Hsla shadow = kit::hsla(0, 0, 0, 0.45f);
  // Vectors compare in order, so swapping the two shadows fails. The second one's alpha is 0.45 /
  // 2 = 0.225.
  const std::vector<kit::BoxShadow> want = {
      {shadow, {0, 18}, 48, -8},
      {kit::hsla(0, 0, 0, 0.225f), {0, 2}, 6, 0},
  };
  EXPECT_EQ(widgets::float_shadow(shadow), want);
}

// A switch track holding one knob, drawn in a window to read the knob's box.
struct Switch {
  float x = 0;
  kit::Element render(kit::Window&, kit::Context<Switch>&) {
    // The track is the positioned parent the knob's offset counts from. Its margins keep it off
    // the window's corner, so an offset counted from the window would give other bounds.
    return kit::div().size_full().child(
        kit::div().id("track").relative().w(40).h(24).ml(30).mt(10).child(
            widgets::toggle_thumb(x).id("knob")));
  }
};

TEST(ToggleThumb, SitsAtItsOffsetInsideTheTrack) {
  kit::App app(kit::AppOptions::for_testing());
  // With a knob 20 wide in a track 40 wide, 2 leaves a gap of 2 on the left and 18 leaves the same
  // on the right.
  for (float x : {2.f, 18.f, 0.f}) {
    kit::WindowOptions options;
    options.size = {120, 60};
    kit::Window& window = app.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<Switch>([&](kit::Context<Switch>&) { return Switch{x}; });
    });
    window.draw_frame();
    // An x of 18 gives a left edge of 30 + 18 = 48. The top is 2 below the track's, which centres
    // 20 in a height of 24.
    EXPECT_EQ(*window.element_bounds("knob"), kit::bounds(30 + x, 10 + 2, 20, 20)) << x;
    window.close();
  }
  const auto knob = widgets::toggle_thumb(18);
  const auto& style = knob.node()->style;
  EXPECT_EQ(style.position, kit::Position::Absolute);
  EXPECT_EQ(style.radii, kit::Corners<float>::all(9999));
  EXPECT_EQ(style.background, kit::Fill(kit::hsla(0, 0, 1, 1)));
  const std::vector<kit::BoxShadow> shadow = {{kit::hsla(0, 0, 0, 0.25f), {0, 1}, 2, 0}};
  EXPECT_EQ(style.shadows, shadow);
}

TEST(SiteMark, LetterIsTheUpperCaseOfTheFirstCharacter) {
  // Upper case can be longer than the character it came from, as ß gives two letters, so the
  // result is a string. Characters without case come back unchanged, and an empty domain gives an
  // empty letter.
  const struct {
    const char* domain;
    const char* letter;
  } cases[] = {
      {"example.com", "E"},     {"élan.fr", "É"},  {"9gag.com", "9"}, {"ßtraße.de", "SS"},
      {"ǆungla.hr", "Ǆ"},       {"日本.jp", "日"}, {"-dash.io", "-"}, {"", ""},
      {"\xff", "\xef\xbf\xbd"},  // an invalid byte shows as the replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(widgets::site_letter(c.domain), c.letter) << c.domain;
}

TEST(SiteMark, ShowsTheStoredIconElseTheLetterOnStrongText) {
  const theme::Theme theme = theme::Theme::light();
  const float side = 20;

  for (const char* domain : {"example.com", ""}) {
    const auto mark = widgets::site_mark(std::filesystem::path("/lib/favicons/example.com.png"),
                                         domain, theme, side);
    const auto& node = *mark.node();
    EXPECT_EQ(node.kind, kit::NodeKind::Image) << "the picture even without a domain";
    EXPECT_EQ(node.content, "/lib/favicons/example.com.png");
    EXPECT_EQ(node.fit, kit::ObjectFit::Cover);
    EXPECT_EQ(node.style.width, px(side));
    EXPECT_EQ(node.style.height, px(side));
    EXPECT_EQ(node.style.radii, kit::Corners<float>::all(5));
    // Without shrinking, the mark keeps its full width in a row that is too narrow for its
    // contents.
    EXPECT_EQ(node.style.shrink, 0);
  }

  const auto lettered = widgets::site_mark(std::nullopt, "élan.fr", theme, side);
  const auto& box = *lettered.node();
  EXPECT_EQ(box.kind, kit::NodeKind::Div);
  EXPECT_EQ(box.style.background, kit::Fill(theme.color(palette::kStrongText)));
  EXPECT_EQ(box.style.radii, kit::Corners<float>::all(5));
  EXPECT_EQ(box.style.width, px(side));
  EXPECT_EQ(box.style.grow, 0);
  EXPECT_EQ(box.style.shrink, 0);
  // Stops the test on a wrong count, since the next line indexes the first child.
  ASSERT_EQ(box.children.size(), 1u);
  const auto& letter = *box.children[0];
  EXPECT_EQ(letter.content, "É");
  // For a side of 20 the letter is 11 high, so it scales with the mark.
  EXPECT_EQ(letter.style.text.font_size, 0.55f * side);
  EXPECT_EQ(letter.style.text.font_weight, 700);
  EXPECT_EQ(letter.style.text.color, theme.color(palette::kSurface));

  // With neither icon nor domain there is no letter to draw, yet the box keeps its width, so what
  // stands beside it does not move.
  const auto empty = widgets::site_mark(std::nullopt, "", theme, side);
  EXPECT_TRUE(empty.node()->children.empty());
  EXPECT_EQ(empty.node()->style.width, px(side));
}

}  // namespace
