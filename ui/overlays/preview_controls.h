// What the preview's controls do: the next and previous buttons, and the picture lookups made
// while the preview draws, which also warm the previews of the staged item's neighbours so that
// paging finds them ready. The buttons and the wheel hand their paging to the overlays' `Send`.
// Main thread, during renders and input of the window.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/element.h"
#include "library/records.h"
#include "ui/model/library_model.h"
#include "ui/overlays/overlay_commands.h"

namespace overlays {

// Click handlers of the icon buttons "preview-next" and "preview-prev": the preview steps by +1
// or −1 through the route's items (`StepPreview`).
kit::Handler<kit::ClickEvent> preview_next(const Send& send);
kit::Handler<kit::ClickEvent> preview_prev(const Send& send);

// Wheel and trackpad scrolls over the preview: they page through the route's items
// (`ScrollPreview`).
kit::Handler<kit::ScrollWheelEvent> preview_wheel(const Send& send);

// The large picture the preview shows for item `id`: its cached preview, or nothing while the
// model starts making it.
std::optional<std::filesystem::path> preview_picture(
    const kit::Entity<model::LibraryModel>& library_model, const std::string& id, kit::App& app);

// The positions among `count` items whose previews are warmed while the item at `staged` shows,
// in warming order: the one before, then the one after, when they exist.
std::vector<size_t> warm_positions(size_t staged, size_t count);

// preview_picture of the item at `staged` among `items` (the route's), after warming the
// previews of its neighbours that are pictures with a stored file. Nothing for a position
// outside the list.
std::optional<std::filesystem::path> preview_picture_warm(
    const kit::Entity<model::LibraryModel>& library_model,
    const std::vector<records::ItemPtr>& items, size_t staged, kit::App& app);

}  // namespace overlays
