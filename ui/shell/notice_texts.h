// The notices a library window shows of its own: for its commands when they find nothing to act
// on or are refused, for what its video slot misses, for a collection it showed that went, and
// for the start's damaged settings file; kept together so that their words are in one place.
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kNothingSelected = "Nothing selected";
inline constexpr std::string_view kNothingToPaste = "Nothing to paste";
inline constexpr std::string_view kNotAnOrlithLibrary = "That folder is not a Orlith library";
inline constexpr std::string_view kNoSource = "No Source for This One";
inline constexpr std::string_view kNoFilesToReveal = "No Files to Reveal";
// A collection the window showed or renamed went (deleted in another window or by another
// program): said over the rename field in the sidebar, and as the window leaves the collection
// when the library no longer has its name.
inline constexpr std::string_view kCollectionGone = "This collection was deleted";
// The same, with the collection's name ("“Trips” was deleted").
inline std::string collection_gone_notice(std::string_view name) {
  return "\u201c" + std::string(name) + "\u201d was deleted";
}
// While a WebM or Matroska video plays without ffmpeg: it has no length to move in.
inline constexpr std::string_view kNeedsFfmpeg =
    "Moving through WebM and Matroska videos needs ffmpeg: install it with "
    "`sudo apt install ffmpeg`.";
// The settings file could not be read whole: the damaged file is kept aside and replaced, or (when
// this run does not write the settings) the next start reads it again.
inline constexpr std::string_view kSettingsResetFileKept =
    "Some settings couldn't be read and were reset \u00b7 the old file is kept as "
    "settings.json.broken";
inline constexpr std::string_view kSettingsResetThisRun =
    "Some settings couldn't be read and were reset for this run";

}  // namespace shell
