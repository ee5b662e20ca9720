/*
 * Drives the rail through its phases: opening, aiming, dropping and closing. Opening takes a fresh
 * set of slots from the model and resets hover and indicator; aiming then turns pointer positions
 * into a hovered slot, which a drop uses to choose where the payload goes. Each change ends by
 * notifying the context.
 */
#include "ui/capture/rail_view.h"

#include "library/records.h"
#include "library/util/unicode.h"
#include "ui/capture/rail_downloads.h"
#include "ui/model/library_model.h"

namespace rail {

namespace {
constexpr std::string_view kDemoWord = "ring";
}  // namespace

bool demo_flag(std::optional<std::string_view> demo_value) {
  if (!demo_value || !util::unicode::is_valid_utf8(*demo_value)) return false;
  return demo_value->starts_with(kDemoWord);
}

RailView RailView::create(kit::Entity<model::LibraryModel> model) {
  RailView view;
  view.model_ = std::move(model);
  const char* demo = std::getenv("VELLORAN_DEMO");
  view.demo = demo_flag(demo ? std::optional<std::string_view>(demo) : std::nullopt);
  return view;
}

void RailView::open(kit::Context<RailView>& cx) {
  const model::LibraryModel& m = model_.read(cx.app());
  const model::ThumbMemoPtr memo = m.thumb_memo();
  // Qualified because the member `slots` hides the function of the same name.
  slots =
      rail::slots(*m.library(), [&](std::string_view id) -> std::optional<std::filesystem::path> {
        if (!memo) return std::nullopt;
        const auto* thumb = memo->find(id);
        if (!thumb || !*thumb) return std::nullopt;
        return (*thumb)->path;
      });
  hover.reset();
  indicator = Indicator{};
  // Must follow the new slots, as it takes their count.
  layout = RailLayout{false, false, 0, slots.size(), 1};
  phase = Open{cx.app().now()};
  cx.notify();
}

void RailView::set_hover(size_t i) {
  hover = i;
  retarget(indicator, i, layout.slots, layout.radial);
}

void RailView::aim(float x, float y, kit::Context<RailView>& cx) {
  if (!std::holds_alternative<Open>(phase)) return;
  if (const auto i = slot_at(layout, x, y)) {
    if (hover == i) return;
    set_hover(*i);
    cx.notify();
    return;
  }
  // A slot that is merely near can only replace an existing hover, never start one. This bridges
  // the gaps between slots without lighting the rail from outside.
  if (!hover) return;
  if (const auto i = slot_near(layout, x, y)) {
    if (*i == *hover) return;
    set_hover(*i);
  } else {
    hover.reset();
    // The indicator fades out where it stands, since its target is left alone.
    indicator.visible = false;
  }
  cx.notify();
}

void RailView::drop_payload(desktop::drop::DropPayload payload, kit::Context<RailView>& cx) {
  if (!hover || *hover >= slots.size()) return;
  kit::App& app = cx.app();
  const Slot& slot = slots[*hover];
  // Moves the payload away, so it may run at most once per drop; the switch takes a single branch.
  const auto file = [&](model::LibraryModel::Target target) {
    model_.update(app, [&](model::LibraryModel& m, model::ModelContext& mcx) {
      m.add_drop(std::move(payload), target, mcx);
    });
  };
  switch (slot.kind) {
    case Slot::Kind::Inbox: {
      const records::Collection* inbox = model_.read(app).library()->inbox();
      // With no Inbox in the library the drop is added without a target.
      file(inbox ? model::LibraryModel::Target(inbox->id) : std::nullopt);
      break;
    }
    case Slot::Kind::Downloads:
      save_to_downloads(std::move(payload), app);
      break;
    case Slot::Kind::Collection:
      file(slot.id);
      break;
  }
  // Set only after filing; from here on aim ignores the pointer.
  phase = Dropped{*hover, app.now()};
  cx.notify();
}

void close_view(RailView& view, kit::Context<RailView>& cx) {
  view.phase = Closed{};
  view.hover.reset();
  cx.notify();
}

}  // namespace rail
