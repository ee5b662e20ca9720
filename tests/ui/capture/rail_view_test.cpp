/*
 * Runs a RailView over a seeded library through opening, aiming, dropping and closing, and checks
 * its slots, hover, captions, fading and drawing. Tests change the view inside an entity update
 * and read it back afterwards; what a drop saved is read from the library. Collections are seeded
 * before the view opens, and a known layout is set after each opening so that aimed points match
 * the slots. The last tests draw real frames, and one checks the switch for the demo.
 */
#include "ui/capture/rail_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "../model/library_model_test_support.h"
#include "library/records.h"
#include "support/numbered_name.h"

namespace {

using rail::RailLayout;
using rail::RailView;
using rail::Slot;

constexpr float kRailPi = std::numbers::pi_v<float>;
const RailLayout kEightSlots{true, false, 112, 8, 1};

// Takes angles as the screen does, y downwards, around the centre (150, 150) of kEightSlots: -π/2
// is slot 0 at the top.
kit::Point point_at_angle(float radius, float angle) {
  return {150 + radius * std::cos(angle), 150 + radius * std::sin(angle)};
}

class RailViewTest : public ModelTest {
 protected:
  // Opens the model and a rail view over it, opened with the given layout.
  void open_view(std::optional<RailLayout> layout = kEightSlots) {
    // The view is created from model_, so the model has to be opened first.
    open();
    view_ = app_.new_entity<RailView>(
        [&](kit::Context<RailView>&) { return RailView::create(model_); });
    on_view([](RailView& v, auto& cx) { v.open(cx); });
    // Set after open() so that it replaces the layout the view had by then; with nullopt that one
    // stays.
    if (layout) on_view([&](RailView& v, auto&) { v.layout = *layout; });
  }
  // Runs f inside an entity update, which supplies the context that open(), aim() and
  // drop_payload() take.
  template <class F>
  void on_view(F&& f) {
    view_.update(app_, [&](RailView& v, kit::Context<RailView>& cx) { f(v, cx); });
  }
  void aim(kit::Point p) {
    on_view([&](RailView& v, auto& cx) { v.aim(p.x, p.y, cx); });
  }
  const RailView& view() { return view_.read(app_); }

  // Assigned by open_view(), so aim(), on_view() and view() may be used only after it.
  kit::Entity<RailView> view_;
};

TEST_F(RailViewTest, SlotsArePinnedThenRecentCollectionsWithCountsAndThumbnails) {
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    auto id = seed().create_collection(test_support::numbered_name("C", i), std::nullopt);
    ASSERT_TRUE(id.ok());
    ids.push_back(id.value());
  }
  ASSERT_TRUE(seed().set_collection_pinned(ids[0], true).ok());
  // Seven collections are left, yet eight slots are expected below: Inbox, Downloads and six
  // collections. The rail is full, and one collection is left out.
  ASSERT_TRUE(seed().delete_collection(ids[7]).ok());
  const std::string a = seed_item(records::ItemKind::Text, "a");
  const std::string b = seed_item(records::ItemKind::Text, "b");
  const std::string gone = seed_item(records::ItemKind::Text, "gone");
  ASSERT_TRUE(seed().move_to_collection({a, b, gone}, ids[0]).ok());
  ASSERT_TRUE(seed().set_hidden({b}, true).ok());
  ASSERT_TRUE(seed().set_trashed({gone}, true).ok());
  open();

  const records::Library& library = lib();
  // slots() asks this callback for thumbnail paths. Only item a has one, so a slot counting two
  // items ends up with a single thumbnail.
  const auto slots = rail::slots(library, [&](std::string_view id) {
    return id == a ? std::optional<fs::path>("/thumbs/a.jpg") : std::nullopt;
  });
  ASSERT_EQ(slots.size(), 8u);
  EXPECT_EQ(slots[0].kind, Slot::Kind::Inbox);
  EXPECT_EQ(slots[0].name(), "Inbox");
  EXPECT_EQ(slots[1].name(), "Downloads");
  EXPECT_EQ(slots[2].id, ids[0]);  // pinned first
  EXPECT_EQ(slots[2].count, 2u);   // the hidden item counts, the trashed one does not
  EXPECT_EQ(slots[2].thumbnails, std::vector<fs::path>{"/thumbs/a.jpg"});
  for (size_t i = 3; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i].kind, Slot::Kind::Collection);
    EXPECT_NE(slots[i].id, ids[7]);
    EXPECT_EQ(slots[i].count, 0u);
    EXPECT_TRUE(slots[i].thumbnails.empty());
    // Slot 2 is pinned and stands outside the order by date, so comparing neighbours starts with
    // slots 3 and 4.
    if (i > 3) {
      EXPECT_GE(library.collection(slots[i - 1].id)->modifiedAt,
                library.collection(slots[i].id)->modifiedAt);
    }
  }
}

TEST_F(RailViewTest, AimingKeepsTheHoverWithinTheToleranceBand) {
  open_view();
  const float g = 2 * kRailPi / 8;
  const float top = -kRailPi / 2;
  const kit::Point gap =
      point_at_angle(112, top + g / 2 - 0.02f);  // between slots 0 and 1, nearer 0

  // With nothing hovered yet, only a strict hit counts: neither the gap nor a point 33 px outside
  // the circle starts a hover.
  aim(gap);
  EXPECT_FALSE(view().hover);
  aim(point_at_angle(112 + 33, top + 2 * g));
  EXPECT_FALSE(view().hover);

  aim(rail::slot_center(kEightSlots, 2));
  EXPECT_EQ(view().hover, 2u);
  EXPECT_EQ(view().indicator.position, 2);  // the first hover puts it on the slot
  // The same point that hit nothing before now keeps slot 2, because a hover already exists and
  // the wider band applies.
  aim(point_at_angle(112 + 33, top + 2 * g));
  EXPECT_EQ(view().hover, 2u);

  aim(rail::slot_center(kEightSlots, 0));
  aim(gap);
  EXPECT_EQ(view().hover, 0u);
  aim(point_at_angle(112, top + g / 2 + 0.02f));  // past the gap's middle: the neighbour
  EXPECT_EQ(view().hover, 1u);
  EXPECT_EQ(view().indicator.target, 1);

  aim({150, 150});  // the centre: nothing
  EXPECT_FALSE(view().hover);
  EXPECT_FALSE(view().indicator.visible);
  // Leaving hides the indicator but does not move its target.
  EXPECT_EQ(view().indicator.target, 1);

  on_view([](RailView& v, auto& cx) { rail::close_view(v, cx); });
  aim(rail::slot_center(kEightSlots, 3));  // aiming acts only while open
  EXPECT_FALSE(view().hover);
}

TEST_F(RailViewTest, ADropFilesOnTheHoveredSlotThenSaysSaved) {
  auto id = seed().create_collection("Ideas", std::nullopt);
  ASSERT_TRUE(id.ok());
  // Three slots: Inbox, Downloads and the new collection, which is slot 2.
  open_view(RailLayout{false, false, 0, 3, 1});
  const auto text_drop = [](std::string text) {
    desktop::drop::DropPayload payload;
    payload.text = std::move(text);
    return payload;
  };
  // A drop with no slot hovered saves nothing and leaves the view open for another try.
  on_view([&](RailView& v, auto& cx) { v.drop_payload(text_drop("nowhere"), cx); });
  EXPECT_TRUE(std::holds_alternative<rail::Open>(view().phase));
  EXPECT_EQ(lib().size(), 0u);
  EXPECT_EQ(rail::caption_text(view()),
            (rail::CaptionText{"Drop to save", "Choose a destination"}));

  aim(rail::slot_center(view().layout, 2));
  EXPECT_EQ(rail::caption_text(view()), (rail::CaptionText{"Ideas", "0 items"}));
  on_view([&](RailView& v, auto& cx) { v.drop_payload(text_drop("an idea"), cx); });
  ASSERT_EQ(lib().size(), 1u);
  EXPECT_EQ(lib().home_id(lib().items()[0]->id), id.value());
  EXPECT_EQ(rail::caption_text(view()), (rail::CaptionText{"Ideas", "Saved"}));
  // The caption and hover must go on naming the slot that took the drop, so aiming is ignored from
  // here until the view opens again.
  aim(rail::slot_center(view().layout, 0));  // no aiming after the drop
  EXPECT_EQ(view().hover, 2u);

  // Opening again starts a new round: the slots are read afresh, so Ideas now counts the item just
  // saved.
  on_view([](RailView& v, auto& cx) { v.open(cx); });
  on_view([](RailView& v, auto&) { v.layout = RailLayout{false, false, 0, 3, 1}; });
  EXPECT_EQ(view().slots[2].count, 1u);
  aim(rail::slot_center(view().layout, 2));
  EXPECT_EQ(rail::caption_text(view()), (rail::CaptionText{"Ideas", "1 item"}));
  aim(rail::slot_center(view().layout, 0));
  EXPECT_EQ(rail::caption_text(view()), (rail::CaptionText{"Inbox", "Sort later"}));
  on_view([&](RailView& v, auto& cx) { v.drop_payload(text_drop("later"), cx); });
  ASSERT_EQ(lib().size(), 2u);
  // The first item is now the later drop: its home is the Inbox, while the earlier one went to
  // Ideas.
  EXPECT_EQ(lib().home_of(lib().items()[0]->id)->isInbox, true);
  aim(rail::slot_center(view().layout, 1));
  EXPECT_EQ(rail::caption_text(view()), (rail::CaptionText{"Inbox", "Saved"}));
}

TEST_F(RailViewTest, PresenceFadesInAndOutUnlessAnimationsAreOff) {
  open_view();
  const kit::Instant t0 = std::get<rail::Open>(view().phase).at;
  using kit::milliseconds;
  struct Case {
    double ms;
    float open;
  };
  // Fading in takes 180 ms and is fast at first: halfway, at 90 ms, presence is 1 - 0.5³ = 0.875.
  // With animations off it is 1 from the start.
  for (const Case c : {Case{0, 0}, Case{90, 0.875f}, Case{180, 1}, Case{400, 1}}) {
    EXPECT_NEAR(view().presence(t0 + milliseconds(c.ms), false), c.open, 1e-4) << c.ms;
    EXPECT_EQ(view().presence(t0 + milliseconds(c.ms), true), 1);
  }
  on_view([&](RailView& v, auto&) { v.phase = rail::Dropped{0, t0}; });
  // After a drop the view stays full for 160 ms, then fades over the next 160: at 240 ms it is
  // half gone, at 320 ms gone.
  for (const Case c : {Case{0, 1}, Case{160, 1}, Case{240, 0.5f}, Case{320, 0}, Case{340, 0}}) {
    EXPECT_NEAR(view().presence(t0 + milliseconds(c.ms), false), c.open, 1e-4) << c.ms;
  }
}

TEST_F(RailViewTest, ARenderWithAnimationsOffPutsTheIndicatorOnTheSlot) {
  // Six collections with Inbox and Downloads make the eight slots that kEightSlots describes.
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(seed().create_collection(test_support::numbered_name("C", i), {}).ok());
  open_view(std::nullopt);
  app_.set_reduce_motion(true);
  kit::WindowOptions options;
  // The panel size of an eight-slot circle, so window and layout coordinates agree.
  options.size = {300, 362};
  kit::Window& window = app_.open_window(options, [&](kit::Window&, kit::App&) { return view_; });
  on_view([](RailView& v, auto& cx) {
    v.layout = kEightSlots;
    cx.notify();
  });
  // Two aims are needed: the first hover puts the indicator on its slot anyway, so only the move
  // from 0 to 5 shows that the render skips the animation.
  aim(rail::slot_center(kEightSlots, 0));
  aim(rail::slot_center(kEightSlots, 5));
  window.draw_frame();
  EXPECT_EQ(view().indicator.position, 5);
  EXPECT_EQ(view().indicator.opacity, 1);
  const auto bubble = window.element_bounds("ring-slot-5");
  ASSERT_TRUE(bubble);
  const kit::Point centre = rail::slot_center(kEightSlots, 5);
  EXPECT_NEAR(bubble->center().x, centre.x, 0.5f);
  EXPECT_NEAR(bubble->center().y, centre.y, 0.5f);
  const auto caption = window.element_bounds("ring-caption");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->origin, (kit::Point{74, 312}));
}

TEST_F(RailViewTest, TheTrackPictureIsDrawnOncePerLayoutAndColours) {
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(seed().create_collection(test_support::numbered_name("C", i), {}).ok());
  open_view(std::nullopt);
  app_.set_reduce_motion(true);
  // Set explicitly so that the later change to the light theme is a real change of colours.
  app_.set_global(theme::Theme::dark());
  kit::WindowOptions options;
  options.size = {300, 362};
  kit::Window& window = app_.open_window(options, [&](kit::Window&, kit::App&) { return view_; });
  on_view([](RailView& v, auto&) { v.layout = kEightSlots; });
  const auto made = [&] { return view().track->pictures_made; };

  // What each step does to the frame, and how many pictures have been drawn after it.
  struct Step {
    const char* what;
    std::function<void()> change;
    // A running total, not the number drawn in this step.
    size_t made;
  };
  // The steps share one view and window, so their order matters: each starts from the state the
  // previous one left. Only a change of theme or layout may raise the total.
  const Step steps[] = {
      {"the first frame draws it", [] {}, 1},
      {"the indicator moves over it", [&] { aim(rail::slot_center(kEightSlots, 3)); }, 1},
      {"another frame alone", [] {}, 1},
      {"the light theme", [&] { app_.set_global(theme::Theme::light()); }, 2},
      {"a list instead of the circle",
       [&] { on_view([](RailView& v, auto&) {
               v.layout = RailLayout{false, true, 0, 8, 1};
             }); },
       3},
      {"the same list again",
       [&] {
         // The centre of slot 0 in a list with its slots on the right: x = 224 - 30 and y = 6 +
         // 24. The hover changes while the picture is reused.
         aim({194, 30});
       },
       3},
      {"fading out after a drop fills the paths",
       [&] {
         // Animations go back on so that the fade takes effect; 240 ms after the drop is its
         // middle, with presence 0.5.
         app_.set_reduce_motion(false);
         on_view([&](RailView& v, auto&) {
           v.phase = rail::Dropped{0, app_.now() - kit::milliseconds(240)};
         });
       },
       3},
  };
  for (const Step& step : steps) {
    step.change();
    window.draw_frame();
    EXPECT_EQ(made(), step.made) << step.what;
  }
}

TEST(RailDemo, OnlyAValueStartingWithTheWordRing) {
  // The word must come first and in lower case, and anything valid may follow it. The byte 0xff
  // never occurs in UTF-8, and a value holding it is off although it starts with the word; an
  // unset value is off too.
  const std::pair<std::optional<std::string_view>, bool> cases[] = {
      {"ring", true},        {"ring:3+light", true}, {"Ring", false},     {"rin", false},
      {"light+ring", false}, {std::nullopt, false},  {"ring\xff", false},
  };
  for (const auto& [value, on] : cases) {
    EXPECT_EQ(rail::demo_flag(value), on) << value.value_or("(unset)");
  }
}

}  // namespace
