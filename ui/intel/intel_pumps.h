// The intelligence entity's two pumps and what they reach outside the main thread: the
// reading pump reads the text in each picture (and labels it) on a "vision" thread, the
// embedding pump asks the clip worker for each picture's embedding; both work through the
// library newest first, one item at a time each, and write what they get through the model.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/records.h"
#include "library/util/error.h"
#include "library/vision.h"
#include "ui/intel/growing_ids.h"

namespace kit {
class App;
}
namespace model {
class LibraryModel;
}

namespace intel {

// Pictures larger than this on their longer side (pixels) or than this many bytes are read
// from their cached thumbnail instead of their own file.
inline constexpr float kPictureMaxSide = 2048.0f;
inline constexpr uint64_t kPictureMaxBytes = 6'000'000;
// A reading keeps at most this many labels, the most confident first.
inline constexpr size_t kReadingLabels = 6;

// What one picture reading gives: the text lines joined by "\n" (empty when none) and the
// label names. A labelling of an item already read gives no text.
struct Reading {
  std::string text;
  std::vector<std::string> labels;
  bool labels_only = false;
};

// The pumps' blocking calls; tests replace them with stand-ins. The threads the defaults start
// are the services' own: the last copy's end waits for them (the entity asks their jobs to stop
// first).
struct PumpServices {
  // Reads one picture (`vision::read`); the labeler is there while the model is ready; a stop
  // requested on the token (the entity's end) cuts the reading short.
  std::function<util::Result<vision::Reading>(const std::filesystem::path&, const vision::Labeler*,
                                              std::stop_token)>
      read;
  // Runs the job on a new thread of that name; an error when none could be made.
  std::function<util::Status(const char* name, std::function<void()> job)> start_thread;
  // Runs one reading job on the thread the readings keep (so its text engine is made once);
  // an error when that thread could not be made. Empty: `start_thread` with "vision" when
  // that is given, else one kept "vision" thread.
  std::function<util::Status(std::function<void()> job)> run_reading;
  // Whether the text engine's English data is installed (`vision::text_data_present`).
  std::function<bool()> text_data_present;

  // The same, with the real calls where a member is empty.
  PumpServices with_defaults() const;
};

// The pumps' state on the entity: one item in work per pump, and the ids each pump started
// (only ever growing while the process runs).
struct PumpState {
  GrowingIds read_tried;
  // Items read before labels could be made, whose labels were asked for since.
  std::unordered_set<std::string> label_tried;
  std::unordered_set<std::string> embed_tried;
  // Pictures whose own file was not there when a pump looked (looked for once a run: a library
  // whose files are gone would otherwise be looked through file by file at every change).
  GrowingIds missing;
  // The item being read, while one is.
  std::optional<std::string> reading;
  bool embedding = false;
  // A look through the pictures stopped for the main thread's sake and goes on shortly.
  bool scan_resuming = false;
};

// The cached thumbnail of the item when the model has one (the file is not checked).
std::optional<std::filesystem::path> thumbnail_of(const model::LibraryModel& model,
                                                  const records::Item& item);
// The file that stands for the item's picture: large pictures and videos and files by their
// thumbnail, other pictures and links by their own (existing) file; none in the Trash and
// for notes.
std::optional<std::filesystem::path> picture_of(const records::Item& item,
                                                const model::LibraryModel& model);

// Where `picture_of` takes an item's picture from: its own file, its cached thumbnail (when
// there is one), or nowhere.
enum class PictureFrom { Nowhere, OwnFile, Thumbnail };
// The rule of `picture_of`, for an item whose own file is there when `own_file_there()` says so;
// asked of live images and links with a stored file only.
template <class OwnFileThere>
PictureFrom picture_from(const records::Item& item, OwnFileThere own_file_there) {
  if (!item.live()) return PictureFrom::Nowhere;
  switch (item.kind) {
    case records::ItemKind::Image:
    case records::ItemKind::Link: {
      if (!item.path || !own_file_there()) return PictureFrom::Nowhere;
      const bool wide =
          item.width && item.height && std::max(*item.width, *item.height) > kPictureMaxSide;
      const bool heavy = item.fileSize && *item.fileSize > kPictureMaxBytes;
      return wide || heavy ? PictureFrom::Thumbnail : PictureFrom::OwnFile;
    }
    case records::ItemKind::Video:
    case records::ItemKind::File:
      return PictureFrom::Thumbnail;
    default:
      return PictureFrom::Nowhere;
  }
}

// The current preferences of the application; the defaults when none are set.
struct PrefFlags {
  bool instant_ai = true;
  bool search_by_meaning = false;
};
PrefFlags pref_flags(const kit::App& app);

// A picture-bearing item: live, and an image or link with a stored file, or a video or file.
bool bears_picture(const records::Item& item);

// Whether the reading pump is still to read the item, given a picture `picture_of` finds for it:
// an item without a reading that it has not tried in this run, or the one it is reading now.
bool wants_reading(const records::Item& item, const PumpState& pumps);

}  // namespace intel
