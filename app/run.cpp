#include "app/run.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/launch.h"
#include "app/quit.h"
#include "kit/app.h"
#include "ui/core/app_name.h"
#include "ui/core/log_target.h"
#include "ui/desktop/instance.h"
#include "ui/desktop/qt_messages.h"
#include "ui/desktop/session.h"
#include "ui/media/video_log.h"
#include "ui/widgets/icons.h"

namespace app {

namespace {

int g_argc = 1;
char g_arg0[] = "velloran";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

int run_app(const LaunchOptions& options) {
  desktop::route_qt_messages();
  video::route_decoder_lines();
  desktop::prefer_x11();
  kit::AppOptions app_options;
  app_options.name = "velloran";
  app_options.display_name = core::kDisplayName;
  kit::App app(g_argc, g_argv, app_options);
  // Without a tray item, the last window closed quits (asking first while things are still being
  // added); the session's signals quit without asking.
  desktop::join_session(app, [](desktop::QuitBy by, kit::App& app) {
    if (by == desktop::QuitBy::Session) {
      quit_without_asking(app);
    } else {
      quit_after_last_window(app);
    }
  });
  app.set_assets(std::make_shared<icons::Assets>());

  // One running instance per library folder: a later start on it only brings this one's
  // library window forward.
  desktop::InstanceClaim instance = desktop::claim_instance(options.library);
  if (instance.handed_over) {
    core::log_target("velloran::lib")
        ->info("handed over to the instance already running on {}", options.library.string());
    return 0;
  }
  if (!instance.problem.empty()) {
    core::log_target("velloran::lib")->warn("running on its own: {}", instance.problem);
  }

  bool launched = true;
  app.run([&](kit::App& app) {
    launched = launch(options, app);
    if (launched && instance.lock) {
      instance.lock->on_activate([&app] { handle_later_start(app); });
    }
  });
  return launched ? 0 : 1;
}

}  // namespace app
