// What the X11 tests share: waiting while Qt's events and kit's tasks run, commands (xdotool,
// xclip) run without blocking the event loop, log lines caught, and windows of "another
// program" made on a connection of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "kit/app.h"
#include "ui/core/keymap.h"
#include "ui/core/log_target.h"
#include "ui/core/menus.h"
#include "ui/core/theme.h"

namespace x11_test {

// How long a test waits for the X server and other programs before it fails.
inline constexpr int kPatienceMs = 10000;

// Runs Qt's events and kit's ready work until `done` or the patience runs out.
// Dresses the app as the program does for its windows: the dark theme, its keys and its menus.
inline void dress_like_the_program(kit::App& app) {
  app.set_global(theme::Theme::dark());
  app.bind_keys(core::bind_keys());
  app.set_menus(core::app_menus());
}

inline bool wait_until(kit::App& app, const std::function<bool()>& done) {
  QDeadlineTimer deadline(kPatienceMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app.run_until_idle();
  }
  return true;
}

// Runs a program to its end while the event loop keeps running (the program may talk to us
// through the X server); gives its standard output.
inline std::string run(kit::App& app, const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  const bool ended = wait_until(app, [&] { return process.state() == QProcess::NotRunning; });
  EXPECT_TRUE(ended) << program.toStdString() << " did not end";
  if (!ended) process.kill();
  EXPECT_EQ(process.exitCode(), 0)
      << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

inline void xdotool(kit::App& app, const QStringList& args) {
  run(app, QStringLiteral("xdotool"), args);
}

// Catches the log lines of one target while it lives.
class LogCatcher {
 public:
  explicit LogCatcher(const std::string& target)
      : logger_(core::log_target(target)),
        sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_)) {
    logger_->sinks().push_back(sink_);
  }
  ~LogCatcher() { std::erase(logger_->sinks(), sink_); }
  std::string text() const { return lines_.str(); }

 private:
  std::ostringstream lines_;
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// The environment of the program started by a test: its home and every XDG folder under
// `home`, its runtime folder `runtime`, on this X server, without demo or exit switches.
inline QProcessEnvironment program_environment(const std::filesystem::path& home,
                                               const std::filesystem::path& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
  env.insert("XDG_CACHE_HOME", QString::fromStdString((home / ".cache").string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("NO_COLOR", "1");
  env.remove("VELLORAN_DEMO");
  env.remove("VELLORAN_EXIT_AFTER_FIRST_FRAME");
  return env;
}

}  // namespace x11_test
