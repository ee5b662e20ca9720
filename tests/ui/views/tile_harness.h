// A window that draws the tiles and list rows of a library window's Shell, and one of its
// sidebar rows, for the tests of tiles: the Shell stays in its own window, the tiles are built
// through it in this one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../shell/shell_test_support.h"
#include "ui/shell/sidebar_rows.h"
#include "ui/views/tile.h"
#include "ui/views/tile_ctx.h"
#include "ui/widgets/icons.h"

struct TileHarness {
  kit::Entity<shell::Shell> shell;
  std::vector<std::string> ids;  // the items drawn, looked up in each frame's snapshot
  float tile_w = 180;
  float tile_h = 140;
  bool rows = false;                            // list rows instead of tiles
  std::function<void(views::TileCtx&)> adjust;  // e.g. thumbnails of the test's own
  std::optional<views::Route> drop_row;         // a sidebar row to drop on

  kit::Element render(kit::Window&, kit::Context<TileHarness>& cx) {
    return shell.update(cx.app(), [&](shell::Shell& s, shell::Shell::Cx& scx) {
      views::TileCtx ctx = views::make_tile_ctx(s.view_frame(scx), false);
      if (adjust) adjust(ctx);
      auto grid = kit::div().flex_row().flex_wrap().gap(12).p(16).w(rows ? 520.0f : 1000.0f);
      if (rows) grid.flex_col();
      for (const std::string& id : ids) {
        const records::ItemPtr item = ctx.library->entry(id);
        if (!item) continue;
        grid.child(rows ? views::list_row(item, ctx)
                        : views::tile(item, ctx, tile_w, tile_h));
      }
      auto root = kit::div()
                      .size_full()
                      .flex_row()
                      .bg(ctx.theme.color(palette::kSurface))
                      .text_color(ctx.theme.color(palette::kStrongText));
      if (drop_row) {
        const records::Library& lib = *ctx.library;
        const auto contents =
            shell::sidebar_contents(lib, views::count_sidebar(lib), std::set<std::string>{});
        for (const shell::SidebarRow& row : contents.fixed) {
          if (row.route == *drop_row) {
            root.child(kit::div().w(200).p(8).child(s.sidebar_row(row, ctx.theme, scx)));
          }
        }
      }
      return root.child(std::move(grid));
    });
  }
};

class TileTest : public ShellTest {
 protected:
  // Opens the library window and a window of tiles over its Shell.
  kit::Window& open_tiles(TileHarness harness, kit::Size size = {1240, 760}) {
    app_.set_assets(std::make_shared<icons::Assets>());
    kit::Window& main = open_window();
    shell_ = *main.root<shell::Shell>();
    harness.shell = shell_;
    kit::WindowOptions options;
    options.size = size;
    tiles_ = &app_.open_window(options, [&](kit::Window&, kit::App& app) {
      return app.new_entity<TileHarness>(
          [&](kit::Context<TileHarness>&) { return std::move(harness); });
    });
    tiles_->draw_frame();
    return *tiles_;
  }
  // Runs f(Shell&, Shell::Cx&) in an update of the Shell.
  template <class F>
  void with_shell(F&& f) {
    shell_.update(app_, [&](shell::Shell& s, shell::Shell::Cx& cx) { f(s, cx); });
  }
  const shell::Shell& shell_now() { return shell_.read(app_); }
  kit::Point centre(const std::string& id) {
    const auto b = tiles_->element_bounds(id);
    EXPECT_TRUE(b) << id;
    return b ? b->center() : kit::Point{};
  }
  records::ItemPtr item(const std::string& id) { return lib().entry(id); }

  kit::Entity<shell::Shell> shell_;
  kit::Window* tiles_ = nullptr;
};
