#include "ui/core/lib_run.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QtGlobal>

#include "kit/app.h"
#include "ui/desktop/instance.h"
#include "ui/widgets/icons.h"
#include "ui/core/lib_launch.h"
#include "ui/core/log_target.h"

namespace lib {

namespace {

int g_argc = 1;
char g_arg0[] = "velloran";
char* g_argv[] = {g_arg0, nullptr};

// Qt's own messages join the log output on standard output, under the target "qt" or their
// category ("qt.qpa.fonts"); standard error stays for the start-up failure line.
void log_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::string category = context.category ? context.category : "default";
  auto logger = log_target(category == "default" ? "qt" : category);
  const std::string text = message.toStdString();
  switch (type) {
    case QtDebugMsg:
      logger->debug("{}", text);
      break;
    case QtInfoMsg:
      logger->info("{}", text);
      break;
    case QtWarningMsg:
      logger->warn("{}", text);
      break;
    case QtCriticalMsg:
      logger->error("{}", text);
      break;
    case QtFatalMsg:
      logger->critical("{}", text);
      logger->flush();
      std::abort();
  }
}

}  // namespace

int run_app(const LaunchOptions& options) {
  qInstallMessageHandler(log_qt_message);
  kit::AppOptions app_options;
  app_options.name = "velloran";
  kit::App app(g_argc, g_argv, app_options);
  QGuiApplication::setDesktopFileName("velloran");
  app.set_assets(std::make_shared<icons::Assets>());
  // This desktop has no Dock to click and, until the status item and the panels show on it,
  // nothing would be left to reach a program without windows: the last window closed quits.
  QObject::connect(static_cast<QGuiApplication*>(QCoreApplication::instance()),
                   &QGuiApplication::lastWindowClosed, [&app] { app.quit(); });

  // One running instance per library folder: a later start on it only brings this one's
  // library window forward.
  desktop::InstanceClaim instance = desktop::claim_instance(options.library);
  if (instance.handed_over) {
    log_target("velloran::lib")
        ->info("handed over to the instance already running on {}", options.library.string());
    return 0;
  }
  if (!instance.problem.empty()) {
    log_target("velloran::lib")->warn("running on its own: {}", instance.problem);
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

}  // namespace lib
