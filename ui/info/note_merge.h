// Two versions of a note typed from one text, in two windows, made one: what each window
// changed is kept. Texts are UTF-8; a change never splits a character.
#pragma once

#include <string>
#include <string_view>

namespace info {

// `base` with the change that made `mine` and the one that made `theirs`, each being the
// stretch between the longest common start and end of its text and `base`. Changes apart from
// each other are both made; where they touch or overlap, `theirs`'s version of the stretch they
// cover comes first, then `mine`'s, so that nothing either typed is lost (two insertions at one
// place come out one after the other).
std::string merge_note(std::string_view base, std::string_view mine, std::string_view theirs);

}  // namespace info
