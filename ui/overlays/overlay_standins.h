// Plain drawings of the menus, the collection picker and the picture-text sheet that the overlay
// slot shows until their own views arrive: each draws its rows or its box without the finished
// look. The signatures are the ones the overlay slot calls.
#pragma once

#include <string>
#include <vector>

#include "kit/element.h"
#include "library/model.h"
#include "ui/core/theme.h"
#include "ui/shell/shell.h"

namespace overlays {

// The menu box holding `elements` in order.
kit::Element menu_list(const theme::Theme& theme, std::vector<kit::Element> elements);
// The menu box under the header, `right` px from the window's right edge.
kit::Element menu_frame(const shell::Shell& shell, const theme::Theme& theme,
                        std::vector<kit::Element> elements, float right);
// The plus menu's rows and separator; the Orlith import row only `with_orlith`.
std::vector<kit::Element> plus_menu_rows(const theme::Theme& theme, bool with_orlith);
// The item menu's rows and separator for the items `ids`.
std::vector<kit::Element> item_menu(shell::Shell& shell, const std::vector<std::string>& ids,
                                    const model::Library& library, const theme::Theme& theme,
                                    shell::Shell::Cx& cx);
// The collection menu's rows; none when the collection is gone.
std::vector<kit::Element> collection_menu(shell::Shell& shell, const std::string& id,
                                          const model::Library& library,
                                          const theme::Theme& theme, shell::Shell::Cx& cx);
// The more menu under the header, with its scrim.
kit::Element more_menu(shell::Shell& shell, kit::Window& window, shell::Shell::Cx& cx);
// The collection picker with its scrim; an empty element without picker state.
kit::Element picker(shell::Shell& shell, kit::Window& window, float window_width,
                    float window_height, shell::Shell::Cx& cx);
// The picture-text sheet of `sheet.item`; an empty element when the item or its text is gone.
kit::Element picture_text_sheet(shell::Shell& shell, const shell::Overlay::PictureText& sheet,
                                kit::Window& window, shell::Shell::Cx& cx);

}  // namespace overlays
