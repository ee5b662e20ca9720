// A library window's sidebar as the window remembers it: whether it shows, its slide, the
// collections folded shut and its scrolling column. The rows themselves are made again every
// frame from the snapshot (sidebar_rows.h, sidebar.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "kit/scroll.h"
#include "ui/widgets/slide.h"

namespace shell {

inline constexpr double kSidebarSlideMs = 220;

struct SidebarState {
  bool sidebar_visible = true;
  std::set<std::string> collapsed;  // collection ids whose branches are folded
  widgets::Slide sidebar_slide;
  uint64_t sidebar_slide_gen = 0;
  kit::ScrollHandle sidebar_scroll;
};

}  // namespace shell
