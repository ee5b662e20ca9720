// The drop rail's targets, in rail order: the Inbox, the Downloads folder and the first
// collections (pinned first, then the most recently changed), each with its item count and the
// thumbnails of its first pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records {
class Library;
}

namespace rail {

// Collections a rail shows at most.
inline constexpr size_t kMaxCollectionSlots = 6;
// Thumbnails a collection slot keeps at most.
inline constexpr size_t kSlotThumbnails = 2;

struct Slot {
  enum class Kind { Inbox, Downloads, Collection };
  Kind kind = Kind::Inbox;
  // A collection's id, name, thumbnail paths and count of items not in the Trash.
  std::string id;
  std::string collection_name;
  std::vector<std::filesystem::path> thumbnails;
  size_t count = 0;

  // "Inbox", "Downloads" or the collection's name.
  std::string_view name() const;
  bool operator==(const Slot&) const = default;
};

// The thumbnail path of an item, when it has one.
using ThumbnailOf = std::function<std::optional<std::filesystem::path>(std::string_view)>;

// The rail's targets from a library snapshot.
std::vector<Slot> slots(const records::Library& library, const ThumbnailOf& thumbnail_of);

}  // namespace rail
