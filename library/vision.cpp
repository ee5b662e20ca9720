// Reading one picture: its text, then its labels when a labeler is given.
#include "library/vision.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <system_error>

#include "library/vision_internal.h"
#include "library/vision_labels.h"

namespace vision {

util::Result<Reading> read(const std::filesystem::path& path, const Labeler* labeler,
                           std::stop_token stop) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status))
    return util::Error(fmt::format("no file at {}", path.string()));

  VL_ASSIGN_OR_RETURN(detail::GreyPicture picture, detail::load_grey(path));
  if (stop.stop_requested()) return util::Error(kReadingStopped);
  Reading reading;
  VL_ASSIGN_OR_RETURN(reading.text, detail::recognise_text(picture, stop));
  if (stop.stop_requested()) return util::Error(kReadingStopped);

  if (labeler) {
    // The text stands on its own: a model that fails on this picture costs only the labels.
    auto labels = labeler->label(path);
    if (labels.ok())
      reading.labels = std::move(*labels);
    else
      spdlog::debug("could not label {}: {}", path.string(), labels.error().full());
  }
  return reading;
}

}  // namespace vision
