// The notices a library window shows for its own commands when they find nothing to act on or
// are refused, kept together so that their words are in one place.
#pragma once

#include <string_view>

namespace shell {

inline constexpr std::string_view kNothingSelected = "Nothing selected";
inline constexpr std::string_view kNothingToPaste = "Nothing to paste";
inline constexpr std::string_view kNotAnOrlithLibrary = "That folder is not a Orlith library";
inline constexpr std::string_view kNoSource = "No Source for This One";
inline constexpr std::string_view kNoFilesToReveal = "No Files to Reveal";

}  // namespace shell
